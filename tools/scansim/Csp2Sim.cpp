// A stand-in for the scanner vendor's library that serves simulated scanners
// from the folder named by QUARNEL_SCANNER_SIM (format in SimFolder.h). It
// exports the same entry points with C linkage, so the program loads it
// exactly like the real library when QUARNEL_CSP2_LIBRARY names it.
//
// Every call but csp2GetPacket reads the current port's file afresh, so a
// test may change the folder between calls; csp2ClearData and csp2SetTime
// write it back.

#include "SimFolder.h"
#include "scanner/Csp2Api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#define SIM_EXPORT __declspec(dllexport)
#else
#define SIM_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The library's result codes used here.
constexpr int32_t Ok = 0;
constexpr int32_t CommunicationError = -1;
constexpr int32_t InvalidParameter = -2;
constexpr int32_t UnknownCommand = -4;
constexpr int32_t GeneralError = -9;

std::mutex StateMutex;
int CurrentPort = -1;                    // -1: no port open
std::vector<std::string> FetchedPackets; // by csp2ReadData
std::optional<int> PacketFailure;        // the snapshot's "getpacket" failure

std::filesystem::path Folder()
{
    const char* folder = std::getenv("QUARNEL_SCANNER_SIM");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

std::optional<ScanSim::TSimScanner> CurrentScanner()
{
    if (CurrentPort < 0 || Folder().empty())
        return std::nullopt;
    return ScanSim::ReadSimScanner(Folder(), CurrentPort);
}

// Runs a call under the lock with the current scanner; a fault inside the
// simulator becomes the general error rather than leaving through C code.
template <class F> int32_t WithScanner(const char* call, F&& body)
{
    std::lock_guard lock(StateMutex);
    try {
        std::optional<ScanSim::TSimScanner> scanner = CurrentScanner();
        if (!scanner)
            return CommunicationError;
        if (std::optional<int> failure = scanner->Failure(call))
            return *failure;
        return body(*scanner);
    } catch (...) {
        return GeneralError;
    }
}

} // namespace

extern "C" {

SIM_EXPORT int32_t csp2InitEx(int32_t port)
{
    std::lock_guard lock(StateMutex);
    CurrentPort = -1;
    FetchedPackets.clear();
    PacketFailure.reset();
    try {
        if (port < 0 || Folder().empty())
            return CommunicationError;
        std::optional<ScanSim::TSimScanner> scanner = ScanSim::ReadSimScanner(Folder(), port);
        if (!scanner)
            return CommunicationError;
        if (std::optional<int> failure = scanner->Failure("initex"))
            return *failure;
        CurrentPort = port;
        return Ok;
    } catch (...) {
        return GeneralError;
    }
}

SIM_EXPORT int32_t csp2Interrogate(void)
{
    return WithScanner("interrogate", [](const ScanSim::TSimScanner&) -> int32_t { return Ok; });
}

SIM_EXPORT int32_t csp2Restore(void)
{
    std::lock_guard lock(StateMutex);
    int32_t result = Ok;
    try {
        // Closing a port whose scanner file is gone is no error.
        if (std::optional<ScanSim::TSimScanner> scanner = CurrentScanner())
            result = scanner->Failure("restore").value_or(Ok);
    } catch (...) {
        result = GeneralError;
    }
    CurrentPort = -1;
    FetchedPackets.clear();
    PacketFailure.reset();
    return result;
}

SIM_EXPORT int32_t csp2GetDeviceId(uint8_t* id, int32_t size)
{
    return WithScanner("deviceid", [&](const ScanSim::TSimScanner& scanner) -> int32_t {
        if (id == nullptr || size < 8)
            return InvalidParameter;
        std::copy(scanner.DeviceId.begin(), scanner.DeviceId.end(), id);
        return 8;
    });
}

SIM_EXPORT int32_t csp2ReadData(void)
{
    return WithScanner("readdata", [](const ScanSim::TSimScanner& scanner) -> int32_t {
        FetchedPackets = scanner.Packets;
        PacketFailure = scanner.Failure("getpacket");
        return static_cast<int32_t>(FetchedPackets.size());
    });
}

// Served from the snapshot csp2ReadData took, without reading the file again.
SIM_EXPORT int32_t csp2GetPacket(uint8_t* buffer, int32_t index, int32_t size)
{
    std::lock_guard lock(StateMutex);
    if (PacketFailure)
        return *PacketFailure;
    if (buffer == nullptr || size <= 0 || index < 0 ||
        static_cast<std::size_t>(index) >= FetchedPackets.size())
        return InvalidParameter;
    const std::string& packet = FetchedPackets[static_cast<std::size_t>(index)];
    std::size_t n = std::min(packet.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, packet.data(), n);
    return static_cast<int32_t>(n);
}

SIM_EXPORT int32_t csp2GetCodeType(int32_t codeId, uint8_t* name, int32_t size)
{
    if (name == nullptr || size <= 0)
        return InvalidParameter;
    name[0] = 0;
    const ScanSim::TCodeType* type = ScanSim::FindCodeType(codeId);
    if (type == nullptr)
        return InvalidParameter;
    std::size_t n = std::min(std::strlen(type->Name), static_cast<std::size_t>(size) - 1);
    std::memcpy(name, type->Name, n);
    name[n] = 0;
    return static_cast<int32_t>(n);
}

SIM_EXPORT int32_t csp2ClearData(void)
{
    return WithScanner("cleardata", [](ScanSim::TSimScanner& scanner) -> int32_t {
        scanner.Packets.clear();
        ScanSim::WriteSimScanner(Folder(), scanner);
        return Ok;
    });
}

SIM_EXPORT int32_t csp2SetTime(uint8_t* sixBytes)
{
    return WithScanner("settime", [&](ScanSim::TSimScanner& scanner) -> int32_t {
        if (sixBytes == nullptr)
            return InvalidParameter;
        std::copy(sixBytes, sixBytes + 6, scanner.Clock.begin());
        ScanSim::WriteSimScanner(Folder(), scanner);
        return Ok;
    });
}

// The rest of the library is not simulated.
#define SIM_UNKNOWN_COMMAND(name)                                                                  \
    SIM_EXPORT int32_t name(void)                                                                  \
    {                                                                                              \
        return UnknownCommand;                                                                     \
    }
SIM_UNKNOWN_COMMAND(csp2Init)
SIM_UNKNOWN_COMMAND(csp2WakeUp)
SIM_UNKNOWN_COMMAND(csp2DataAvailable)
SIM_UNKNOWN_COMMAND(csp2PowerDown)
SIM_UNKNOWN_COMMAND(csp2GetTime)
SIM_UNKNOWN_COMMAND(csp2SetDefaults)
SIM_UNKNOWN_COMMAND(csp2GetProtocol)
SIM_UNKNOWN_COMMAND(csp2GetSystemStatus)
SIM_UNKNOWN_COMMAND(csp2GetSwVersion)
SIM_UNKNOWN_COMMAND(csp2GetASCIIMode)
SIM_UNKNOWN_COMMAND(csp2GetRTCMode)
SIM_UNKNOWN_COMMAND(csp2SetRetryCount)
SIM_UNKNOWN_COMMAND(csp2GetRetryCount)
SIM_UNKNOWN_COMMAND(csp2GetDllVersion)
SIM_UNKNOWN_COMMAND(csp2TimeStamp2Str)
SIM_UNKNOWN_COMMAND(csp2TimeStamp2StrEx)
SIM_UNKNOWN_COMMAND(csp2ReadRawData)
SIM_UNKNOWN_COMMAND(csp2SetParam)
SIM_UNKNOWN_COMMAND(csp2GetParam)
SIM_UNKNOWN_COMMAND(csp2GetCTS)
SIM_UNKNOWN_COMMAND(csp2SetDTR)
SIM_UNKNOWN_COMMAND(csp2SetDebugMode)
SIM_UNKNOWN_COMMAND(csp2StartPolling)
SIM_UNKNOWN_COMMAND(csp2StopPolling)
SIM_UNKNOWN_COMMAND(csp2EnablePolling)
SIM_UNKNOWN_COMMAND(csp2DisablePolling)
SIM_UNKNOWN_COMMAND(csp2GetCommInfo)
SIM_UNKNOWN_COMMAND(csp2SetMultiParam)
}
