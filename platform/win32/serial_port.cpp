// The serial port over a Win32 COM device: device control block, time-outs, purge, error
// clearing and one-byte reads, as the programmer link uses them.
#include <windows.h>

#include "platform/port.h"
#include "platform/win32/text_codec.h"

namespace {
class Win32SerialPort final : public SerialPort {
public:
    explicit Win32SerialPort(HANDLE handle) : handle_(handle) {}
    ~Win32SerialPort() override { CloseHandle(handle_); }

    bool SetLine(const PortLine &line) override {
        // Start from what the driver reports, so every field not named here keeps its value.
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        GetCommState(handle_, &dcb);
        dcb.BaudRate = static_cast<DWORD>(line.baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        if (line.hardwareHandshake) {
            dcb.fOutxCtsFlow = TRUE;
            dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        } else {
            dcb.fOutxCtsFlow = FALSE;
            dcb.fRtsControl = RTS_CONTROL_ENABLE;
        }
        dcb.fOutX = line.xonXoffOutput ? TRUE : FALSE;
        if (line.setXonXoffChars) {
            dcb.XonChar = 0x11;
            dcb.XoffChar = 0x13;
        }
        return SetCommState(handle_, &dcb) != 0;
    }

    bool SetTimeouts(const PortTimeouts &timeouts) override {
        // MAXDWORD interval and multiplier with a constant: a read returns at once with a waiting
        // byte, or waits up to the constant for one. Without a constant, MAXDWORD interval alone
        // is the form that returns at once whatever has arrived.
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = timeouts.readWaitMs > 0 ? MAXDWORD : 0;
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeouts.readWaitMs);
        t.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.writePerByteMs);
        t.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeConstantMs);
        return SetCommTimeouts(handle_, &t) != 0;
    }

    void PurgeReceive() override { PurgeComm(handle_, PURGE_RXCLEAR); }

    int ClearErrors() override {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle_, &errors, &status))
            return -1;
        return static_cast<int>(status.cbOutQue);
    }

    long Write(const uint8_t *data, std::size_t size) override {
        DWORD written = 0;
        if (!WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr))
            return -1;
        return static_cast<long>(written);
    }

    PortRead ReadByte(uint8_t &byte) override {
        DWORD got = 0;
        if (!ReadFile(handle_, &byte, 1, &got, nullptr))
            return PortRead::Error;
        return got == 1 ? PortRead::Byte : PortRead::Nothing;
    }

private:
    HANDLE handle_;
};
} // namespace

namespace {
std::string LastProblem;

std::string ProblemText(const std::string &name, DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such port " + name + " (Device Manager lists the COM ports present).";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return name + " is in use by another program: end it, or give another port.";
    default:
        return name + ": Windows error " + std::to_string(error) + ".";
    }
}
} // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const std::string &name) {
    HANDLE handle = CreateFileW(Cp932ToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        LastProblem = ProblemText(name, GetLastError());
        return nullptr;
    }
    LastProblem.clear();
    return std::make_unique<Win32SerialPort>(handle);
}

std::string LastPortOpenProblem() {
    return LastProblem;
}

std::string PortDeviceName(const std::string &name) {
    bool bareCom = name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
                   (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm');
    for (std::size_t i = 3; bareCom && i < name.size(); ++i)
        bareCom = name[i] >= '0' && name[i] <= '9';
    return bareCom ? "\\\\.\\" + name : name;
}

namespace {
// The system's list of serial ports: a value per port, its data the port's name.
void AddSerialCommPorts(std::vector<std::string> &ports) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD index = 0; index < 4096; ++index) {
        wchar_t valueName[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE *>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const std::string name = WideToCp932(data);
        if (!name.empty())
            ports.push_back(name);
    }
    RegCloseKey(key);
}

// The COM names among the DOS devices: Windows lists every port here as well, and Wine lists
// each COM link of its prefix, the ones made while it runs included (its port list is made only
// as the prefix starts).
void AddDosDevicePorts(std::vector<std::string> &ports) {
    std::vector<wchar_t> names(64 * 1024);
    const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (length == 0)
        return;
    for (const wchar_t *name = names.data(); name < names.data() + length && *name;
         name += wcslen(name) + 1) {
        const std::wstring device = name;
        bool com = device.size() > 3 && _wcsnicmp(device.c_str(), L"COM", 3) == 0;
        for (std::size_t i = 3; com && i < device.size(); ++i)
            com = device[i] >= L'0' && device[i] <= L'9';
        if (com)
            ports.push_back("COM" + WideToCp932(device.substr(3)));
    }
}
} // namespace

std::vector<std::string> PresentSerialPorts() {
    std::vector<std::string> ports;
    AddSerialCommPorts(ports);
    AddDosDevicePorts(ports);
    SortPortNames(ports);
    return ports;
}
