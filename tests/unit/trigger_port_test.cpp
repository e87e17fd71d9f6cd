// Trigger codes through a real serial device: a pseudo-terminal pair, whose
// slave the port opens by name as it would /dev/ttyACM0 and whose master the
// test reads as the trigger box would.
#include "TriggerPort.h"

#include "AllocationCounter.h"
#include "Exception.h"
#include "Internal/TriggerPortAccess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Fovix::Clock;
using Fovix::TriggerPort;
using Fovix::TriggerPortAccess;
using Fovix::TriggerWrite;
using FovixTest::expectException;

namespace {

// A pseudo-terminal pair whose master a thread reads into bytes(), each byte
// stamped on the Clock as it arrives. The test keeps the slave open too, so
// that the master reads until it is closed; the master reads the slave's
// output after the slave's output processing, as a device would receive it.
class Terminal {
public:
    explicit Terminal(bool reading = true) {
        char path[128] = "";
        if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        name = path;
        // As a terminal is found: cooked, line feeds sent as CR LF, XON/XOFF
        // taken as flow control. (The master's termios calls act on the slave.)
        termios cooked{};
        tcgetattr(slave, &cooked);
        cooked.c_oflag |= OPOST | ONLCR;
        cooked.c_iflag |= ICRNL | IXON | IXOFF;
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        cfsetospeed(&cooked, B9600);
        tcsetattr(slave, TCSANOW, &cooked);
        if (reading)
            reader = std::thread([this] { read(); });
    }
    ~Terminal() {
        stop = true;
        if (reader.joinable())
            reader.join();
        closeMaster();
        close(slave);
    }

    // The master closed: the device gone, every write to the slave fails.
    void closeMaster() {
        stop = true;
        if (reader.joinable())
            reader.join();
        if (master >= 0)
            close(master);
        master = -1;
    }

    // Waits at most `seconds` for `count` bytes; all received so far.
    std::vector<int> waitFor(size_t count, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (received() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> hold(lock);
        return bytes;
    }
    size_t received() {
        std::lock_guard<std::mutex> hold(lock);
        return bytes.size();
    }
    Clock arrival(size_t i) {
        std::lock_guard<std::mutex> hold(lock);
        return arrivals.at(i);
    }
    termios settings() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }

    std::string name;

private:
    void read() {
        while (!stop) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            unsigned char chunk[4096];
            const ssize_t got = ::read(master, chunk, sizeof chunk);
            const Clock now;
            std::lock_guard<std::mutex> hold(lock);
            for (ssize_t i = 0; i < got; ++i) {
                bytes.push_back(chunk[i]);
                arrivals.push_back(now);
            }
        }
    }

    int master = -1;
    int slave = -1;
    std::atomic<bool> stop{false};
    std::thread reader;
    std::mutex lock;
    std::vector<int> bytes;
    std::vector<Clock> arrivals;
};

void expectPortError(const std::function<void()>& action, const std::string& message) {
    expectException(action, typeid(TriggerPort), "PORT ACCESS ERROR", message);
}

}  // namespace

// 1,000 codes, every value from 0 to 255 among them (line feed, carriage
// return, XON, XOFF and Ctrl-C too): all arrive, in order, as they were sent;
// the port is raw 8N1 at its speed; each send returns the time of its write.
TEST(TriggerPort, ThousandCodesArriveExactlyInOrder) {
    Terminal terminal;
    TriggerPort port(terminal.name, 115200);
    EXPECT_EQ(port.name(), terminal.name);
    EXPECT_EQ(port.speed(), 115200);

    const termios set = terminal.settings();
    EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B115200));
    EXPECT_EQ(set.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(set.c_oflag & OPOST, 0u);
    EXPECT_EQ(set.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG), 0u);

    std::vector<int> sent;
    for (int i = 0; i < 1000; ++i) {
        const int code = i * 73 % 256;
        const Clock before;
        const Clock written = port.send(code);
        const Clock after;
        EXPECT_LE(before, written);
        EXPECT_LE(written, after);
        sent.push_back(code);
    }
    EXPECT_EQ(terminal.waitFor(sent.size()), sent);
    EXPECT_EQ(port.failedWrites(), 0);
    EXPECT_EQ(port.failure(), "");
}

// The flip's way in: the same write, timed from the call to the system's
// return, allocating nothing; send() allocates nothing either.
TEST(TriggerPort, WritesAtAFlipAllocateNothingAndAreTimed) {
    Terminal terminal;
    TriggerPort port(terminal.name, 2000000);
    port.setPulse(1, 0);
    std::vector<TriggerWrite> writes(100);
    FovixTest::startCountingAllocations();
    for (size_t i = 0; i < writes.size(); ++i)
        writes[i] = TriggerPortAccess::writeNow(port, static_cast<unsigned char>(200 + i % 2));
    port.send(77);
    const long allocations = FovixTest::stopCountingAllocations();
    EXPECT_EQ(allocations, 0);
    for (const TriggerWrite& write : writes) {
        EXPECT_TRUE(write.written);
        EXPECT_LE(write.called, write.done);
        EXPECT_LT((write.done - write.called).at_msec(), 1000.0);  // sanity only: no timed assertion
    }
    const std::vector<int> got = terminal.waitFor(102);
    ASSERT_EQ(got.size(), 102u);
    EXPECT_EQ(got[0], 200);
    EXPECT_EQ(got[99], 201);
    EXPECT_EQ(got[100], 77);
    EXPECT_EQ(got[101], 0);  // one reset, after the last code
}

// The reset follows a code by the pulse width, on the port's own thread; a
// code sent before the reset replaces it; the destructor writes a pending
// reset at its time; without a width no reset is written.
TEST(TriggerPort, ResetCodesFollowAfterThePulseWidth) {
    Terminal terminal;
    auto port = std::make_unique<TriggerPort>(terminal.name, 115200);
    EXPECT_EQ(port->pulseWidth(), 0.0);
    EXPECT_EQ(port->lastPulseWidth(), 0.0);
    port->setPulse(20, 0);
    EXPECT_EQ(port->pulseWidth(), 20.0);
    EXPECT_EQ(port->resetCode(), 0);

    const Clock sent = port->send(7);
    EXPECT_LT((Clock() - sent).at_msec(), 15.0) << "send waited for the reset";
    ASSERT_EQ(terminal.waitFor(2), (std::vector<int>{7, 0}));
    EXPECT_GE(port->lastPulseWidth(), 20.0);
    EXPECT_LT(port->lastPulseWidth(), 500.0);
    EXPECT_GE((terminal.arrival(1) - sent).at_msec(), 20.0);  // never early

    port->setPulse(50, 0);
    port->send(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    const Clock second = port->send(2);  // before 1's reset: one reset, 50 ms after 2
    port->setPulse(30, 255);             // for the codes to come
    ASSERT_EQ(terminal.waitFor(5), (std::vector<int>{7, 0, 1, 2, 0}));
    EXPECT_GE((terminal.arrival(4) - second).at_msec(), 50.0);

    port->send(9);
    const Clock closing;
    port.reset();  // the reset of 9 still comes, at its time
    EXPECT_GE((Clock() - closing).at_msec(), 20.0);
    EXPECT_EQ(terminal.waitFor(7), (std::vector<int>{7, 0, 1, 2, 0, 9, 255}));

    TriggerPort plain(terminal.name, 115200);
    plain.send(3);
    plain.setPulse(0, 0);
    plain.send(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(terminal.waitFor(9), (std::vector<int>{7, 0, 1, 2, 0, 9, 255, 3, 4}));
}

// Each refusal with its exact text; a refused opener leaves the first port
// working, and a closed port can be opened again.
TEST(TriggerPort, RefusesBadPortsSpeedsAndCodes) {
    Terminal terminal;
    const std::string speeds =
        "1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000, "
        "1152000, 1500000, 2000000, 2500000, 3000000, 3500000 and 4000000.";
    const struct {
        std::string name;
        int speed;
        std::string title, message;
    } refused[] = {
        {"/dev/ttyFOVIXmissing", 115200, "PORT ACCESS ERROR",
         "cannot open the port \"/dev/ttyFOVIXmissing\": No such file or directory."},
        {"/dev/null", 9600, "PORT ACCESS ERROR", "cannot open the port \"/dev/null\": it is not a serial port."},
        {"/dev/parport0", 9600, "HARDWARE NOT SUPPORTED",
         "parallel ports are not supported: \"/dev/parport0\" (use a serial or USB trigger box)."},
        {"/dev/lp1", 9600, "HARDWARE NOT SUPPORTED",
         "parallel ports are not supported: \"/dev/lp1\" (use a serial or USB trigger box)."},
        {"", 9600, "ARGUMENT ERROR", "a port needs a name."},
        {terminal.name, 12345, "ARGUMENT ERROR", "the speed 12345 is not one of the serial port speeds " + speeds},
        {terminal.name, 0, "ARGUMENT ERROR", "the speed 0 is not one of the serial port speeds " + speeds},
        {terminal.name, -9600, "ARGUMENT ERROR", "the speed -9600 is not one of the serial port speeds " + speeds},
    };
    for (const auto& c : refused)
        expectException([&] { TriggerPort port(c.name, c.speed); }, typeid(TriggerPort), c.title, c.message);

    {
        TriggerPort first(terminal.name, 9600);
        expectPortError([&] { TriggerPort second(terminal.name, 9600); },
                        "cannot open the port \"" + terminal.name + "\": Device or resource busy.");
        first.send(42);

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const struct {
            std::function<void()> action;
            std::string message;
        } arguments[] = {
            {[&] { first.send(256); }, "a trigger code is from 0 to 255, not 256."},
            {[&] { first.send(-1); }, "a trigger code is from 0 to 255, not -1."},
            {[&] { first.setPulse(1500); }, "the pulse width is from 0 to 1000 ms, not 1500."},
            {[&] { first.setPulse(-0.5); }, "the pulse width is from 0 to 1000 ms, not -0.5."},
            {[&] { first.setPulse(nan); }, "the pulse width is from 0 to 1000 ms, not nan."},
            {[&] { first.setPulse(10, 300); }, "a reset code is from 0 to 255, not 300."},
        };
        for (const auto& c : arguments)
            expectException(c.action, typeid(TriggerPort), "ARGUMENT ERROR", c.message);
        EXPECT_EQ(first.pulseWidth(), 0.0);
    }
    TriggerPort again(terminal.name, 9600);
    again.send(43);
    EXPECT_EQ(terminal.waitFor(2), (std::vector<int>{42, 43}));
}

// A write to a device that is gone throws with the system's reason; a reset
// that fails on the writer thread is kept, told by failure(), and thrown by
// the next send(), which then sends nothing.
TEST(TriggerPort, FailedWritesAreReportedNeverDropped) {
    {
        Terminal gone;
        TriggerPort port(gone.name, 115200);
        gone.closeMaster();
        const std::string failed = "could not be written to the port \"" + gone.name + "\": Input/output error.";
        expectPortError([&] { port.send(5); }, "the code 5 " + failed);
        EXPECT_EQ(port.failedWrites(), 1);
        EXPECT_EQ(port.failure(), "the code 5 " + failed);
        // At a flip: kept, then thrown by the next send(), which sends nothing.
        EXPECT_FALSE(TriggerPortAccess::writeNow(port, 6).written);
        EXPECT_EQ(port.failedWrites(), 2);
        expectPortError([&] { port.send(7); }, "the code 6 " + failed);
        EXPECT_EQ(port.failedWrites(), 2);
    }
    Terminal terminal;
    auto port = std::make_unique<TriggerPort>(terminal.name, 115200);
    port->setPulse(30, 0);
    port->send(5);
    terminal.closeMaster();
    for (int i = 0; i < 200 && port->failedWrites() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string failed = "could not be written to the port \"" + terminal.name + "\": Input/output error.";
    EXPECT_EQ(port->failedWrites(), 1);
    EXPECT_EQ(port->failure(), "the reset code 0 " + failed);
    expectPortError([&] { port->send(8); }, "the reset code 0 " + failed);
    expectPortError([&] { port->send(9); }, "the code 9 " + failed);
    EXPECT_EQ(port->failedWrites(), 2);

    // A failure no send() reported is said on standard error as the port closes.
    EXPECT_FALSE(TriggerPortAccess::writeNow(*port, 10).written);
    testing::internal::CaptureStderr();
    port.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fovix::TriggerPort: the code 10 " + failed + "\n");
}

// A device that takes nothing fills the system's buffer: the send that finds
// it full fails at once instead of holding the program.
TEST(TriggerPort, AFullBufferFailsInsteadOfWaiting) {
    Terminal terminal(false);
    TriggerPort port(terminal.name, 115200);
    int sent = 0;
    try {
        for (; sent < 10000000; ++sent)
            port.send(sent % 256);
        FAIL() << "the buffer never filled";
    } catch (Fovix::Exception e) {
        EXPECT_EQ(e.message, "the code " + std::to_string(sent % 256) + " could not be written to the port \"" +
                                 terminal.name + "\": its output buffer is full (the device takes nothing).");
    }
    EXPECT_GT(sent, 1000);
}
