#ifndef FOVIX_TRIGGER_PORT_H
#define FOVIX_TRIGGER_PORT_H

#include "Clock.h"

#include <memory>
#include <string>

namespace Fovix {

// Trigger codes on a serial port: the marks an EEG or MEG recording (or any
// device that records the bytes it receives) puts at stimulus onsets. USB
// trigger boxes and the trigger inputs of most amplifiers present themselves as
// serial ports (USB CDC-ACM or USB-serial): /dev/ttyACM0 or /dev/ttyUSB0 on
// Linux, COM3 on Windows.
//
//   TriggerPort port("/dev/ttyACM0", 115200);   // raw 8N1, this program's alone
//   port.setPulse(10, 0);                        // each code back to 0 after 10 ms
//   for (...) {
//       drawStimulus(canvas);
//       canvas.flip(1);
//       const Clock marked = port.send(12);      // code 12, now
//       data.set("trigger_ms", marked.at_msec());
//   }
//
// Opening: the name as the system knows it ("/dev/ttyUSB0"; "COM3", to which
// Windows's device prefix \\.\ is added, so that COM10 and above work too)
// and the speed in bits per second, one of 1200, 2400, 4800, 9600, 19200,
// 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000,
// 1152000, 1500000, 2000000, 2500000, 3000000, 3500000 or 4000000. The port is
// set raw: 8 data bits, no parity, one stop bit, no flow control, every byte
// sent as it is (10 stays 10, 17 and 19 are no XON/XOFF). It is held for this
// port alone: a second opener, in this program or another, is refused (Linux:
// an exclusive flock, and TIOCEXCL against every other opener but root;
// Windows: the port opened without sharing, and a claim that every Fovix
// program respects, since some drivers, wine's among them, share ports).
// Where ModemManager runs, it probes a new /dev/ttyACM device by writing to it;
// a udev rule with ENV{ID_MM_DEVICE_IGNORE}="1" for the box keeps it away.
//
// Sending: send() writes the byte at once on the calling thread and returns
// when the system has it, with that time on the Clock, the time base of the
// canvas's frame onsets. It never waits for the device: on Linux the port is
// written without blocking (the kernel's buffer takes the byte and the driver
// sends it at once); on Windows WriteFile returns when the driver has the byte
// (a write the driver has not taken within 50 ms fails). Nothing is allocated
// while sending.
//
// Pulses: setPulse(width, reset) makes the port write `reset` `width`
// milliseconds after every code, as trigger boxes that hold their lines at the
// last byte need. The port's own writer thread does that, so send() returns at
// once (on Windows, whose timed waits end on the system's timer ticks of up to
// 15.6 ms, the thread spins through the last 17 ms before a reset). A code
// sent before the previous code's reset replaces that reset: the line goes from
// one code to the next, and the reset follows the later code by the width.
// lastPulseWidth() tells how long the last complete pulse lasted. At
// destruction a pending reset is still written at its time (the destructor
// waits at most the width), so that the last pulse is whole.
//
// Failures: every refusal and failure is an Exception, its message as here:
//
//   an empty name                   ARGUMENT ERROR  a port needs a name.
//   a speed not in the list         ARGUMENT ERROR  the speed 1234 is not one of the serial port speeds
//                                                   1200, 2400, ... and 4000000.   (the whole list)
//   a code not from 0 to 255        ARGUMENT ERROR  a trigger code is from 0 to 255, not 256.
//   a reset code likewise           ARGUMENT ERROR  a reset code is from 0 to 255, not -1.
//   a width not from 0 to 1000 ms   ARGUMENT ERROR  the pulse width is from 0 to 1000 ms, not 1500.
//   a parallel port                 HARDWARE NOT SUPPORTED  parallel ports are not supported:
//                                                   "/dev/parport0" (use a serial or USB trigger box).
//   a port that cannot be opened    PORT ACCESS ERROR  cannot open the port "/dev/ttyACM0": No such file
//                                                   or directory.
//   the same, busy (Linux)          PORT ACCESS ERROR  cannot open the port "/dev/ttyACM0": Device or
//                                                   resource busy.
//   not a serial port               PORT ACCESS ERROR  cannot open the port "/dev/null": it is not a
//                                                   serial port.
//   settings the port refuses       PORT ACCESS ERROR  cannot set the port "COM3" to 115200 bits per
//                                                   second, 8N1: <the system's reason>.
//   a write that fails              PORT ACCESS ERROR  the code 12 could not be written to the port
//                                                   "/dev/ttyACM0": Input/output error.
//   a reset's write that failed     PORT ACCESS ERROR  the reset code 0 could not be written to the
//                                                   port "/dev/ttyACM0": Input/output error.
//
// The reasons are the system's own texts (strerror; on Windows FormatMessage's,
// so "Access is denied." or, for a port another Fovix program holds, "The
// requested resource is in use."); a device that has taken nothing for so long
// that the system's buffer is full gives "its output buffer is full (the device
// takes nothing)". A code's write that fails throws from its send(). A write
// that fails away from the caller (a reset, on the writer thread) is kept, and
// the next send() throws it instead of sending; the send() after that sends
// again. failedWrites() counts every failed write and failure() gives the
// latest one's message; a failure still unreported when the port closes is
// printed on standard error.
//
// Not supported: parallel ports (LPT1, /dev/parport0, /dev/lp0: refused as
// above; they need port I/O or ppdev calls that Fovix does not make), reading
// from the port (button boxes, a device's answers), framing other than 8N1,
// hardware flow control, and speeds outside the list.
//
// The calls may come from any thread. A TriggerPort can be neither copied nor
// moved: hold it in scope, or in a std::unique_ptr.
class TriggerPort {
public:
    // Opens `name` at `speed` bits per second; refused as above.
    TriggerPort(const std::string& name, int speed);
    // Writes a pending reset at its time, then closes the port.
    ~TriggerPort();
    TriggerPort(const TriggerPort&) = delete;
    TriggerPort& operator=(const TriggerPort&) = delete;

    // Writes `code` (0 to 255) now; the time the system had it. Throws a failed
    // write, and first an earlier reset's failure not yet reported.
    Clock send(int code);

    // After each code, write `resetCode` (0 to 255) `widthMs` milliseconds
    // later (0 to 1000; 0: no reset, the default). Applies from the next code on.
    void setPulse(double widthMs, int resetCode = 0);
    double pulseWidth() const;
    int resetCode() const;
    // The time from the last code's write to its reset's, in milliseconds; 0
    // before the first complete pulse.
    double lastPulseWidth() const;

    const std::string& name() const;
    int speed() const;

    // The number of writes that failed (codes and resets), and the latest
    // one's message ("" when none has).
    int failedWrites() const;
    std::string failure() const;

private:
    friend class TriggerPortAccess;  // the canvas's flip (Internal/TriggerPortAccess.h)
    struct Port;
    std::unique_ptr<Port> port_;
};

}  // namespace Fovix

#endif
