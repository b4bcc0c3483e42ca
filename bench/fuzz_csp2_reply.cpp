// Feeds the scanner reply parser with mutated and random replies: a seeded
// loop meant to run under AddressSanitizer/UBSan (build with
// -DQUARNEL_SANITIZE=ON). Any out-of-bounds read or undefined behaviour ends
// the run with the sanitizer's report; otherwise it prints the count.
//
//   fuzz_csp2_reply [inputs=1000000] [seed=1]

#include "Csp2Protocol.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace Csp2Wire;
using TBytes = std::vector<uint8_t>;

namespace {

// Appends the Crc16 of the body, high byte first, so a body built or mutated here ends in a
// checksum that matches it.
TBytes WithCrc(TBytes body)
{
    const uint16_t crc = Crc16(body);
    body.push_back(static_cast<uint8_t>(crc >> 8));
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    return body;
}

// Replies as devices send them, to start mutations from.
std::vector<TBytes> Seeds()
{
    // Each device reply gets its checksum appended through WithCrc; the two single-byte entries at
    // the end are used as they stand, without one.
    return {
        WithCrc({0x06, 0x02, 0x31, 0x00, 0,   0,   0,   0,   0,   0x12, 0x34,
                 0x56, 'R',  'B',  'B',  'V', '0', '2', '1', '6', 0x00}),
        WithCrc({0x06, 0x02, 0,    0,    0,    0,    0,    0x12, 0x34, 0x56, 0x0A, 0x03, 0x41, 0x31,
                 0x30, 0x30, 0x31, 0x33, 0xA3, 0xBD, 0x99, 0x12, 0x0B, 0x34, 0x30, 0x30, 0x36, 0x33,
                 0x38, 0x31, 0x33, 0x33, 0x33, 0x39, 0x33, 0x31, 0x15, 0xE8, 0x3D, 0x99, 0x00}),
        WithCrc({0x06, 0x02, 0x00}),
        WithCrc({0x06, 0x02, 0x06, 0x21, 0x13, 0x15, 0x07, 0x0B, 0x0C, 0x00}),
        WithCrc({0x06, 0x02, 0x02, 0x23, 0x01, 0x00}),
        {0x05},
        {0x09},
    };
}

// Parsed values are added into a volatile, so the compiler cannot drop the parses or the field
// reads as unused; each read touches a byte the parser handed back.
volatile std::size_t Sink = 0;

void Parse(const TBytes& input)
{
    // The same input is tried with no fixed length and with both protocol fixed lengths. The field
    // parsers only run when CheckReply reports Complete or ExtraBytes.
    for (std::size_t fixed : {std::size_t{0}, DataFixedLength, InterrogateFixedLength}) {
        TReply reply;
        TReplyState state = CheckReply(input, fixed, &reply);
        if (state != TReplyState::Complete && state != TReplyState::ExtraBytes)
            continue;
        if (auto i = ParseInterrogation(reply))
            Sink = Sink + i->DeviceId[7];
        std::vector<TBytes> packets;
        // Record parsing is tried both with and without stamps, and the packet list is shared
        // between the two calls.
        for (bool stamps : {true, false})
            if (ParseRecords(reply, stamps, packets) == TRecordsError::None)
                for (const TBytes& p : packets)
                    Sink = Sink + p.size() + p[0];
        if (auto clock = ParseClock(reply))
            Sink = Sink + (*clock)[5];
        if (auto value = ParseParameter(reply, ParamStoreRtc))
            Sink = Sink + *value;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // std::atoll and std::atoi give 0 for text that is not a number, so a bad first argument runs
    // no inputs.
    const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
    std::mt19937 random(seed);
    const std::vector<TBytes> seeds = Seeds();
    long long complete = 0;
    for (long long n = 0; n < count; ++n) {
        TBytes input;
        // A quarter of the inputs are random bytes and the rest are mutated seeds. Kinds 2 and 3,
        // half of all inputs, get a fresh CRC after mutation.
        const unsigned kind = random() % 4;
        if (kind == 0) { // random bytes, often starting like a reply
            // The length is 0 to 599 bytes.
            input.resize(random() % 600);
            for (uint8_t& b : input)
                b = static_cast<uint8_t>(random());
            // Half of the random inputs with at least two bytes start with Ack, Stx, so they get
            // past the first bytes CheckReply looks at.
            if (input.size() >= 2 && random() % 2) {
                input[0] = Ack;
                input[1] = Stx;
            }
        } else { // a mutated device reply
            input = seeds[random() % seeds.size()];
            // There are 1 to 8 edits, and the loop stops early once deletions or truncation have
            // emptied the input.
            const unsigned edits = 1 + random() % 8;
            for (unsigned e = 0; e < edits && !input.empty(); ++e) {
                const std::size_t at = random() % input.size();
                switch (random() % 5) {
                case 0:
                    input[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                case 2:
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                                 static_cast<uint8_t>(random()));
                    break;
                case 3:
                    // `at` is below the size, so the truncation always removes at least one byte.
                    input.resize(at);
                    break;
                default: // a long string: lengths near the bounds
                    // A byte from 245 to 255 is followed by 0 to 299 'A' bytes, so a length byte
                    // and the data after it can disagree near the limit.
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                                 static_cast<uint8_t>(245 + random() % 11));
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                 random() % 300, 0x41);
                }
            }
            // Half get a valid CRC again, so the parse behind it is reached.
            if (kind >= 2 && input.size() > 2) {
                // The last two bytes are dropped and a checksum over the rest is appended. The
                // size guard keeps at least one body byte.
                input.resize(input.size() - 2);
                input = WithCrc(input);
            }
        }
        TReply reply;
        // Only Complete replies at DataFixedLength are counted; ExtraBytes does not count.
        if (CheckReply(input, DataFixedLength, &reply) == TReplyState::Complete)
            ++complete;
        Parse(input);
    }
    // Getting here means no sanitizer report ended the run, so the crash count is printed as zero.
    std::printf("%lld inputs (seed %u), %lld whole get-data replies, 0 crashes\n", count, seed,
                complete);
    return 0;
}
