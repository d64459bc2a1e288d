#include "engine/Utf8Path.h"
#include "link/SerialLink.h"

#include <algorithm>
#include <windows.h>

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// "COM12" is opened as "\\.\COM12": the short form reaches only COM1 to COM9.
std::wstring devicePath(const std::string& port) {
    const std::wstring name = engine::utf8Path(port).wstring();
    if (name.rfind(L"\\\\", 0) == 0) return name;
    return L"\\\\.\\" + name;
}

bool applyFraming(HANDLE port) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(port, &settings)) return false;
    settings.BaudRate = CBR_115200;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    if (!SetCommState(port, &settings)) return false;

    // A driver may accept the call and keep some of its old settings: read back what it took.
    DCB applied{};
    applied.DCBlength = sizeof applied;
    if (!GetCommState(port, &applied)) return false;
    return applied.BaudRate == CBR_115200 && applied.ByteSize == 8 && applied.Parity == NOPARITY &&
           applied.StopBits == ONESTOPBIT && !applied.fOutxCtsFlow && !applied.fOutX && !applied.fInX;
}

// A wait of at least a millisecond: zero would not wait at all.
DWORD waitMilliseconds(std::chrono::milliseconds wait) {
    return static_cast<DWORD>(std::clamp<long long>(wait.count(), 1, MAXDWORD - 1));
}

} // namespace

bool SerialLink::open(const std::string& path) {
    close();
    cancelled_.clear();
    // No sharing: a port another program holds refuses the open, and others are kept out.
    // Overlapped, so that a write's wait can end on a cancel as well as on the device.
    const HANDLE port = CreateFileW(devicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) return false;
    // Reads return at once; a write that the device does not take within the timeout fails (the
    // wait in writeByte ends it too).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = waitMilliseconds(writeTimeout_);
    // A port left at another speed or framing would garble every character: refuse it.
    // WriteFile resets it as each write begins.
    const HANDLE writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (writeDone == nullptr || !applyFraming(port) || !SetCommTimeouts(port, &timeouts)) {
        if (writeDone != nullptr) CloseHandle(writeDone);
        CloseHandle(port);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(port);
    writeDone_ = reinterpret_cast<std::intptr_t>(writeDone);
    return true;
}

bool SerialLink::writeByte(unsigned char byte) {
    if (handle_ < 0 || cancelled_.isRaised()) return false;
    const HANDLE port = handleOf(handle_);
    OVERLAPPED write{};
    write.hEvent = handleOf(writeDone_);
    DWORD written = 0;
    if (WriteFile(port, &byte, 1, nullptr, &write) || GetLastError() == ERROR_IO_PENDING) {
        // Wait for the device to take the byte, but not forever, and not past a cancel.
        const HANDLE wakers[2] = {write.hEvent, handleOf(cancelled_.handle())};
        const DWORD count = cancelled_.handle() == -1 ? 1 : 2;
        if (WaitForMultipleObjects(count, wakers, FALSE, waitMilliseconds(writeTimeout_)) != WAIT_OBJECT_0)
            CancelIoEx(port, &write);
        // The write is over, done or called off, before `write` goes away.
        if (!GetOverlappedResult(port, &write, &written, TRUE)) written = 0;
    }
    return written == 1;
}

void SerialLink::close() {
    if (handle_ < 0) return;
    CloseHandle(handleOf(handle_));
    CloseHandle(handleOf(writeDone_));
    handle_ = -1;
    writeDone_ = -1;
}
