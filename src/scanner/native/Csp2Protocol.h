#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The scanners' serial protocol (the CS-1504 "CSP" protocol the OPN-2001
// family speaks), as pure functions over bytes so that they can be tested
// and fuzzed without a device. Nothing here trusts a byte it receives: every
// length is checked against the bytes that are there.
//
// A request is  cmd, STX (0x02), counted strings, 0x00, CRC high, CRC low.
// A good reply  0x06, STX, fixed fields, counted strings, 0x00, CRC high, CRC low;
// a failed one  one status byte (0x05, 0x07, 0x08, 0x09), nothing else.
// A counted string is a length byte (0-250, excluding itself) and its bytes;
// the empty string (0x00) ends the sequence. The CRC covers every byte before
// it.
namespace Csp2Wire {

inline constexpr uint8_t Stx = 0x02;
inline constexpr uint8_t Ack = 0x06;

// Opcodes.
inline constexpr uint8_t CmdInterrogate = 0x01;
inline constexpr uint8_t CmdClear = 0x02;
inline constexpr uint8_t CmdPowerDown = 0x05;
inline constexpr uint8_t CmdGetData = 0x07;
inline constexpr uint8_t CmdGetParam = 0x08;
inline constexpr uint8_t CmdSetTime = 0x09;
inline constexpr uint8_t CmdGetTime = 0x0A;

// Status bytes a device answers alone.
inline constexpr uint8_t StatusUnsupported = 0x05;
inline constexpr uint8_t StatusCommandCrc = 0x07;
inline constexpr uint8_t StatusCharacterError = 0x08;
inline constexpr uint8_t StatusGeneralError = 0x09;

// System status in the interrogate reply.
inline constexpr uint8_t SystemOk = 0;
inline constexpr uint8_t SystemLowBattery = 22;
// Companion models switching into compatibility mode: ready in 5 s.
inline constexpr uint8_t SystemWaking = 5;

// Parameter: whether records carry a time stamp (1, the default) or not.
inline constexpr uint8_t ParamStoreRtc = 0x23;

// Longest counted string; 251-255 are reserved.
inline constexpr std::size_t MaxStringLength = 250;
// Longest reply accepted: a full OPN-2001 (> 1000 barcodes of up to 35 bytes)
// with room to spare.
inline constexpr std::size_t MaxReplyLength = 64 * 1024;

// CRC-16/USB: polynomial 0x8005 reflected, initial 0xFFFF, final xor 0xFFFF.
uint16_t Crc16(std::span<const uint8_t> bytes);

// A request frame: cmd, STX, the counted strings (each at most
// MaxStringLength bytes; longer ones are cut), 0x00 and the CRC.
std::vector<uint8_t> Request(uint8_t command,
                             const std::vector<std::vector<uint8_t>>& strings = {});

// The state of the bytes received so far as a reply with fixedLength bytes
// of fixed fields after the STX.
enum class TReplyState
{
    Incomplete, // a prefix of a possible reply: read on
    Complete,   // a whole reply with a valid CRC
    StatusOnly, // a single error status byte
    BadCrc,     // a whole reply whose CRC does not match
    Garbage,    // the first byte is no status, or the second no STX
    BadLength,  // a reserved string length (251-255)
    TooLong,    // more than MaxReplyLength bytes before the end
    ExtraBytes  // bytes after a whole reply (CRC valid)
};

struct TReply
{
    uint8_t Status = 0;
    std::vector<uint8_t> Fixed;
    std::vector<std::vector<uint8_t>> Strings;
    std::size_t Length = 0; // bytes the reply took
};

// Looks at the received bytes. With state Complete (or ExtraBytes) reply
// holds the parsed reply; with StatusOnly its Status.
TReplyState CheckReply(std::span<const uint8_t> bytes, std::size_t fixedLength, TReply* reply);

// The fixed fields of the interrogate reply.
inline constexpr std::size_t InterrogateFixedLength = 18;
struct TInterrogation
{
    uint8_t Protocol = 0;
    uint8_t SystemStatus = 0;
    std::array<uint8_t, 8> DeviceId{};
    std::array<uint8_t, 8> SwVersion{};
};
std::optional<TInterrogation> ParseInterrogation(const TReply& reply);

// The get-data reply: the device ID as fixed field, one counted string per
// record (symbology, data, and without stampsOff a 4-byte time stamp).
inline constexpr std::size_t DataFixedLength = 8;
enum class TRecordsError
{
    None,
    RecordTooShort, // below 5 bytes with time stamp, below 1 without
};
// The records as packets of the read-out's layout: L, code ID, data, time
// stamp, L counting the bytes after itself. A record without time stamp gets
// four zero bytes (month 0: the read-out warns and dates it today). Nothing
// is kept when one record is bad.
TRecordsError ParseRecords(const TReply& reply, bool withTimeStamps,
                           std::vector<std::vector<uint8_t>>& packets);

// The set-time / get-time reply: one string of six clock bytes. Nothing when
// the shape differs.
std::optional<std::array<uint8_t, 6>> ParseClock(const TReply& reply);

// A get-parameter reply: strings of (parameter, value); the value of param.
std::optional<uint8_t> ParseParameter(const TReply& reply, uint8_t param);

// The symbology's name for a code ID; "Unknown" for IDs not in the table.
const char* CodeTypeName(int codeId, bool* known = nullptr);

// "01 02 00 9F DE".
std::string Hex(std::span<const uint8_t> bytes);

} // namespace Csp2Wire
