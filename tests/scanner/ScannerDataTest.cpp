/*
 * Checks the scanner data helpers with fixed case tables and with seeded random property runs. The
 * helpers cover device ID text, 4-byte time stamp decoding and checking, cutting received packets
 * into code ID, barcode and stamp, clock bytes, error text, port numbers in friendly names and the
 * command-line flag. Each random test uses a fixed mt19937 seed, so a failing round repeats on
 * every run. Expected values are built with the support helpers HexBytes and ToHex, or with the
 * simulator's own packing, rather than with the code under test.
 */
#include "scanner/ScannerData.h"
#include "SimFolder.h"
#include "TestSupport.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerReadout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Turns space-separated hex text such as "0C 31 29 0E" into bytes, so the cases can be written as
// readable hex.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::string raw = HexBytes(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

TEST(DeviceIdText, FormsTheTextFromTheFirstEightBytes)
{
    struct TCase
    {
        const char* Bytes;
        const char* Text;
    };
    // Leading zero bytes go first, then the single leading '0' of the first remaining byte. Zeros
    // inside the ID stay, so "00 00 00 01 2A 0B 00 FF" keeps its inner "00" and gives "12A0B00FF".
    // All-zero bytes give an empty text.
    const TCase cases[] = {
        {"00 00 00 01 2A 0B 00 FF", "12A0B00FF"},
        {"00 00 00 00 00 00 00 00", ""},
        {"10 00 00 00 00 00 00 00", "1000000000000000"},
        {"00 00 00 00 00 00 00 0A", "A"},
        {"0F 00 00 00 00 00 00 01", "F00000000000001"},
        {"AB CD EF 01 23 45 67 89", "ABCDEF0123456789"},
        // The ninth byte of the buffer is not part of the ID.
        {"00 00 00 00 00 00 00 00 7F", ""},
        {"00 00 00 00 00 00 00 01 7F", "1"},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> id = Bytes(c.Bytes);
        EXPECT_EQ(DeviceIdText(id), c.Text) << c.Bytes;
    }
}

// Leaving out zero bytes and then '0' characters at the front is the same as
// removing every leading '0' of the full hex text, whatever the bytes.
TEST(DeviceIdText, RandomIdsGiveTheHexTextWithoutLeadingZeros)
{
    std::mt19937 random(4711);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 11, so IDs both shorter and longer than eight bytes are covered.
        std::vector<uint8_t> id(random() % 12);
        // About a quarter of the bytes are zero and many others are below 16, which produces runs
        // of leading zero bytes and bytes whose hex starts with '0'.
        for (uint8_t& b : id)
            b = random() % 4 == 0
                    ? 0
                    : static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        // Only up to the first eight bytes enter the expected text, and the spaces ToHex puts
        // between bytes are removed.
        std::string full =
            ToHex(std::string(id.begin(), id.begin() + std::min<size_t>(id.size(), 8)));
        full.erase(std::remove(full.begin(), full.end(), ' '), full.end());
        // For an all-zero text find_first_not_of gives npos; clamping it to the size makes substr
        // return an empty string instead of throwing.
        std::string expected = full.substr(std::min(full.size(), full.find_first_not_of('0')));
        ASSERT_EQ(DeviceIdText(id), expected) << ToHex(std::string(id.begin(), id.end()));
    }
}

TEST(TimeStamp, DecodesTheBitFields)
{
    struct TCase
    {
        const char* Bytes;
        TScannerTimeStamp Stamp;
    };
    // All-ones bytes give the top value of every field (63 years after 2000, 15, 31, 31, 63, 63),
    // which shows field widths of 6, 4, 5, 5, 6 and 6 bits, 32 in all. All-zero bytes give month
    // and day 0, so decoding does not validate the fields.
    const TCase cases[] = {
        {"0C 31 29 0E", {2014, 4, 10, 2, 3, 3}},
        {"00 00 00 00", {2000, 0, 0, 0, 0, 0}},
        {"FF FF FF FF", {2063, 15, 31, 31, 63, 63}},
        {"EE DB F3 18", {2024, 12, 28, 23, 45, 59}},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> b = Bytes(c.Bytes);
        TScannerTimeStamp t = DecodeTimeStamp(std::span<const uint8_t, 4>(b.data(), 4));
        EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}),
                  (std::vector<int>{c.Stamp.Year, c.Stamp.Month, c.Stamp.Day, c.Stamp.Hour,
                                    c.Stamp.Minute, c.Stamp.Second}))
            << c.Bytes;
    }
}

// The simulator packs stamps with its own code; every field survives the
// trip through the bytes.
TEST(TimeStamp, RoundTripsEveryFieldThroughTheSimulatorsPacking)
{
    std::mt19937 random(42);
    for (int round = 0; round < 20000; ++round) {
        // Each field spans its full bit range, including months, days and seconds that no calendar
        // allows, so the round trip does not depend on validity.
        TScannerTimeStamp in{
            2000 + static_cast<int>(random() % 64), static_cast<int>(random() % 16),
            static_cast<int>(random() % 32),        static_cast<int>(random() % 32),
            static_cast<int>(random() % 64),        static_cast<int>(random() % 64)};
        std::string bytes =
            ScanSim::TimeStampBytes(in.Year, in.Month, in.Day, in.Hour, in.Minute, in.Second);
        // The packer must give exactly four bytes before a fixed-size span of four is built over
        // them.
        ASSERT_EQ(bytes.size(), 4u);
        TScannerTimeStamp out = DecodeTimeStamp(
            std::span<const uint8_t, 4>(reinterpret_cast<const uint8_t*>(bytes.data()), 4));
        ASSERT_EQ(
            (std::vector<int>{out.Year, out.Month, out.Day, out.Hour, out.Minute, out.Second}),
            (std::vector<int>{in.Year, in.Month, in.Day, in.Hour, in.Minute, in.Second}));
    }
}

TEST(TimeStamp, ConvertsOnlyValidDatesAndTimes)
{
    struct TCase
    {
        TScannerTimeStamp Stamp;
        bool Valid;
    };
    // The cases cover month 0 and 13, day 0, April 31, February 29 in 2015 (not a leap year)
    // against 2016 (a leap year), and hour 24, minute 60 and second 60 as the first value out of
    // range.
    const TCase cases[] = {
        {{2014, 4, 10, 2, 3, 3}, true},     {{2014, 0, 10, 2, 3, 3}, false},
        {{2014, 13, 10, 2, 3, 3}, false},   {{2014, 4, 0, 2, 3, 3}, false},
        {{2014, 4, 31, 2, 3, 3}, false},    {{2015, 2, 29, 0, 0, 0}, false},
        {{2016, 2, 29, 0, 0, 0}, true},     {{2014, 4, 10, 24, 0, 0}, false},
        {{2014, 4, 10, 23, 60, 0}, false},  {{2014, 4, 10, 23, 59, 60}, false},
        {{2063, 12, 31, 23, 59, 59}, true},
    };
    for (const TCase& c : cases) {
        TDateTime value = -1;
        bool valid = TryTimeStampToDateTime(c.Stamp, value);
        EXPECT_EQ(valid, c.Valid) << c.Stamp.Year << "-" << c.Stamp.Month << "-" << c.Stamp.Day
                                  << " " << c.Stamp.Hour << ":" << c.Stamp.Minute << ":"
                                  << c.Stamp.Second;
        // The converted value is compared only when both the result and the case say valid.
        if (valid && c.Valid) {
            EXPECT_EQ(value, EncodeDateTime(c.Stamp.Year, c.Stamp.Month, c.Stamp.Day, c.Stamp.Hour,
                                            c.Stamp.Minute, c.Stamp.Second));
        }
    }
}

// A stamp is a scan time only when the scanner's clock can be trusted: the
// seconds 60 to 63 (63: the scanner's own "suspect" mark) and every
// impossible date are kept raw and never dated.
TEST(TimeStamp, DoubtfulAndImpossibleStampsAreNoScanTime)
{
    struct TCase
    {
        TScannerTimeStamp Stamp;
        TStampCheck Check;
    };
    // Seconds 60 to 63 are Doubtful, and years outside 2000 to 2099 are Impossible. The last case
    // pairs day 0 with second 63 and shows that Impossible wins over Doubtful.
    const TCase cases[] = {
        {{2025, 6, 15, 7, 58, 59}, TStampCheck::Ok},
        {{2025, 6, 15, 7, 58, 60}, TStampCheck::Doubtful},
        {{2025, 6, 15, 7, 58, 61}, TStampCheck::Doubtful},
        {{2025, 6, 15, 7, 58, 62}, TStampCheck::Doubtful},
        {{2025, 6, 15, 7, 58, 63}, TStampCheck::Doubtful},
        {{2025, 6, 0, 7, 58, 12}, TStampCheck::Impossible},
        {{2025, 13, 15, 7, 58, 12}, TStampCheck::Impossible},
        {{2025, 0, 15, 7, 58, 12}, TStampCheck::Impossible},
        {{2025, 2, 30, 7, 58, 12}, TStampCheck::Impossible},
        {{1999, 6, 15, 7, 58, 12}, TStampCheck::Impossible},
        {{2100, 6, 15, 7, 58, 12}, TStampCheck::Impossible},
        {{2099, 12, 31, 23, 59, 59}, TStampCheck::Ok},
        {{2000, 1, 1, 0, 0, 0}, TStampCheck::Ok},
        {{2025, 6, 15, 24, 0, 0}, TStampCheck::Impossible},
        {{2025, 6, 15, 7, 60, 0}, TStampCheck::Impossible},
        {{2025, 6, 0, 7, 58, 63}, TStampCheck::Impossible},
    };
    for (const TCase& c : cases) {
        const std::string name =
            std::to_string(c.Stamp.Year) + "-" + std::to_string(c.Stamp.Month) + "-" +
            std::to_string(c.Stamp.Day) + " " + std::to_string(c.Stamp.Hour) + ":" +
            std::to_string(c.Stamp.Minute) + ":" + std::to_string(c.Stamp.Second);
        EXPECT_EQ(CheckScannerStamp(c.Stamp), c.Check) << name;
        // The -1 preset shows that the output is left untouched whenever the check is not Ok.
        TDateTime value = -1;
        EXPECT_EQ(TryTimeStampToDateTime(c.Stamp, value), c.Check == TStampCheck::Ok) << name;
        if (c.Check != TStampCheck::Ok) {
            EXPECT_EQ(value, -1) << name << ": no time is made up";
        }
    }
}

TEST(DecodePacket, CutsBarcodeCodeIdAndStampOutOfThePacket)
{
    struct TCase
    {
        const char* Name;
        std::string Packet;
        TPacketStatus Status;
        int CodeId;
        std::string Barcode;
        const char* Stamp;
        bool Whole = true;
    };
    const std::string stamp = HexBytes("0C 31 29 0E");
    const std::string forty(40, 'x');
    // The layout is a length byte L, the code ID, the barcode bytes 2 to L-4 and the stamp in
    // bytes L-3 to L. For example, 08, 05, "ABC" and four stamp bytes make nine bytes, where L is
    // the last index and the barcode is 8-5=3 bytes. L below 5 is TooShort, an L past the buffer
    // is TooLong, and no bytes is Empty. Barcodes over 40 bytes or with a zero byte stay whole but
    // clear Whole, and Latin-1 bytes are not recoded.
    const TCase cases[] = {
        {"plain", ScanSim::MakePacket(5, "P1234/14", stamp), TPacketStatus::Ok, 5, "P1234/14",
         "0C 31 29 0E"},
        {"empty barcode", ScanSim::MakePacket(2, "", stamp), TPacketStatus::Ok, 2, "",
         "0C 31 29 0E"},
        {"40 bytes kept", ScanSim::MakePacket(5, forty, stamp), TPacketStatus::Ok, 5, forty,
         "0C 31 29 0E"},
        {"42 bytes kept whole, marked", ScanSim::MakePacket(5, forty + "yz", stamp),
         TPacketStatus::Ok, 5, forty + "yz", "0C 31 29 0E", false},
        {"a zero byte kept, marked", ScanSim::MakePacket(5, std::string("AB\0CD", 5), stamp),
         TPacketStatus::Ok, 5, std::string("AB\0CD", 5), "0C 31 29 0E", false},
        {"Latin-1 bytes stay single bytes", ScanSim::MakePacket(5, "M\xC4\xD6", stamp),
         TPacketStatus::Ok, 5, "M\xC4\xD6", "0C 31 29 0E"},
        {"L 4 is too short", HexBytes("04 05 0C 31 29"), TPacketStatus::TooShort, 0, "", nullptr},
        {"L 0", HexBytes("00 05 41 42"), TPacketStatus::TooShort, 0, "", nullptr},
        {"L beyond the buffer", HexBytes("09 05 41 42 0C 31 29 0E"), TPacketStatus::TooLong, 0, "",
         nullptr},
        {"L is the last byte's index", HexBytes("08") + HexBytes("05 41 42 43") + stamp,
         TPacketStatus::Ok, 5, "ABC", "0C 31 29 0E"},
        {"no byte", "", TPacketStatus::Empty, 0, "", nullptr},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> buffer(c.Packet.begin(), c.Packet.end());
        TScannerPacket packet;
        EXPECT_EQ(DecodePacket(buffer, packet), c.Status) << c.Name;
        // After a rejection the packet fields are not checked.
        if (c.Status != TPacketStatus::Ok)
            continue;
        EXPECT_EQ(packet.CodeId, c.CodeId) << c.Name;
        EXPECT_EQ(packet.Barcode, c.Barcode) << c.Name;
        EXPECT_EQ(packet.Whole, c.Whole) << c.Name;
        EXPECT_EQ(ToHex(std::string(packet.TimeStamp.begin(), packet.TimeStamp.end())), c.Stamp)
            << c.Name;
    }
}

// Random buffers of random sizes with random length bytes: the decoder reads
// nothing outside the buffer (ASan checks the exact-size heap buffers) and
// nothing outside bytes 2 to L-4 enters the barcode.
TEST(DecodePacket, RandomLengthsNeverLeaveTheBufferOrTheBarcodeBytes)
{
    std::mt19937 random(1234);
    int decoded = 0;
    for (int round = 0; round < 50000; ++round) {
        // Sizes of 0 to 299 against a random L byte of 0 to 255 give lengths below 5, inside the
        // buffer and past it.
        const std::size_t size = random() % 300;
        // The buffer is exactly size bytes with nothing after it, so any read past the end is out
        // of bounds.
        auto buffer = std::make_unique<uint8_t[]>(size);
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = random() % 5 == 0 ? 0 : static_cast<uint8_t>(random());
        std::span<const uint8_t> bytes(buffer.get(), size);
        TScannerPacket packet;
        TPacketStatus status = DecodePacket(bytes, packet);
        if (size == 0) {
            ASSERT_EQ(status, TPacketStatus::Empty);
            continue;
        }
        const std::size_t length = buffer[0];
        // Ok exactly when 5 <= L < size. L=size would put the last stamp byte one past the end.
        ASSERT_EQ(status == TPacketStatus::Ok, length >= 5 && length < size)
            << "L " << length << " size " << size;
        if (status != TPacketStatus::Ok)
            continue;
        ++decoded;
        // Exactly the bytes 2 to L-4, whole; marked when a record cannot
        // hold them as text.
        const std::size_t barcodeBytes = length - 5;
        ASSERT_EQ(packet.Barcode, std::string(buffer.get() + 2, buffer.get() + 2 + barcodeBytes));
        ASSERT_EQ(packet.Whole, barcodeBytes <= MaxBarcodeBytes &&
                                    packet.Barcode.find('\0') == std::string::npos);
        // The stamp starts at index L-3, right after the barcode.
        ASSERT_TRUE(std::equal(packet.TimeStamp.begin(), packet.TimeStamp.end(),
                               buffer.get() + length - 3));
    }
    EXPECT_GT(decoded, 1000); // the property was exercised, not only the rejections
}

TEST(ClockBytes, AreSecondMinuteHourDayMonthYear)
{
    struct TCase
    {
        TDateTime Now;
        const char* Bytes;
    };
    // The bytes are second, minute, hour, day, month and year. 2014 gives 0E, and the 999 ms case
    // shows that milliseconds are dropped, not rounded up to a new second. Year 2000 is 0x7D0, so
    // its low byte D0 is sent, while 2001 gives 01.
    const TCase cases[] = {
        {EncodeDateTime(2014, 4, 10, 2, 3, 3), "03 03 02 0A 04 0E"},
        {EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), "3B 3B 17 1F 0C 18"},
        {EncodeDateTime(2001, 1, 1, 0, 0, 0), "00 00 00 01 01 01"},
        // Years up to 2000 give the year's low byte.
        {EncodeDateTime(2000, 6, 15, 12, 30, 45), "2D 1E 0C 0F 06 D0"},
        {EncodeDateTime(1999, 6, 15, 12, 30, 45), "2D 1E 0C 0F 06 CF"},
    };
    for (const TCase& c : cases) {
        std::array<uint8_t, 6> bytes = ClockBytes(c.Now);
        EXPECT_EQ(ToHex(std::string(bytes.begin(), bytes.end())), c.Bytes);
    }
}

TEST(Csp2ErrorText, NamesTheKnownCodesAndNumbersTheOthers)
{
    struct TCase
    {
        int Code;
        const char* Text;
    };
    // Known codes get fixed German texts. Any other code, including gaps such as -5, -6 and 1,
    // gives "unbekannter Fehler" with the number in parentheses.
    const TCase cases[] = {
        {0, "Kein Fehler"},
        {-1, "Kommunikationsfehler"},
        {-2, "ungültiger Parameter"},
        {-3, "Setup Fehler"},
        {-4, "ungültige Kommandonummer"},
        {-7, "CRC Fehler"},
        {-8, "Empfangszeichen Fehler"},
        {-9, "allgemeiner Fehler"},
        {2, "Datei nicht gefunden"},
        {5, "Zugriff verweigert"},
        {-5, "unbekannter Fehler (-5)"},
        {-6, "unbekannter Fehler (-6)"},
        {1, "unbekannter Fehler (1)"},
        {123456, "unbekannter Fehler (123456)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Csp2ErrorText(c.Code), c.Text) << c.Code;
}

TEST(PortNumberOf, ReadsTheDigitsBeforeTheLastCharacter)
{
    struct TCase
    {
        const char* Name;
        const char* Prefix;
        std::optional<int> Port;
    };
    // The number is read from the digits between the prefix and the dropped last character. Digits
    // that are absent or mixed with letters, or a value too large for an int, give no port. A name
    // cut right after the prefix also gives none.
    const TCase cases[] = {
        {"Opticon USB Code Reader (COM12)", FriendlyNamePrefixes[0], 12},
        {"Barcode Scanner (COM3)", FriendlyNamePrefixes[1], 3},
        {"Opticon USB Code Reader(1D) (COM7)", FriendlyNamePrefixes[2], 7},
        // Only the last character is dropped, whatever it is.
        {"Barcode Scanner (COM45", FriendlyNamePrefixes[1], 4},
        {"Barcode Scanner (COMx)", FriendlyNamePrefixes[1], std::nullopt},
        {"Barcode Scanner (COM)", FriendlyNamePrefixes[1], std::nullopt},
        {"Barcode Scanner (COM", FriendlyNamePrefixes[1], std::nullopt},
        {"Barcode Scanner (COM1a)", FriendlyNamePrefixes[1], std::nullopt},
        {"Barcode Scanner (COM99999999999)", FriendlyNamePrefixes[1], std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PortNumberOf(c.Name, c.Prefix), c.Port) << c.Name;
}

TEST(ConfirmWithCancel, IsSetBySlashDAfterTheProgramPath)
{
    struct TCase
    {
        std::vector<std::string> CommandLine;
        bool Expected;
    };
    // Only arguments after the first entry, which is the program path, count. An argument counts
    // when it is exactly "/d" in either case. A dash form, a doubled letter or a leading space
    // does not match, and an empty command line gives false.
    const TCase cases[] = {
        {{"quarnel"}, false},
        {{"quarnel", "/d"}, true},
        {{"quarnel", "/D"}, true},
        {{"quarnel", "/S", "/d"}, true},
        {{"/d"}, false}, // the program's own path does not count
        {{"quarnel", "-d"}, false},
        {{"quarnel", "/dd"}, false},
        {{"quarnel", " /d"}, false},
        {{}, false},
    };
    for (const TCase& c : cases) {
        std::string joined;
        for (const auto& a : c.CommandLine)
            joined += "[" + a + "]";
        EXPECT_EQ(ConfirmWithCancel(c.CommandLine), c.Expected) << joined;
    }
}

} // namespace
