#pragma once

#include "booking/ScannerStamp.h"
#include "persist/DateTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The byte forms the scanners deliver and take, decoded and built without
// the library, so that every bound on a buffer is checked in one place.

// The size of the buffers the read-out hands to the library.
inline constexpr int DeviceIdBufferSize = 9;
inline constexpr int PacketBufferSize = 258;
inline constexpr int CodeTypeBufferSize = 41;
// The most a scan record holds of a barcode as zero-terminated text (a
// 41-byte buffer). A longer barcode, or one with a zero byte, is kept as
// received and marked as not whole.
inline constexpr std::size_t MaxBarcodeBytes = 40;

// The device ID text: bytes 0 to 7 as upper-case hex pairs, zero bytes left
// out while the text is still empty, then leading '0' characters removed.
// 00 00 00 01 2A 0B 00 FF gives "12A0B00FF", eight zero bytes "". Fewer than
// eight bytes are taken as given; bytes beyond the eighth are ignored.
std::string DeviceIdText(std::span<const uint8_t> id);

// A scanner time stamp (booking/ScannerStamp.h) out of its four bytes, b0
// most significant.
uint32_t RawTimeStamp(std::span<const uint8_t, 4> bytes);
TScannerTimeStamp DecodeTimeStamp(std::span<const uint8_t, 4> bytes);
// The date and time of a stamp, to the second. False when the fields are no
// trustworthy date and time (CheckScannerStamp not Ok).
bool TryTimeStampToDateTime(const TScannerTimeStamp& stamp, TDateTime& result);

// One stored barcode as the library delivers it: byte 0 is L, byte 1 the
// code ID, bytes 2 to L-4 the barcode, bytes L-3 to L the time stamp.
struct TScannerPacket
{
    int Length = 0; // L
    int CodeId = 0;
    std::string Barcode; // single-byte text, every byte of 2..L-4 as received
    // False when the barcode holds a zero byte or more than MaxBarcodeBytes.
    bool Whole = true;
    std::array<uint8_t, 4> TimeStamp{};
};
enum class TPacketStatus
{
    Ok,
    TooShort, // L below 5: no room for the time stamp after the code ID
    TooLong,  // byte L lies outside the buffer
    Empty     // no byte at all
};
// Cuts a packet out of a buffer. Reads no byte beyond the buffer and puts no
// byte outside 2..L-4 into the barcode; the barcode is taken whole.
TPacketStatus DecodePacket(std::span<const uint8_t> buffer, TScannerPacket& packet);

// The clock bytes for setting a scanner to the given local time: second,
// minute, hour, day, month, then year - 2000 for years after 2000, else the
// low byte of the year.
std::array<uint8_t, 6> ClockBytes(TDateTime now);

// A zero-terminated single-byte text out of a buffer that need not hold a
// zero byte: at most the whole buffer is taken.
std::string BufferText(std::span<const uint8_t> buffer);
