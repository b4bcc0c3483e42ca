#pragma once

#include <cstdint>

// The entry points of the scanner vendor's library, as this program binds
// them. Any library that exports these names with C linkage can stand in for
// the vendor's (the simulator in tools/scansim does). Every integer is a
// signed 32-bit number; buffers are byte arrays owned by the caller.
//
// Nothing here is ever linked against: the binding only takes the types of
// these declarations and resolves the addresses at run time.

extern "C" {

// The calls the program makes.
int32_t csp2InitEx(int32_t port); // 0: port opened, it is the current port
int32_t csp2Interrogate(void);    // 0: a scanner answers on the current port
int32_t csp2Restore(void);        // closes the current port; not 0 is an error code
int32_t csp2GetDeviceId(uint8_t* id, int32_t size); // >= 0: bytes 0..7 hold the ID
int32_t csp2ReadData(void);                         // number of stored packets, < 0 an error code
int32_t csp2GetPacket(uint8_t* buffer, int32_t index, int32_t size);
int32_t csp2GetCodeType(int32_t codeId, uint8_t* name, int32_t size);
int32_t csp2ClearData(void);
// Second, minute, hour, day, month, year - 2000.
int32_t csp2SetTime(uint8_t* sixBytes);
// The system status of the last interrogate; 22: low battery. A library
// that cannot tell answers an error code (below 0).
int32_t csp2GetSystemStatus(void);

// Entry points that must be present but that the read-out never calls. Their
// signatures are placeholders: they are only resolved. "quarnelctl scanners"
// calls two of them with the signatures of the vendor's library (and ours):
// csp2GetTime(uint8_t* sixBytes) and csp2GetSwVersion(char* text, int32_t size).
int32_t csp2Init(void);
int32_t csp2WakeUp(void);
int32_t csp2DataAvailable(void);
int32_t csp2PowerDown(void);
int32_t csp2GetTime(void);
int32_t csp2SetDefaults(void);
int32_t csp2GetProtocol(void);
int32_t csp2GetSwVersion(void);
int32_t csp2GetASCIIMode(void);
int32_t csp2GetRTCMode(void);
int32_t csp2SetRetryCount(void);
int32_t csp2GetRetryCount(void);
int32_t csp2GetDllVersion(void);
int32_t csp2TimeStamp2Str(void);
int32_t csp2TimeStamp2StrEx(void);
int32_t csp2ReadRawData(void);
int32_t csp2SetParam(void);
int32_t csp2GetParam(void);
int32_t csp2GetCTS(void);
int32_t csp2SetDTR(void);
int32_t csp2SetDebugMode(void);
int32_t csp2StartPolling(void);
int32_t csp2StopPolling(void);
int32_t csp2EnablePolling(void);
int32_t csp2DisablePolling(void);
int32_t csp2GetCommInfo(void);
int32_t csp2SetMultiParam(void);
}

// All 37 entry points in the order the binding looks them up.
#define QUARNEL_CSP2_ENTRY_POINTS(X)                                                               \
    X(csp2Init)                                                                                    \
    X(csp2InitEx)                                                                                  \
    X(csp2Restore)                                                                                 \
    X(csp2WakeUp)                                                                                  \
    X(csp2DataAvailable)                                                                           \
    X(csp2ReadData)                                                                                \
    X(csp2ClearData)                                                                               \
    X(csp2PowerDown)                                                                               \
    X(csp2GetTime)                                                                                 \
    X(csp2SetTime)                                                                                 \
    X(csp2SetDefaults)                                                                             \
    X(csp2GetPacket)                                                                               \
    X(csp2GetDeviceId)                                                                             \
    X(csp2GetProtocol)                                                                             \
    X(csp2GetSystemStatus)                                                                         \
    X(csp2GetSwVersion)                                                                            \
    X(csp2GetASCIIMode)                                                                            \
    X(csp2GetRTCMode)                                                                              \
    X(csp2SetRetryCount)                                                                           \
    X(csp2GetRetryCount)                                                                           \
    X(csp2GetDllVersion)                                                                           \
    X(csp2TimeStamp2Str)                                                                           \
    X(csp2TimeStamp2StrEx)                                                                         \
    X(csp2GetCodeType)                                                                             \
    X(csp2ReadRawData)                                                                             \
    X(csp2SetParam)                                                                                \
    X(csp2GetParam)                                                                                \
    X(csp2Interrogate)                                                                             \
    X(csp2GetCTS)                                                                                  \
    X(csp2SetDTR)                                                                                  \
    X(csp2SetDebugMode)                                                                            \
    X(csp2StartPolling)                                                                            \
    X(csp2StopPolling)                                                                             \
    X(csp2EnablePolling)                                                                           \
    X(csp2DisablePolling)                                                                          \
    X(csp2GetCommInfo)                                                                             \
    X(csp2SetMultiParam)
