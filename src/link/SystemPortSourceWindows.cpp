#include "engine/Utf8Path.h"
#include "link/SystemPortSource.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>

// windows.h first: the other Windows headers need its types.
// clang-format off
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

namespace {

std::string utf8(const wchar_t* text) {
    return engine::utf8String(std::filesystem::path(text));
}

// How the device reaches the computer, from the bus driver that found it: "USB" for the class
// driver, "FTDIBUS" for FTDI's own, "BTHENUM" for Bluetooth; "ACPI" or "Root" for built-in ports.
PortTransport transportOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t enumerator[64] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_ENUMERATOR_NAME, nullptr,
                                           reinterpret_cast<BYTE*>(enumerator),
                                           sizeof enumerator - sizeof(wchar_t), nullptr))
        return PortTransport::native;
    if (wcscmp(enumerator, L"USB") == 0 || wcscmp(enumerator, L"FTDIBUS") == 0) return PortTransport::usb;
    if (wcscmp(enumerator, L"BTHENUM") == 0) return PortTransport::bluetooth;
    return PortTransport::native;
}

// The COM ports the device installer knows, with their names as Device Manager shows them
// ("USB Serial Device (COM3)").
void listInstalledPorts(std::vector<PortInfo>& out) {
    const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t port[256] = {};
        DWORD size = sizeof port - sizeof(wchar_t);
        DWORD type = 0;
        const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                                            &size) == ERROR_SUCCESS &&
                           type == REG_SZ;
        RegCloseKey(key);
        // Printer ports share the class.
        if (!named || wcsncmp(port, L"COM", 3) != 0) continue;
        wchar_t friendly[512] = {};
        if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                               reinterpret_cast<BYTE*>(friendly),
                                               sizeof friendly - sizeof(wchar_t), nullptr))
            friendly[0] = L'\0';
        out.push_back({utf8(port), utf8(friendly), transportOf(devices, device)});
    }
    SetupDiDestroyDeviceInfoList(devices);
}

// Ports the installer does not know but the system maps (a driver of its own, or Wine's mapping
// to a Unix device), described by their device name.
void listMappedPorts(std::vector<PortInfo>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t device[256] = {};
        wchar_t port[256] = {};
        DWORD deviceLength = 255;
        DWORD portSize = sizeof port - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, i, device, &deviceLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(port), &portSize);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        const std::string name = utf8(port);
        const bool known =
            std::any_of(out.begin(), out.end(), [&](const PortInfo& p) { return p.portName == name; });
        // \Device\USBSER000 (the USB class driver) or \Device\VCP0 (FTDI's); else a built-in
        // \Device\Serial0 or a mapping of its own.
        const std::wstring driver(device);
        const bool usb =
            driver.find(L"USBSER") != std::wstring::npos || driver.find(L"VCP") != std::wstring::npos;
        if (!known) out.push_back({name, utf8(device), usb ? PortTransport::usb : PortTransport::native});
    }
    RegCloseKey(key);
}

} // namespace

bool SystemPortSource::listPorts(std::vector<PortInfo>& out) {
    listInstalledPorts(out);
    listMappedPorts(out);
    return true;
}
