// Serial ports on Linux: termios on a file descriptor written without blocking.
#include "APISerialPortProperties.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Fovix {

namespace {

// Maps a speed in bits per second to its termios constant and returns false for any other speed,
// leaving `constant` untouched.
bool speedConstant(int speed, speed_t& constant) {
    switch (speed) {
    case 1200: constant = B1200; return true;
    case 2400: constant = B2400; return true;
    case 4800: constant = B4800; return true;
    case 9600: constant = B9600; return true;
    case 19200: constant = B19200; return true;
    case 38400: constant = B38400; return true;
    case 57600: constant = B57600; return true;
    case 115200: constant = B115200; return true;
    case 230400: constant = B230400; return true;
    case 460800: constant = B460800; return true;
    case 500000: constant = B500000; return true;
    case 576000: constant = B576000; return true;
    case 921600: constant = B921600; return true;
    case 1000000: constant = B1000000; return true;
    case 1152000: constant = B1152000; return true;
    case 1500000: constant = B1500000; return true;
    case 2000000: constant = B2000000; return true;
    case 2500000: constant = B2500000; return true;
    case 3000000: constant = B3000000; return true;
    case 3500000: constant = B3500000; return true;
    case 4000000: constant = B4000000; return true;
    default: return false;
    }
}

// "/dev/<prefix><digits>"
bool isNumbered(const std::string& name, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (name.size() <= length || name.compare(0, length, prefix) != 0)
        return false;
    // Needs at least one character after the prefix, all digits: with "/dev/lp", "/dev/lp0" passes
    // (size 8 > 7, no non-digit from index 7), while "/dev/lp" and "/dev/lpx" fail.
    return name.find_first_not_of("0123456789", length) == std::string::npos;
}

}  // namespace

APISerialPortProperties::Opening APISerialPortProperties::open(const std::string& name, int speed,
                                                               std::string& reason) {
    // Reopening first lets go of any port already held, with its lock and exclusive mode.
    close();
    // O_NONBLOCK keeps the open from waiting on modem lines and makes a write on a full buffer
    // fail with EAGAIN rather than block.
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return NOT_OPENED;
    }
    port_ = fd;
    if (!isatty(fd)) {
        close();
        return NOT_A_PORT;
    }
    // The lock keeps out every other opener that locks (all Fovix ports, root's
    // too); TIOCEXCL every other open() but root's.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        // flock reports a held lock as EWOULDBLOCK, which is reported as busy; a failed TIOCEXCL
        // keeps its own errno.
        reason = std::strerror(errno == EWOULDBLOCK ? EBUSY : errno);
        close();
        return NOT_OPENED;
    }

    speed_t constant = B0;
    termios settings{};
    if (!speedConstant(speed, constant) || tcgetattr(fd, &settings) != 0) {
        // A speed with no constant leaves `constant` at B0, which tells that case apart from a
        // failed tcgetattr.
        reason = constant == B0 ? "the system has no such speed" : std::strerror(errno);
        close();
        return NOT_SET;
    }
    cfmakeraw(&settings);
    // Eight data bits, no parity, one stop bit and no hardware flow control.
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines; CREAD turns the receiver on.
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both zero, a read returns at once with whatever has arrived, possibly
    // nothing.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, constant);
    cfsetospeed(&settings, constant);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        reason = std::strerror(errno);
        close();
        return NOT_SET;
    }
    // tcsetattr succeeds when any one setting took: read back what holds.
    termios taken{};
    if (tcgetattr(fd, &taken) != 0 || cfgetospeed(&taken) != constant ||
        (taken.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)) != CS8 || (taken.c_oflag & OPOST) ||
        (taken.c_iflag & (IXON | IXOFF))) {
        reason = "the device does not take these settings";
        close();
        return NOT_SET;
    }
    return OPENED;
}

void APISerialPortProperties::close() {
    if (port_ < 0)
        return;
    const int fd = static_cast<int>(port_);
    // Exclusive mode is cleared before the descriptor closes.
    ioctl(fd, TIOCNXCL);
    ::close(fd);
    port_ = -1;
}

int APISerialPortProperties::write(unsigned char byte) {
    for (;;) {
        // Sends one byte per call; EINTR retries, and any other failure is returned as an errno
        // value.
        const ssize_t written = ::write(static_cast<int>(port_), &byte, 1);
        if (written == 1)
            return 0;
        if (written < 0 && errno == EINTR)
            continue;
        // A write that reports zero bytes has no errno, so it counts as EIO.
        return written < 0 ? errno : EIO;
    }
}

std::string APISerialPortProperties::reason(int error) {
    // On a non-blocking descriptor a full output buffer fails the write with EAGAIN, named here in
    // words.
    if (error == EAGAIN || error == EWOULDBLOCK)
        return "its output buffer is full (the device takes nothing)";
    return std::strerror(error);
}

bool APISerialPortProperties::isParallelPort(const std::string& name) {
    return isNumbered(name, "/dev/parport") || isNumbered(name, "/dev/lp");
}

// Condition variables wait on CLOCK_MONOTONIC to within the timer slack.
unsigned long long APISerialPortProperties::wakeLateness() { return 0; }

}  // namespace Fovix
