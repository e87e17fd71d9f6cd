// What a trigger code costs the program that sends it: the time from the call
// to the write's return, for TriggerPort::send, for the write the canvas makes
// at a flip (TriggerPortAccess::writeNow), and for a bare write() of one byte
// on a non-blocking descriptor of the same device (the baseline). The device is
// a pseudo-terminal whose other side a thread reads, as a trigger box would;
// the three take turns in blocks of 1,000 writes, so that load from elsewhere
// falls on all of them. Then the reset's lateness: how much longer than the
// width 200 pulses of 2 ms lasted, against a bare clock_nanosleep to an
// absolute time as long after a write.
#include "Clock.h"
#include "Internal/TriggerPortAccess.h"
#include "TriggerPort.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using Fovix::Clock;

namespace {

constexpr int block = 1000;
constexpr int blocks = 10;
constexpr int pulses = 200;
constexpr double pulse_ms = 2;

double at(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * (values.size() - 1))];
}

void report(const char* what, const std::vector<double>& microseconds) {
    std::printf("%-24s median %.2f us  p99 %.2f us  max %.2f us  (%zu)\n", what, at(microseconds, 0.5),
                at(microseconds, 0.99), at(microseconds, 1.0), microseconds.size());
}

template <typename Write>
void measure(std::vector<double>& into, Write write) {
    for (int i = 0; i < block; ++i) {
        const Clock start;
        write(static_cast<unsigned char>(i));
        into.push_back((Clock() - start).at_msec() * 1000);
    }
}

}  // namespace

int main() {
    int master = -1, slave = -1;
    char name[128] = "";
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        unsigned char chunk[4096];
        while (!stop) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 10) > 0 && read(master, chunk, sizeof chunk) < 0)
                break;
        }
    });

    std::vector<double> sends, flips, bare;
    {
        // Opened before the port, which then keeps every later opener out.
        const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            std::perror("open");
            return 1;
        }
        Fovix::TriggerPort port(name, 115200);
        for (int b = 0; b < blocks; ++b) {
            measure(sends, [&](unsigned char code) { port.send(code); });
            measure(flips, [&](unsigned char code) { Fovix::TriggerPortAccess::writeNow(port, code); });
            measure(bare, [&](unsigned char code) {
                if (write(fd, &code, 1) != 1)
                    std::perror("bare write");
            });
        }
        close(fd);

        std::vector<double> late, sleepLate;
        port.setPulse(pulse_ms, 0);
        for (int i = 0; i < pulses; ++i) {
            port.send(1);
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(pulse_ms * 1000) + 3000));
            late.push_back((port.lastPulseWidth() - pulse_ms) * 1000);

            const Clock start;
            timespec due;
            const unsigned long long end = start.ticks + static_cast<unsigned long long>(pulse_ms * 1e6);
            due.tv_sec = static_cast<time_t>(end / 1000000000ULL);
            due.tv_nsec = static_cast<long>(end % 1000000000ULL);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            sleepLate.push_back(((Clock() - start).at_msec() - pulse_ms) * 1000);
        }
        report("send", sends);
        report("flip write", flips);
        report("bare write", bare);
        report("reset lateness", late);
        report("bare sleep lateness", sleepLate);
    }
    stop = true;
    reader.join();
    close(slave);
    close(master);
    return 0;
}
