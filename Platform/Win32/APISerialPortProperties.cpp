// Serial ports on Windows: a COM device opened without sharing, set with
// SetCommState, written with WriteFile under a write time-out.
#include "APISerialPortProperties.h"

#include "SystemText.h"
#include "Win32.h"

#include <cctype>

namespace Fovix {

namespace {

const std::string device_prefix = "\\\\.\\";

// A write the driver has not taken by then fails, rather than holding the caller.
constexpr DWORD write_timeout_ms = 50;

HANDLE handleOf(std::intptr_t port) { return reinterpret_cast<HANDLE>(port); }

}  // namespace

APISerialPortProperties::Opening APISerialPortProperties::open(const std::string& name, int speed,
                                                               std::string& reason) {
    close();
    // COM10 and above are reachable only through the device prefix; it does no harm to the others.
    const std::string path = name.compare(0, device_prefix.size(), device_prefix) == 0 ? name
                                                                                       : device_prefix + name;
    // One claim per device, whichever way its name is written.
    std::string device = path.substr(device_prefix.size());
    for (char& letter : device)
        letter = letter == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    SetLastError(0);
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Global\\Fovix.SerialPort." + device).c_str());
    const DWORD claimed = GetLastError();
    if (!mutex || claimed == ERROR_ALREADY_EXISTS) {
        reason = systemText(mutex ? ERROR_BUSY : claimed);
        if (mutex)
            CloseHandle(mutex);
        return NOT_OPENED;
    }
    claim_ = reinterpret_cast<std::intptr_t>(mutex);
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = systemText(GetLastError());
        close();
        return NOT_OPENED;
    }
    port_ = reinterpret_cast<std::intptr_t>(handle);

    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(handle, &settings)) {
        close();
        return NOT_A_PORT;
    }
    settings.BaudRate = static_cast<DWORD>(speed);
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fAbortOnError = FALSE;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // reads, were there any, return at once
    timeouts.WriteTotalTimeoutConstant = write_timeout_ms;
    if (!SetCommState(handle, &settings) || !SetCommTimeouts(handle, &timeouts)) {
        reason = systemText(GetLastError());
        close();
        return NOT_SET;
    }
    return OPENED;
}

void APISerialPortProperties::close() {
    if (handleOf(port_) != INVALID_HANDLE_VALUE)
        CloseHandle(handleOf(port_));
    port_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (claim_)
        CloseHandle(handleOf(claim_));
    claim_ = 0;
}

int APISerialPortProperties::write(unsigned char byte) {
    DWORD written = 0;
    if (!WriteFile(handleOf(port_), &byte, 1, &written, nullptr)) {
        const DWORD error = GetLastError();
        return error ? static_cast<int>(error) : ERROR_WRITE_FAULT;
    }
    return written == 1 ? 0 : ERROR_TIMEOUT;
}

std::string APISerialPortProperties::reason(int error) { return systemText(static_cast<unsigned long>(error)); }

bool APISerialPortProperties::isParallelPort(const std::string& name) {
    size_t at = name.compare(0, device_prefix.size(), device_prefix) == 0 ? device_prefix.size() : 0;
    if (name.size() <= at + 3)
        return false;
    for (const char letter : {'L', 'P', 'T'})
        if (std::toupper(static_cast<unsigned char>(name[at++])) != letter)
            return false;
    return name.find_first_not_of("0123456789", at) == std::string::npos;
}

// Condition variables wait in whole system timer ticks (up to 15.6 ms).
unsigned long long APISerialPortProperties::wakeLateness() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<unsigned long long>(frequency.QuadPart) * 17 / 1000;
}

}  // namespace Fovix
