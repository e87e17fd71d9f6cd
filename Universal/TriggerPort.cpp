/*
 * Opens a serial port for trigger bytes and writes to it in two ways. send() writes a code at once
 * on the caller's thread, and a writer thread started by the constructor writes each pulse's reset
 * code once the pulse width has passed. Both paths go through Port, whose mutex orders every write
 * and guards the pulse settings, the pending reset and the record of the latest failure. A failed
 * reset cannot throw on the writer thread, so it is stored as numbers and thrown by the next
 * send(); the destructor prints it if it is still unreported, after letting any pending reset be
 * written and joining the thread.
 */
#include "TriggerPort.h"

#include "APISerialPortProperties.h"
#include "Exception.h"
#include "Internal/TriggerPortAccess.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <typeinfo>

namespace Fovix {

namespace {

constexpr int speeds[] = {1200,    2400,    4800,    9600,    19200,   38400,   57600,
                          115200,  230400,  460800,  500000,  576000,  921600,  1000000,
                          1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
constexpr double longest_pulse_ms = 1000;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

void refuse(const std::type_info& type, const std::string& message) {
    throw Exception(type, "ARGUMENT ERROR", message);
}

void checkCode(const std::type_info& type, int code, const char* what) {
    if (code < 0 || code > 255)
        refuse(type, std::string(what) + " is from 0 to 255, not " + std::to_string(code) + ".");
}

// Only the listed rates are accepted; the message joins them with commas, and with " and " before
// the last one, 4000000.
void checkSpeed(int speed) {
    for (const int known : speeds)
        if (speed == known)
            return;
    std::string list;
    for (const int known : speeds)
        list += (known == speeds[0] ? "" : known == 4000000 ? " and " : ", ") + std::to_string(known);
    refuse(typeid(TriggerPort),
           "the speed " + std::to_string(speed) + " is not one of the serial port speeds " + list + ".");
}

}  // namespace

// The open port, its pulse and what failed; shared with the writer thread,
// which writes the resets. `lock` guards every member below it and every write
// to the port, so that a reset never overtakes the code that replaced it.
struct TriggerPort::Port {
    APISerialPortProperties system;
    std::string name;
    int speed = 0;
    // Converts a pulse width into a Clock offset. Example: if a tick were a nanosecond, 1e9 ticks
    // would read as 1000 ms, and this would be 1e6.
    double ticksPerMs = 0;

    std::mutex lock;
    std::condition_variable changed;  // a reset is due, or the port closes
    double width = 0;
    int resetCode = 0;
    bool resetPending = false;
    // The reset code taken when its code was written, so a setPulse() call before the reset does
    // not change it.
    int pendingCode = 0;
    Clock resetDue{0ULL};
    Clock codeDone{0ULL};
    double lastPulse = 0;
    bool closing = false;
    // The latest failed write, kept as numbers (the writer thread allocates nothing).
    int failures = 0;
    bool failedReset = false;
    int failedCode = 0;
    int failedError = 0;
    bool unreported = false;

    std::thread writer;

    TriggerWrite write(unsigned char code);
    void writeResets();
    void fail(bool reset, int code, int error);
    std::string failureMessage() const;
};

// The lock is taken before the system write and held through it, so a reset due at this moment
// waits and cannot land after this code. On failure, fail() marks the error unreported for send()
// or the destructor to report, and written stays false.
TriggerWrite TriggerPort::Port::write(unsigned char code) {
    TriggerWrite result;
    result.called.update();
    std::unique_lock<std::mutex> hold(lock);
    const int error = system.write(code);
    result.done.update();
    if (error) {
        fail(false, code, error);
        return result;
    }
    result.written = true;
    // This code replaces the line's last code, and with it that code's reset.
    resetPending = width > 0;
    // A width of 0 clears any pending reset, so the new code stays on the line; otherwise the
    // reset's due time is counted from when this write returned. The lock is released before
    // notifying, so the writer thread can take it at once.
    if (resetPending) {
        codeDone = result.done;
        pendingCode = resetCode;
        resetDue = result.done + Clock(static_cast<unsigned long long>(width * ticksPerMs));
        hold.unlock();
        changed.notify_one();
    }
    return result;
}

// Sleeps on the condition variable until lateness before the due time, then yields until the time
// itself, because timed waits can wake late by about that much. Each pass rechecks from the top,
// so a send() that replaced or cancelled the reset in the meantime is followed. The loop returns
// only when closing is set and nothing is pending, so the destructor's join lets the last reset be
// written first.
void TriggerPort::Port::writeResets() {
    const Clock lateness(APISerialPortProperties::wakeLateness());
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        if (!resetPending) {
            if (closing)
                return;
            changed.wait(hold);
            continue;
        }
        const Clock now;
        if (now + lateness < resetDue) {
            changed.wait_for(hold,
                             std::chrono::duration<double, std::milli>((resetDue - lateness - now).at_msec()));
            continue;
        }
        // Releasing the lock while spinning lets send() replace the reset before it fires.
        if (now < resetDue) {
            hold.unlock();
            std::this_thread::yield();
            hold.lock();
            continue;
        }
        const int error = system.write(static_cast<unsigned char>(pendingCode));
        const Clock done;
        resetPending = false;
        // lastPulse runs from the return of the code's write to the return of the reset's write.
        if (error)
            fail(true, pendingCode, error);
        else
            lastPulse = (done - codeDone).at_msec();
    }
}

// Called with the lock held. Only the latest failure's details are kept, while failures counts
// every one.
void TriggerPort::Port::fail(bool reset, int code, int error) {
    ++failures;
    failedReset = reset;
    failedCode = code;
    failedError = error;
    unreported = true;
}

std::string TriggerPort::Port::failureMessage() const {
    return std::string(failedReset ? "the reset code " : "the code ") + std::to_string(failedCode) +
           " could not be written to the port " + quoted(name) + ": " +
           APISerialPortProperties::reason(failedError) + ".";
}

TriggerPort::TriggerPort(const std::string& name, int speed) : port_(std::make_unique<Port>()) {
    if (name.empty())
        refuse(typeid(TriggerPort), "a port needs a name.");
    if (APISerialPortProperties::isParallelPort(name))
        throw Exception(typeid(TriggerPort), "HARDWARE NOT SUPPORTED",
                        "parallel ports are not supported: " + quoted(name) +
                            " (use a serial or USB trigger box).");
    checkSpeed(speed);
    std::string reason;
    switch (port_->system.open(name, speed, reason)) {
    case APISerialPortProperties::OPENED: break;
    case APISerialPortProperties::NOT_A_PORT:
        throw Exception(typeid(TriggerPort), "PORT ACCESS ERROR",
                        "cannot open the port " + quoted(name) + ": it is not a serial port.");
    case APISerialPortProperties::NOT_SET:
        throw Exception(typeid(TriggerPort), "PORT ACCESS ERROR",
                        "cannot set the port " + quoted(name) + " to " + std::to_string(speed) +
                            " bits per second, 8N1: " + reason + ".");
    default:
        throw Exception(typeid(TriggerPort), "PORT ACCESS ERROR",
                        "cannot open the port " + quoted(name) + ": " + reason + ".");
    }
    port_->name = name;
    port_->speed = speed;
    port_->ticksPerMs = 1e9 / Clock(1000000000ULL).at_msec();
    Port* const port = port_.get();
    // The thread starts last, since nothing after it can throw, so a failed open never leaves a
    // joinable thread inside Port. The raw pointer stays valid because the destructor joins the
    // thread before port_ is released.
    port_->writer = std::thread([port] { port->writeResets(); });
}

TriggerPort::~TriggerPort() {
    {
        // closing is set under the lock, so the writer cannot miss it between its check and its
        // wait.
        std::lock_guard<std::mutex> hold(port_->lock);
        port_->closing = true;
    }
    port_->changed.notify_one();
    port_->writer.join();
    if (port_->unreported)
        std::fprintf(stderr, "Fovix::TriggerPort: %s\n", port_->failureMessage().c_str());
}

Clock TriggerPort::send(int code) {
    checkCode(typeid(*this), code, "a trigger code");
    {
        std::lock_guard<std::mutex> hold(port_->lock);
        // An earlier reset failure is thrown instead of sending and marked as reported, so the
        // following send() writes again.
        if (port_->unreported) {
            port_->unreported = false;
            throw Exception(typeid(*this), "PORT ACCESS ERROR", port_->failureMessage());
        }
    }
    const TriggerWrite write = port_->write(static_cast<unsigned char>(code));
    if (!write.written) {
        std::lock_guard<std::mutex> hold(port_->lock);
        // This failure is thrown here, so it is no longer left for a later send() or for the
        // destructor.
        port_->unreported = false;
        throw Exception(typeid(*this), "PORT ACCESS ERROR", port_->failureMessage());
    }
    return write.done;
}

void TriggerPort::setPulse(double widthMs, int resetCode) {
    // The negated range test refuses NaN too. A new width and code take effect at the next write;
    // a reset already pending keeps its code and its time.
    if (!(widthMs >= 0 && widthMs <= longest_pulse_ms))
        refuse(typeid(*this),
               "the pulse width is from 0 to " + number(longest_pulse_ms) + " ms, not " + number(widthMs) + ".");
    checkCode(typeid(*this), resetCode, "a reset code");
    std::lock_guard<std::mutex> hold(port_->lock);
    port_->width = widthMs;
    port_->resetCode = resetCode;
}

double TriggerPort::pulseWidth() const {
    std::lock_guard<std::mutex> hold(port_->lock);
    return port_->width;
}

int TriggerPort::resetCode() const {
    std::lock_guard<std::mutex> hold(port_->lock);
    return port_->resetCode;
}

double TriggerPort::lastPulseWidth() const {
    std::lock_guard<std::mutex> hold(port_->lock);
    return port_->lastPulse;
}

// name and speed are set only in the constructor, before the writer thread starts, and are read
// without the lock.
const std::string& TriggerPort::name() const { return port_->name; }
int TriggerPort::speed() const { return port_->speed; }

int TriggerPort::failedWrites() const {
    std::lock_guard<std::mutex> hold(port_->lock);
    return port_->failures;
}

std::string TriggerPort::failure() const {
    std::lock_guard<std::mutex> hold(port_->lock);
    return port_->failures ? port_->failureMessage() : "";
}

// Skips the checks of send(): there is no range test, an earlier failure is not thrown, and a
// failure comes back as written false, left unreported for the next send().
TriggerWrite TriggerPortAccess::writeNow(TriggerPort& port, unsigned char code) noexcept {
    return port.port_->write(code);
}

}  // namespace Fovix
