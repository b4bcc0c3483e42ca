// Quarnel's own scanner library: the entry points the program's binding
// loads, implemented over the scanners' serial protocol on Linux. See
// README.md beside this file for what each entry point does.

#include "ScannerLink.h"
#include "scanner/ScannerPorts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define CSP2_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One current port at a time, as the binding expects; the lock keeps a
// second thread from interleaving frames on it.
std::mutex LinkMutex;
TScannerLink Link;
// Which node each port names, read once (again only when the file changes).
TScannerPortMap PortMap;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

CSP2_EXPORT int32_t csp2InitEx(int32_t port)
{
    std::lock_guard lock(LinkMutex);
    Link.Close();
    if (port < 0)
        return LinkBadParameter;
    PortMap.Refresh();
    return Link.Open(PortMap.Node(port), port,
                     TLinkTiming::FromText(std::getenv("QUARNEL_SCANNER_TIMING")),
                     Environment("QUARNEL_SCANNER_TRACE"));
}

CSP2_EXPORT int32_t csp2Restore(void)
{
    std::lock_guard lock(LinkMutex);
    Link.Close();
    return LinkOk;
}

CSP2_EXPORT int32_t csp2Interrogate(void)
{
    std::lock_guard lock(LinkMutex);
    return Link.Interrogate();
}

CSP2_EXPORT int32_t csp2GetDeviceId(uint8_t* id, int32_t size)
{
    std::lock_guard lock(LinkMutex);
    if (id == nullptr || size < 8)
        return LinkBadParameter;
    if (!Link.Interrogated())
        return LinkCommunicationError;
    std::memcpy(id, Link.Interrogation().DeviceId.data(), 8);
    return 8;
}

CSP2_EXPORT int32_t csp2ReadData(void)
{
    std::lock_guard lock(LinkMutex);
    return Link.ReadData();
}

CSP2_EXPORT int32_t csp2GetPacket(uint8_t* buffer, int32_t index, int32_t size)
{
    std::lock_guard lock(LinkMutex);
    const auto& packets = Link.Packets();
    if (buffer == nullptr || size <= 0 || index < 0 ||
        static_cast<std::size_t>(index) >= packets.size())
        return LinkBadParameter;
    const std::vector<uint8_t>& packet = packets[static_cast<std::size_t>(index)];
    const std::size_t n = std::min(packet.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, packet.data(), n);
    return static_cast<int32_t>(n);
}

CSP2_EXPORT int32_t csp2GetCodeType(int32_t codeId, uint8_t* name, int32_t size)
{
    if (name == nullptr || size <= 0)
        return LinkBadParameter;
    bool known = false;
    const char* text = Csp2Wire::CodeTypeName(codeId, &known);
    const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(size) - 1);
    std::memcpy(name, text, n);
    name[n] = 0;
    return known ? static_cast<int32_t>(n) : LinkGeneralError;
}

CSP2_EXPORT int32_t csp2ClearData(void)
{
    std::lock_guard lock(LinkMutex);
    return Link.ClearData();
}

CSP2_EXPORT int32_t csp2SetTime(uint8_t* sixBytes)
{
    std::lock_guard lock(LinkMutex);
    if (sixBytes == nullptr)
        return LinkBadParameter;
    std::array<uint8_t, 6> clock{};
    std::copy_n(sixBytes, 6, clock.begin());
    return Link.SetTime(clock);
}

// Not called by the read-out, but by "quarnelctl scanners".

// Six bytes as csp2SetTime takes them.
CSP2_EXPORT int32_t csp2GetTime(uint8_t* sixBytes)
{
    std::lock_guard lock(LinkMutex);
    if (sixBytes == nullptr)
        return LinkBadParameter;
    std::array<uint8_t, 6> clock{};
    int32_t result = Link.GetTime(clock);
    if (result == LinkOk)
        std::copy(clock.begin(), clock.end(), sixBytes);
    return result;
}

// The eight characters of the software version and a zero byte; answers the
// number of characters.
CSP2_EXPORT int32_t csp2GetSwVersion(char* text, int32_t size)
{
    std::lock_guard lock(LinkMutex);
    if (text == nullptr || size <= 0)
        return LinkBadParameter;
    if (!Link.Interrogated())
        return LinkCommunicationError;
    const auto& version = Link.Interrogation().SwVersion;
    const std::size_t n = std::min(version.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(text, version.data(), n);
    text[n] = 0;
    return static_cast<int32_t>(n);
}

// The system status of the last interrogate (0 OK, 22 low battery).
CSP2_EXPORT int32_t csp2GetSystemStatus(void)
{
    std::lock_guard lock(LinkMutex);
    return Link.Interrogated() ? Link.Interrogation().SystemStatus : LinkCommunicationError;
}

// The protocol version of the last interrogate.
CSP2_EXPORT int32_t csp2GetProtocol(void)
{
    std::lock_guard lock(LinkMutex);
    return Link.Interrogated() ? Link.Interrogation().Protocol : LinkCommunicationError;
}

// The rest of the vendor's library is never called by Quarnel: present for
// the binding, answering "not supported" (-4).
#define CSP2_NOT_SUPPORTED(name)                                                                   \
    CSP2_EXPORT int32_t name(void)                                                                 \
    {                                                                                              \
        return LinkNotSupported;                                                                   \
    }
CSP2_NOT_SUPPORTED(csp2Init)
CSP2_NOT_SUPPORTED(csp2WakeUp)
CSP2_NOT_SUPPORTED(csp2DataAvailable)
CSP2_NOT_SUPPORTED(csp2PowerDown)
CSP2_NOT_SUPPORTED(csp2SetDefaults)
CSP2_NOT_SUPPORTED(csp2GetASCIIMode)
CSP2_NOT_SUPPORTED(csp2GetRTCMode)
CSP2_NOT_SUPPORTED(csp2SetRetryCount)
CSP2_NOT_SUPPORTED(csp2GetRetryCount)
CSP2_NOT_SUPPORTED(csp2GetDllVersion)
CSP2_NOT_SUPPORTED(csp2TimeStamp2Str)
CSP2_NOT_SUPPORTED(csp2TimeStamp2StrEx)
CSP2_NOT_SUPPORTED(csp2ReadRawData)
CSP2_NOT_SUPPORTED(csp2SetParam)
CSP2_NOT_SUPPORTED(csp2GetParam)
CSP2_NOT_SUPPORTED(csp2GetCTS)
CSP2_NOT_SUPPORTED(csp2SetDTR)
CSP2_NOT_SUPPORTED(csp2SetDebugMode)
CSP2_NOT_SUPPORTED(csp2StartPolling)
CSP2_NOT_SUPPORTED(csp2StopPolling)
CSP2_NOT_SUPPORTED(csp2EnablePolling)
CSP2_NOT_SUPPORTED(csp2DisablePolling)
CSP2_NOT_SUPPORTED(csp2GetCommInfo)
CSP2_NOT_SUPPORTED(csp2SetMultiParam)
