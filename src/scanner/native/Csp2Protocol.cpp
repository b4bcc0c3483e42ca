/*
 * Builds request frames and checks and splits reply frames of the scanner's serial protocol, plus
 * decoders for the replies' contents. A request is the command, Stx, length-prefixed strings, a
 * zero terminator and a CRC sent high byte first. A reply is a status byte (Ack), Stx, a fixed
 * part whose length the caller knows, then strings of the same form. CheckReply answers Incomplete
 * for any prefix of a valid frame, so it can be called again as bytes arrive, and fills a TReply
 * only once the CRC matches; the Parse functions then read that TReply.
 */
#include "Csp2Protocol.h"

#include <algorithm>

namespace Csp2Wire {

uint16_t Crc16(std::span<const uint8_t> bytes)
{
    // Starts from all ones, takes each byte low bit first and inverts the result at the end.
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>(~crc);
}

std::vector<uint8_t> Request(uint8_t command, const std::vector<std::vector<uint8_t>>& strings)
{
    std::vector<uint8_t> frame{command, Stx};
    for (const std::vector<uint8_t>& s : strings) {
        // A string longer than its length byte may say is cut to MaxStringLength.
        const std::size_t n = std::min(s.size(), MaxStringLength);
        if (n == 0)
            continue; // an empty string would end the sequence
        frame.push_back(static_cast<uint8_t>(n));
        frame.insert(frame.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    frame.push_back(0);
    // The CRC covers everything from the command through the zero terminator. For command C and
    // the single string "AB" the frame is C, Stx, 2, 'A', 'B', 0, then the CRC's high and low
    // byte.
    const uint16_t crc = Crc16(frame);
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

namespace {

bool IsErrorStatus(uint8_t b)
{
    return b == StatusUnsupported || b == StatusCommandCrc || b == StatusCharacterError ||
           b == StatusGeneralError;
}

} // namespace

TReplyState CheckReply(std::span<const uint8_t> bytes, std::size_t fixedLength, TReply* reply)
{
    if (bytes.empty())
        return TReplyState::Incomplete;
    if (bytes[0] != Ack) {
        if (IsErrorStatus(bytes[0]))
            return bytes.size() == 1 ? TReplyState::StatusOnly : TReplyState::Garbage;
        return TReplyState::Garbage;
    }
    if (bytes.size() < 2)
        return TReplyState::Incomplete;
    if (bytes[1] != Stx)
        return TReplyState::Garbage;
    // Walk the strings without storing them: most calls see a prefix.
    std::size_t pos = 2 + fixedLength;
    for (;;) {
        // Checked before reading the next length byte, so a sender that never ends its strings
        // stops at TooLong instead of Incomplete forever.
        if (pos > MaxReplyLength)
            return TReplyState::TooLong;
        if (pos >= bytes.size())
            return TReplyState::Incomplete;
        const std::size_t n = bytes[pos];
        if (n == 0)
            break;
        if (n > MaxStringLength)
            return TReplyState::BadLength;
        pos += 1 + n;
    }
    // With fixedLength 0 and one two-byte string: pos goes 2, then 5, where the zero ends the
    // walk; total is 8.
    const std::size_t total = pos + 3; // terminator and CRC
    if (total > MaxReplyLength)
        return TReplyState::TooLong;
    if (bytes.size() < total)
        return TReplyState::Incomplete;
    // Over the bytes from the status through the terminator, the same span Request covers.
    const uint16_t crc = Crc16(bytes.first(pos + 1));
    if (bytes[pos + 1] != (crc >> 8) || bytes[pos + 2] != (crc & 0xFF))
        return TReplyState::BadCrc;
    if (reply != nullptr) {
        *reply = TReply();
        reply->Status = bytes[0];
        reply->Fixed.assign(bytes.begin() + 2,
                            bytes.begin() + 2 + static_cast<std::ptrdiff_t>(fixedLength));
        // Every position here was checked by the walk above, so the lengths stay inside bytes.
        for (std::size_t at = 2 + fixedLength; bytes[at] != 0; at += 1 + bytes[at])
            reply->Strings.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                        bytes.begin() +
                                            static_cast<std::ptrdiff_t>(at + 1 + bytes[at]));
        reply->Length = total;
    }
    // ExtraBytes means a whole frame followed by more; reply->Length tells where the frame ends.
    return bytes.size() == total ? TReplyState::Complete : TReplyState::ExtraBytes;
}

std::optional<TInterrogation> ParseInterrogation(const TReply& reply)
{
    // The fixed part is exactly the protocol, the status, eight ID bytes and eight version bytes,
    // in that order.
    if (reply.Fixed.size() != InterrogateFixedLength)
        return std::nullopt;
    TInterrogation result;
    result.Protocol = reply.Fixed[0];
    result.SystemStatus = reply.Fixed[1];
    std::copy_n(reply.Fixed.begin() + 2, 8, result.DeviceId.begin());
    std::copy_n(reply.Fixed.begin() + 10, 8, result.SwVersion.begin());
    return result;
}

TRecordsError ParseRecords(const TReply& reply, bool withTimeStamps,
                           std::vector<std::vector<uint8_t>>& packets)
{
    // Cleared at once and filled only at the end, so on an error packets stays empty, never half
    // filled.
    packets.clear();
    std::vector<std::vector<uint8_t>> result;
    result.reserve(reply.Strings.size());
    for (const std::vector<uint8_t>& record : reply.Strings) {
        // A record with time stamps needs at least 5 bytes; a shorter one fails the whole reply.
        if (record.size() < (withTimeStamps ? 5u : 1u))
            return TRecordsError::RecordTooShort;
        std::vector<uint8_t> packet;
        packet.reserve(record.size() + 5);
        // Without time stamps four zero bytes are appended, and the length counts them: a 10-byte
        // record gives length 14 in a 15-byte packet.
        const std::size_t length = record.size() + (withTimeStamps ? 0 : 4);
        packet.push_back(static_cast<uint8_t>(length)); // at most 254
        packet.insert(packet.end(), record.begin(), record.end());
        if (!withTimeStamps)
            packet.insert(packet.end(), 4, uint8_t{0});
        result.push_back(std::move(packet));
    }
    packets = std::move(result);
    return TRecordsError::None;
}

std::optional<std::array<uint8_t, 6>> ParseClock(const TReply& reply)
{
    // Only a reply with no fixed part and exactly one six-byte string is a clock.
    if (!reply.Fixed.empty() || reply.Strings.size() != 1 || reply.Strings[0].size() != 6)
        return std::nullopt;
    std::array<uint8_t, 6> clock{};
    std::copy_n(reply.Strings[0].begin(), 6, clock.begin());
    return clock;
}

std::optional<uint8_t> ParseParameter(const TReply& reply, uint8_t param)
{
    // The first two-byte string starting with param answers; its second byte is the value.
    for (const std::vector<uint8_t>& s : reply.Strings)
        if (s.size() == 2 && s[0] == param)
            return s[1];
    return std::nullopt;
}

const char* CodeTypeName(int codeId, bool* known)
{
    struct TEntry
    {
        int Id;
        const char* Name;
    };
    static constexpr TEntry Names[] = {
        {0x01, "Code 39"},
        {0x02, "Codabar"},
        {0x03, "Code 128"},
        {0x04, "D25"},
        {0x05, "IATA"},
        {0x06, "ITF"},
        {0x07, "Code 93"},
        {0x08, "UPC-A"},
        {0x09, "UPC-E"},
        {0x0A, "EAN-8"},
        {0x0B, "EAN-13"},
        {0x0C, "Code 11"},
        {0x0E, "MSI"},
        {0x0F, "EAN-128"},
        {0x10, "UPC-E1"},
        {0x11, "PDF-417"},
        {0x13, "Code 39 Full ASCII"},
        {0x15, "Trioptic Code 39"},
        {0x16, "Bookland"},
        {0x17, "Coupon"},
        {0x19, "ISBT-128"},
        {0x1B, "Data Matrix"},
        {0x1C, "QR Code"},
        {0x1D, "Composite"},
        {0x1E, "Postnet (US)"},
        {0x20, "Code 32"},
        {0x21, "ISBT-128 concatenated"},
        {0x22, "Postal (Japan)"},
        {0x23, "Postal (Australia)"},
        {0x24, "Signature"},
        {0x26, "Postbar (Canada)"},
        {0x27, "Postal (UK)"},
        {0x28, "Macro PDF"},
        {0x30, "RSS-14"},
        {0x31, "RSS Limited"},
        {0x32, "RSS Expanded"},
        {0x48, "UPC-A +2"},
        {0x49, "UPC-E +2"},
        {0x4A, "EAN-8 +2"},
        {0x4B, "EAN-13 +2"},
        {0x50, "UPC-E1 +2"},
        {0x88, "UPC-A +5"},
        {0x89, "UPC-E +5"},
        {0x8A, "EAN-8 +5"},
        {0x8B, "EAN-13 +5"},
        {0x90, "UPC-E1 +5"},
    };
    // A linear search of the table; known may be null, and an absent id answers "Unknown".
    for (const TEntry& e : Names)
        if (e.Id == codeId) {
            if (known != nullptr)
                *known = true;
            return e.Name;
        }
    if (known != nullptr)
        *known = false;
    return "Unknown";
}

std::string Hex(std::span<const uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    // Two digits per byte, separated by spaces: {0x0A, 0xFF} gives "0A FF".
    std::string text;
    text.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

} // namespace Csp2Wire
