/*
 * Tests the scanner wire format in Csp2Wire: the CRC over frame bodies, the building of requests,
 * and the checking of a received reply for completeness and faults. It also covers taking a reply
 * apart into records, clock, parameters and interrogation fields. CheckReply comes first and fills
 * a TReply, and the Parse functions then read only that TReply. A reply is status byte 06, STX 02,
 * a fixed part of the length passed in, strings each led by a length byte, a zero length that ends
 * them, and the CRC with its high byte first. Frames are given as hex text, most of them captured
 * exchanges.
 */
#include "Csp2Protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Csp2Wire;
using TBytes = std::vector<uint8_t>;

TBytes FromHex(const std::string& hex)
{
    TBytes bytes;
    // Spaces and '|' only separate groups, and every other pair of characters is one hex byte. The
    // loop needs two characters left, so a lone last character is dropped; stoi throws on a pair
    // that is not hex.
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ' || hex[i] == '|') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

TEST(Csp2Protocol, CrcMatchesTheCatalogueAndCapturedFrames)
{
    const std::string check = "123456789";
    // 123456789 is the usual check input of CRC catalogues, so its expected value pins down the
    // CRC variant.
    EXPECT_EQ(Crc16(TBytes(check.begin(), check.end())), 0xB4C8);
    struct TCase
    {
        const char* Body;
        uint16_t Crc;
    };
    // Each body is a frame without its CRC, and the expected value is the two bytes that followed
    // it.
    const TCase cases[] = {
        {"01 02 00", 0x9FDE},                      // interrogate
        {"09 02 06 00 01 07 02 03 00 00", 0x3483}, // a captured set time
        {"06 02 06 21 13 15 07 0B 0C 00", 0x79BD}, // a captured get-time reply
        {"06 02 31 00 00 02 00 00 00 0E 1A 76 4E 42 52 49 4B 41 41 45 00", 0x6221},
        {"02 02 00", 0x9F2E},
        {"07 02 00", 0x9E3E},
        {"0A 02 00", 0x5DAF},
        {"06 02 00", 0x5E6F},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Crc16(FromHex(c.Body)), c.Crc) << c.Body;
    // A request is the command, 02, the payload as one length-prefixed string, a zero length and
    // the CRC. For set time that is 06 and six bytes, then 00 and A6 E9.
    EXPECT_EQ(Request(CmdInterrogate), FromHex("01 02 00 9F DE"));
    EXPECT_EQ(Request(CmdSetTime, {{0x00, 0x2D, 0x10, 0x0F, 0x06, 0x19}}),
              FromHex("09 02 06 00 2D 10 0F 06 19 00 A6 E9"));
}

TEST(Csp2Protocol, ParsesTheGetDataReplyOfTheSheet)
{
    const TBytes reply =
        FromHex("06 02 | 00 00 00 00 00 12 34 56 | 0A 03 41 31 30 30 31 33 A3 BD 99 | 12 0B 34 30 "
                "30 36 33 38 31 33 33 33 39 33 31 15 E8 3D 99 | 00 | 9D BE");
    TReply parsed;
    // The fixed part is the 8 bytes after 06 02. The strings follow it up to the 00 length, and
    // the CRC 9D BE comes last.
    ASSERT_EQ(CheckReply(reply, DataFixedLength, &parsed), TReplyState::Complete);
    EXPECT_EQ(parsed.Fixed, FromHex("00 00 00 00 00 12 34 56"));
    std::vector<TBytes> packets;
    // With true, each record ends in a four-byte time stamp. The length 0A therefore gives 10
    // bytes: code 03, the five bytes of A1001 and four stamp bytes.
    ASSERT_EQ(ParseRecords(parsed, true, packets), TRecordsError::None);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], FromHex("0A 03 41 31 30 30 31 33 A3 BD 99"));
    // Without time stamps the same bytes are longer barcodes with a zero stamp.
    ASSERT_EQ(ParseRecords(parsed, false, packets), TRecordsError::None);
    EXPECT_EQ(packets[0], FromHex("0E 03 41 31 30 30 31 33 A3 BD 99 00 00 00 00"));

    // Every proper prefix asks for more; nothing is parsed from it.
    for (std::size_t n = 0; n < reply.size(); ++n)
        EXPECT_EQ(CheckReply(std::span(reply).first(n), DataFixedLength, nullptr),
                  TReplyState::Incomplete)
            << n;
}

TEST(Csp2Protocol, RejectsUntrustedReplies)
{
    auto withCrc = [](TBytes body) {
        uint16_t crc = Crc16(body);
        body.push_back(static_cast<uint8_t>(crc >> 8));
        body.push_back(static_cast<uint8_t>(crc & 0xFF));
        return body;
    };
    const TBytes good = withCrc(FromHex("06 02 00 00 00 00 00 12 34 56 06 03 41 0C 31 29 0E 00"));
    TBytes badCrc = good;
    badCrc.back() ^= 1;
    // CheckReply treats 0xFB as a reserved string length and rejects it with BadLength.
    TBytes reservedLength = withCrc(FromHex("06 02 00 00 00 00 00 12 34 56 FB 00"));
    TBytes trailing = good;
    // One byte is added past the CRC of an otherwise good reply.
    trailing.push_back(0x42);
    // 300 strings of 250 bytes: the count runs past 64 KiB long before the end.
    TBytes huge = FromHex("06 02 00 00 00 00 00 12 34 56");
    for (int i = 0; i < 300; ++i) {
        huge.push_back(250);
        huge.insert(huge.end(), 250, 0x41);
    }
    struct TCase
    {
        const char* Name;
        TBytes Bytes;
        TReplyState State;
    };
    // A lone byte is StatusOnly. A status byte followed by anything other than STX, or any bytes
    // before the status, is Garbage. A length of 0x20 with only one byte after it is merely
    // Incomplete.
    const TCase cases[] = {
        {"good", good, TReplyState::Complete},
        {"bad CRC", badCrc, TReplyState::BadCrc},
        {"single status byte", {0x09}, TReplyState::StatusOnly},
        {"status byte then more", {0x07, 0x06}, TReplyState::Garbage},
        {"garbage before the status", FromHex("FF 06 02"), TReplyState::Garbage},
        {"no STX", FromHex("06 03 00"), TReplyState::Garbage},
        {"reserved string length", reservedLength, TReplyState::BadLength},
        {"bytes after the end", trailing, TReplyState::ExtraBytes},
        {"past 64 KiB", huge, TReplyState::TooLong},
        {"length past the reply", FromHex("06 02 00 00 00 00 00 12 34 56 20 03 41"),
         TReplyState::Incomplete},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckReply(c.Bytes, DataFixedLength, nullptr), c.State) << c.Name;

    // A record too short for its time stamp spoils the whole read-out.
    TReply parsed;
    // The frame itself checks out, but its second record, 03 03 41 42, declares 3 bytes. That is
    // fewer than the code byte and four stamp bytes a stamped record needs.
    ASSERT_EQ(CheckReply(withCrc(FromHex("06 02 00 00 00 00 00 12 34 56 06 03 41 0C 31 29 0E 03 "
                                         "03 41 42 00")),
                         DataFixedLength, &parsed),
              TReplyState::Complete);
    // The vector starts non-empty, so the test shows that a failed parse clears the output rather
    // than leaving old packets in it.
    std::vector<TBytes> packets{{1}};
    EXPECT_EQ(ParseRecords(parsed, true, packets), TRecordsError::RecordTooShort);
    EXPECT_TRUE(packets.empty());
}

TEST(Csp2Protocol, ReadsClockParameterAndInterrogation)
{
    TReply reply;
    // With a fixed length of 0, the six clock bytes arrive as the first string and ParseClock
    // returns them. A reply without strings gives nullopt.
    ASSERT_EQ(CheckReply(FromHex("06 02 06 21 13 15 07 0B 0C 00 79 BD"), 0, &reply),
              TReplyState::Complete);
    EXPECT_EQ(ParseClock(reply), (std::array<uint8_t, 6>{0x21, 0x13, 0x15, 0x07, 0x0B, 0x0C}));
    ASSERT_EQ(CheckReply(FromHex("06 02 00 5E 6F"), 0, &reply), TReplyState::Complete);
    EXPECT_EQ(ParseClock(reply), std::nullopt);

    const TBytes interrogate =
        FromHex("06 02 31 00 00 02 00 00 00 0E 1A 76 4E 42 52 49 4B 41 41 45 00 62 21");
    // Here the fixed part holds the protocol, the system status, the eight-byte device ID and the
    // eight-byte software version. Only the closing 00 follows before the CRC.
    ASSERT_EQ(CheckReply(interrogate, InterrogateFixedLength, &reply), TReplyState::Complete);
    std::optional<TInterrogation> i = ParseInterrogation(reply);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->Protocol, 0x31);
    EXPECT_EQ(i->SystemStatus, 0);
    EXPECT_EQ(i->DeviceId, (std::array<uint8_t, 8>{0, 2, 0, 0, 0, 0x0E, 0x1A, 0x76}));
    EXPECT_EQ(std::string(i->SwVersion.begin(), i->SwVersion.end()), "NBRIKAAE");

    TReply params;
    // Parameter replies are two-byte strings of parameter number and value. ParseParameter gives
    // the value paired with the number asked for, or nullopt when no string has that number.
    params.Strings = {{0x23, 0x00}, {0x0F, 0x01}};
    EXPECT_EQ(ParseParameter(params, 0x23), 0);
    EXPECT_EQ(ParseParameter(params, 0x0F), 1);
    EXPECT_EQ(ParseParameter(params, 0x04), std::nullopt);
}

TEST(Csp2Protocol, NamesSymbologiesByTheTable)
{
    bool known = false;
    // The optional flag tells whether the code was in the table; unknown codes, including negative
    // ones, are named Unknown. 0x8B, which is 0x0B with its high bit set, reads as EAN-13 +5.
    EXPECT_STREQ(CodeTypeName(0x03, &known), "Code 128");
    EXPECT_TRUE(known);
    EXPECT_STREQ(CodeTypeName(0x16), "Bookland");
    EXPECT_STREQ(CodeTypeName(0x0B), "EAN-13");
    EXPECT_STREQ(CodeTypeName(0x8B), "EAN-13 +5");
    EXPECT_STREQ(CodeTypeName(0x14, &known), "Unknown");
    EXPECT_FALSE(known);
    EXPECT_STREQ(CodeTypeName(-1), "Unknown");
}

} // namespace
