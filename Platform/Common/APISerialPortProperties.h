#ifndef FOVIX_API_SERIAL_PORT_PROPERTIES_H
#define FOVIX_API_SERIAL_PORT_PROPERTIES_H

#include <cstdint>
#include <string>

namespace Fovix {

// One serial port, opened for this object alone: TriggerPort's only contact
// with the system. Each platform defines it (Linux/APISerialPortProperties.cpp
// with termios, Win32/APISerialPortProperties.cpp with the Comm functions).
// The caller keeps its writes in order; write() may come from any one thread
// at a time.
class APISerialPortProperties {
public:
    enum Opening {
        OPENED,
        NOT_OPENED,  // missing, busy, not permitted: the system's reason given
        NOT_A_PORT,  // opened, but the system has no serial settings for it
        NOT_SET      // a serial port that refused the settings: the reason given
    };

    APISerialPortProperties() = default;
    ~APISerialPortProperties() { close(); }
    APISerialPortProperties(const APISerialPortProperties&) = delete;
    APISerialPortProperties& operator=(const APISerialPortProperties&) = delete;

    // Opens `name` raw 8N1 at `speed` bits per second, without flow control,
    // so that no other opener gets it (Linux: flock and TIOCEXCL; Windows: no
    // sharing, and a named mutex for the port). Anything but OPENED leaves nothing open, with the system's
    // text in `reason` (except for NOT_A_PORT).
    Opening open(const std::string& name, int speed, std::string& reason);
    void close();

    // Writes one byte without waiting for the device (Linux: O_NONBLOCK;
    // Windows: the driver takes it, or the write times out after 50 ms).
    // Allocates nothing. 0 when the system has the byte, otherwise an error
    // number for reason().
    int write(unsigned char byte);

    // The system's text for an error number of write() ("Input/output error").
    static std::string reason(int error);
    // Whether `name` names a parallel port (Linux: /dev/parport<n>,
    // /dev/lp<n>; Windows: LPT<n>), which no port here drives.
    static bool isParallelPort(const std::string& name);
    // Timed waits of threads wake this long (in Clock ticks) after their time
    // at most: a wait for a precise time spins for its last stretch.
    static unsigned long long wakeLateness();

private:
    std::intptr_t port_ = -1;  // the file descriptor, or the HANDLE; -1 when none
    // Windows: a named mutex that claims the port among programs, for drivers
    // that let a port be opened twice (wine's do); unused on Linux.
    std::intptr_t claim_ = 0;
};

}  // namespace Fovix

#endif
