/*
 * Decodes the byte forms a scanner delivers and builds the ones it takes. The device ID becomes
 * hex text, a four-byte stamp becomes a big-endian number and then a decoded stamp, and a packet
 * buffer is cut into a TScannerPacket after its length byte is checked against the buffer. The
 * current time is packed into six clock bytes, and text is taken up to its zero terminator.
 */
#include "scanner/ScannerData.h"

#include <algorithm>

std::string DeviceIdText(std::span<const uint8_t> id)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    // At most the first eight bytes are used, whatever the span holds.
    for (std::size_t i = 0; i < id.size() && i < 8; ++i) {
        uint8_t b = id[i];
        // Skipping zero bytes only while the text is empty drops leading "00" pairs. The find
        // below then removes a leading '0' nibble, so 00 01 becomes "1", not "01".
        if (b == 0 && text.empty())
            continue;
        text += Hex[b >> 4];
        text += Hex[b & 15];
    }
    std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

uint32_t RawTimeStamp(std::span<const uint8_t, 4> b)
{
    // Big-endian: bytes 12 34 56 78 give 0x12345678.
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

TScannerTimeStamp DecodeTimeStamp(std::span<const uint8_t, 4> b)
{
    return DecodeScannerStamp(RawTimeStamp(b));
}

bool TryTimeStampToDateTime(const TScannerTimeStamp& stamp, TDateTime& result)
{
    return TryScannerStampToDateTime(stamp, result);
}

TPacketStatus DecodePacket(std::span<const uint8_t> buffer, TScannerPacket& packet)
{
    packet = TScannerPacket();
    if (buffer.empty())
        return TPacketStatus::Empty;
    const std::size_t length = buffer[0];
    packet.Length = static_cast<int>(length);
    // With L = 5 the barcode is empty: byte 1 is the code ID and bytes 2 to 5 are the stamp.
    if (length < 5)
        return TPacketStatus::TooShort;
    // Byte L is the stamp's last byte, so L must be a valid index. For L = 7 the buffer needs at
    // least 8 bytes.
    if (length >= buffer.size())
        return TPacketStatus::TooLong;
    packet.CodeId = buffer[1];
    // L - 5 bytes from index 2 are bytes 2 to L-4. For L = 7 that is bytes 2 and 3.
    std::span<const uint8_t> code = buffer.subspan(2, length - 5);
    packet.Barcode.assign(code.begin(), code.end());
    packet.Whole = code.size() <= MaxBarcodeBytes &&
                   std::find(code.begin(), code.end(), uint8_t{0}) == code.end();
    // The four stamp bytes are L-3 to L. The check above keeps byte L inside the buffer.
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(length - 3), 4,
                packet.TimeStamp.begin());
    return TPacketStatus::Ok;
}

std::array<uint8_t, 6> ClockBytes(TDateTime now)
{
    TDateTimeParts p = DecodeDateTime(now);
    // For example, 2025 gives 25.
    int year = p.Year > 2000 ? p.Year - 2000 : p.Year & 0xFF;
    return {static_cast<uint8_t>(p.Second), static_cast<uint8_t>(p.Minute),
            static_cast<uint8_t>(p.Hour),   static_cast<uint8_t>(p.Day),
            static_cast<uint8_t>(p.Month),  static_cast<uint8_t>(year)};
}

std::string BufferText(std::span<const uint8_t> buffer)
{
    auto end = std::find(buffer.begin(), buffer.end(), uint8_t{0});
    return std::string(buffer.begin(), end);
}
