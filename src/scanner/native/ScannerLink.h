#pragma once

#include "Csp2Protocol.h"
#include "SerialPort.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One scanner on its tty, spoken to over the serial protocol: what the
// library's entry points do, as a class the entry points hold one of.
//
// Result codes are the binding's: 0 success, -1 no (whole) answer or the
// device went away, -2 an invalid argument, -3 the device is held by another
// program, -4 a command the device or this library does not support, -7 a
// CRC error, -8 a received-character error, -9 any other error reported by
// the device or a reply that makes no sense; 2 the node does not exist, 5
// access to it is denied.

// The timing, from the environment variable QUARNEL_SCANNER_TIMING: a comma
// list of name=value with the names below (milliseconds, tries a count),
// e.g. "reply=300,gap=50". Unknown names and bad values are ignored.
struct TLinkTiming
{
    int ReplyMs = 2000;       // reply: from the command to the reply's first byte
    int GapMs = 100;          // gap: between two bytes of a reply
    int InterrogateMs = 2000; // interrogate: total time for interrogating
    int RetryMs = 200;        // retry: between two interrogates
    int Tries = 3;            // tries: for get data, clear, set time and get time
    int WakeMs = 5000;        // wake: wait after system status 5 (device switching mode)
    // exchange: the most one exchange may take from the command to the
    // reply's last byte, however steadily the bytes come.
    int ExchangeMs = 60000;

    static TLinkTiming FromText(const char* text);
};

inline constexpr int32_t LinkOk = 0;
inline constexpr int32_t LinkCommunicationError = -1;
inline constexpr int32_t LinkBadParameter = -2;
inline constexpr int32_t LinkSetupError = -3;
inline constexpr int32_t LinkNotSupported = -4;
inline constexpr int32_t LinkCrcError = -7;
inline constexpr int32_t LinkCharacterError = -8;
inline constexpr int32_t LinkGeneralError = -9;
// A reply that does not end within the exchange's deadline or grows past
// the longest reply a scanner can send ("sendet ohne Ende").
inline constexpr int32_t LinkEndlessReply = -10;
inline constexpr int32_t LinkFileNotFound = 2;
inline constexpr int32_t LinkAccessDenied = 5;

class TScannerLink
{
public:
    // Opens node (port is only for the trace) with the trace file, if any.
    int32_t Open(const std::string& node, int port, const TLinkTiming& timing,
                 const std::string& traceFile);
    void Close();
    bool IsOpen() const { return FPort.IsOpen(); }

    int32_t Interrogate();
    int32_t ReadData();
    int32_t ClearData();
    int32_t SetTime(const std::array<uint8_t, 6>& clock);
    int32_t GetTime(std::array<uint8_t, 6>& clock);

    bool Interrogated() const { return FInterrogated; }
    const Csp2Wire::TInterrogation& Interrogation() const { return FInterrogation; }
    const std::vector<std::vector<uint8_t>>& Packets() const { return FPackets; }
    const std::string& OpenError() const { return FOpenError; }

private:
    enum class TWait
    {
        Reply,   // a whole reply arrived
        Status,  // a single error status byte
        Timeout, // nothing (whole) before a deadline
        Bad,     // a reply with a bad CRC or that makes no sense
        Endless, // still sending at the exchange's deadline, or too long
        HungUp
    };
    // What one exchange gave.
    struct TExchange
    {
        TWait Wait = TWait::Timeout;
        Csp2Wire::TReply Reply; // Reply: the reply
        uint8_t Status = 0;     // Status: the status byte
        bool BadCrc = false;    // Bad: it failed its CRC
        bool Silent = false;    // Timeout: not one byte came
    };
    // Sends the command and reads its reply: the first byte within startMs,
    // every further one within the gap, the whole within the exchange's
    // deadline (and end) and MaxReplyLength.
    TExchange Exchange(
        const std::vector<uint8_t>& request, std::size_t fixedLength, int startMs,
        std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max());
    // Runs an exchange up to the configured number of tries, until accept
    // takes the reply; answers the code of the last failure.
    template <class F>
    int32_t WithTries(const std::vector<uint8_t>& request, std::size_t fixedLength, F&& accept);
    static int32_t FailureCode(const TExchange& exchange);
    bool RecordsHaveTimeStamps();

    TSerialPort FPort;
    TTrace FTrace;
    TLinkTiming FTiming;
    std::string FOpenError;
    bool FInterrogated = false;
    Csp2Wire::TInterrogation FInterrogation;
    std::vector<std::vector<uint8_t>> FPackets;
};
