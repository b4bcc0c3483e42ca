// Quarnel's own scanner library, loaded through the binding as the program
// loads it, against simulated scanners on pseudo-terminals.

#include "Csp2Protocol.h"
#include "PtyScanner.h"
#include "ScannerTestSupport.h"
#include "persist/Text.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerData.h"
#include "scanner/ScannerReadout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ScanSim::StampBytes;
using ScanSim::TPtyFaults;
using ScanSim::TPtyScanner;
using TBytes = std::vector<uint8_t>;

// Short deadlines so that fault cases take a fraction of a second each; the
// simulator's own replies come within milliseconds.
const char* const TestTiming = "reply=400,gap=150,interrogate=800,retry=100,tries=3,wake=300";
constexpr int Port = 7;

// Entry points the read-out never calls, with their real signatures.
using TGetTime = int32_t (*)(uint8_t*);
using TGetSwVersion = int32_t (*)(char*, int32_t);

class NativeLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sim.SetDeviceId({0, 0, 0, 0, 0, 0x12, 0x34, 0x56});
        Sim.AddRecord(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12));
        Sim.AddRecord(0x0B, "4006381333931", StampBytes(2025, 6, 15, 16, 30, 5));
        Sim.Start();
        WriteFileBytes(Dir / "registry.txt", "PTY\tOpticon USB Code Reader (COM" +
                                                 std::to_string(Port) + ")\t" + Sim.Node() + "\n");
        ASSERT_TRUE(Lib.LoadCsp2Library()) << Lib.LastError();
    }

    // Opens the port and interrogates; both must succeed.
    void Connect()
    {
        ASSERT_EQ(Lib.csp2InitEx(Port), 0);
        ASSERT_EQ(Lib.csp2Interrogate(), 0);
    }

    TBytes Packet(int index)
    {
        std::array<uint8_t, PacketBufferSize> buffer{};
        int n = Lib.csp2GetPacket(buffer.data(), index, PacketBufferSize);
        return n < 0 ? TBytes() : TBytes(buffer.begin(), buffer.begin() + n);
    }

    TTempDir Dir;
    TPtyScanner Sim;
    TScopedEnv Registry{"QUARNEL_SCANNER_REGISTRY", (Dir / "registry.txt").string()};
    TScopedEnv Timing{"QUARNEL_SCANNER_TIMING", TestTiming};
    TScopedEnv Trace{"QUARNEL_SCANNER_TRACE", (Dir / "trace.txt").string()};
    TCsp2Library Lib{QUARNEL_NATIVE_LIBRARY};
};

TPtyFaults Faults(void (*set)(TPtyFaults&))
{
    TPtyFaults faults;
    set(faults);
    return faults;
}

TBytes RecordPacket(uint8_t code, const std::string& data, const std::array<uint8_t, 4>& stamp)
{
    TBytes p;
    p.reserve(data.size() + 6);
    p.push_back(static_cast<uint8_t>(data.size() + 5));
    p.push_back(code);
    for (char ch : data)
        p.push_back(static_cast<uint8_t>(ch));
    for (uint8_t b : stamp)
        p.push_back(b);
    return p;
}

TEST_F(NativeLibrary, EveryEntryPointOfTheWalkWorksOnAScanner)
{
    Connect();
    std::array<uint8_t, DeviceIdBufferSize> id{};
    EXPECT_EQ(Lib.csp2GetDeviceId(id.data(), DeviceIdBufferSize), 8);
    EXPECT_EQ(DeviceIdText(std::span(id).first(8)), "123456");

    ASSERT_EQ(Lib.csp2ReadData(), 2);
    EXPECT_EQ(Packet(0), RecordPacket(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12)));
    EXPECT_EQ(Packet(1), RecordPacket(0x0B, "4006381333931", StampBytes(2025, 6, 15, 16, 30, 5)));
    EXPECT_EQ(Packet(2), TBytes()) << "no packet past the count";
    EXPECT_EQ(Lib.csp2GetPacket(nullptr, 0, 258), -2);
    // Reading deletes nothing.
    EXPECT_EQ(Sim.Records().size(), 2u);

    std::array<uint8_t, CodeTypeBufferSize> name{};
    Lib.csp2GetCodeType(0x03, name.data(), CodeTypeBufferSize);
    EXPECT_EQ(BufferText(name), "Code 128");
    Lib.csp2GetCodeType(0x16, name.data(), CodeTypeBufferSize);
    EXPECT_EQ(BufferText(name), "Bookland");
    EXPECT_LT(Lib.csp2GetCodeType(0x77, name.data(), CodeTypeBufferSize), 0);
    EXPECT_EQ(BufferText(name), "Unknown");
    std::array<uint8_t, 4> small{};
    Lib.csp2GetCodeType(0x03, small.data(), 4);
    EXPECT_EQ(BufferText(small), "Cod") << "cut to the buffer with its terminator";

    std::array<uint8_t, 6> clock{5, 4, 3, 2, 1, 26};
    EXPECT_EQ(Lib.csp2SetTime(clock.data()), 0);
    EXPECT_EQ(Sim.Clock(), clock);
    std::array<uint8_t, 6> read{};
    EXPECT_EQ(reinterpret_cast<TGetTime>(reinterpret_cast<void*>(Lib.csp2GetTime))(read.data()), 0);
    EXPECT_EQ(read, clock);
    char version[16] = {};
    EXPECT_EQ(reinterpret_cast<TGetSwVersion>(reinterpret_cast<void*>(Lib.csp2GetSwVersion))(
                  version, sizeof version),
              8);
    EXPECT_STREQ(version, "RBBV0216");
    EXPECT_EQ(Lib.csp2GetSystemStatus(), 0);

    EXPECT_EQ(Lib.csp2ClearData(), 0);
    EXPECT_TRUE(Sim.Records().empty());
    EXPECT_EQ(Lib.csp2ReadData(), 0);
    EXPECT_EQ(Lib.csp2Restore(), 0);
    EXPECT_EQ(Lib.csp2Interrogate(), -1) << "the port is closed";

    // The calls the program never makes answer "not supported".
    EXPECT_EQ(Lib.csp2WakeUp(), -4);
    EXPECT_EQ(Lib.csp2PowerDown(), -4);
    EXPECT_EQ(Lib.csp2SetMultiParam(), -4);

    // The trace holds every frame, sent and received.
    const std::string trace = ReadFileBytes(Dir / "trace.txt");
    EXPECT_NE(trace.find("> 01 02 00 9F DE"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> 07 02 00 9E 3E"), std::string::npos) << trace;
    EXPECT_NE(trace.find("< 06 02 00 5E 6F"), std::string::npos) << trace;
    EXPECT_NE(trace.find(Sim.Node()), std::string::npos) << trace;
}

TEST_F(NativeLibrary, FaultsEndInTheRightCodeAndNeverInPartOfTheRecords)
{
    struct TCase
    {
        const char* Name;
        TPtyFaults Faults;
        int Interrogate; // expected result
        int ReadData;    // expected, when interrogate succeeded
        int SystemStatus = 0;
    };
    const TCase cases[] = {
        {"no answer", Faults([](TPtyFaults& f) { f.NoAnswer = true; }), -1, 0},
        {"late answer within the interrogate time", Faults([](TPtyFaults& f) {
             f.Only = 0x01;
             f.LateMs = 250;
         }),
         0, 2},
        {"late data beyond every try", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.LateMs = 3000;
         }),
         0, -1},
        {"bad CRC once", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.BadCrc = 1;
         }),
         0, 2},
        {"bad CRC always", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.BadCrc = -1;
         }),
         0, -7},
        {"bad CRC on every interrogate", Faults([](TPtyFaults& f) {
             f.Only = 0x01;
             f.BadCrc = -1;
         }),
         -7, 0},
        {"cut short once", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.CutShort = 1;
         }),
         0, 2},
        {"cut short always", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.CutShort = -1;
         }),
         0, -1},
        {"status 05", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.ErrorStatus = 0x05;
         }),
         0, -4},
        {"status 07", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.ErrorStatus = 0x07;
         }),
         0, -7},
        {"status 08", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.ErrorStatus = 0x08;
         }),
         0, -8},
        {"status 09", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.ErrorStatus = 0x09;
         }),
         0, -9},
        {"status 09 to interrogate", Faults([](TPtyFaults& f) {
             f.Only = 0x01;
             f.ErrorStatus = 0x09;
         }),
         -9, 0},
        {"low battery", Faults([](TPtyFaults& f) { f.LowBattery = true; }), 0, 2, 22},
        {"waking companion model", Faults([](TPtyFaults& f) { f.Waking = true; }), 0, 2, 0},
        {"byte gaps within the deadline", Faults([](TPtyFaults& f) { f.GapMs = 10; }), 0, 2},
        // The first try ends at the first long gap; the later ones see the rest
        // of that slow reply, which is no reply.
        {"byte gaps beyond the deadline", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.GapMs = 400;
         }),
         0, -9},
        {"unplugged mid-reply", Faults([](TPtyFaults& f) {
             f.Only = 0x07;
             f.UnplugMidReply = true;
         }),
         0, -1},
        {"parameters not supported", Faults([](TPtyFaults& f) { f.NoParameters = true; }), 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPtyScanner sim;
        sim.AddRecord(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12));
        sim.AddRecord(0x03, "P7", StampBytes(2025, 6, 15, 7, 59, 0));
        sim.SetFaults(c.Faults);
        sim.Start();
        WriteFileBytes(Dir / "registry.txt",
                       "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
        ASSERT_EQ(Lib.csp2InitEx(Port), 0);
        ASSERT_EQ(Lib.csp2Interrogate(), c.Interrogate);
        if (c.Interrogate == 0) {
            EXPECT_EQ(Lib.csp2GetSystemStatus(), c.SystemStatus);
            EXPECT_EQ(Lib.csp2ReadData(), c.ReadData);
            if (c.ReadData < 0)
                EXPECT_EQ(Lib.csp2GetPacket(std::array<uint8_t, 258>{}.data(), 0, 258), -2);
            else
                EXPECT_EQ(Packet(1), RecordPacket(0x03, "P7", StampBytes(2025, 6, 15, 7, 59, 0)));
        }
        EXPECT_EQ(Lib.csp2Restore(), 0);
        EXPECT_EQ(sim.Records().size(), 2u) << "nothing deleted";
    }
}

TEST_F(NativeLibrary, ClearAndSetTimeSucceedOnlyOnTheScannersConfirmation)
{
    struct TCase
    {
        const char* Name;
        TPtyFaults Faults;
        std::array<uint8_t, 6> Clock;
        int Clear, SetTime;
        // How often each command reached the scanner: a spoilt reply is
        // asked again, silence and a refusal are not.
        int ClearSent = 1, SetTimeSent = 1;
    };
    const std::array<uint8_t, 6> valid{0, 45, 16, 15, 6, 25};
    const TCase cases[] = {
        {"confirmed", {}, valid, 0, 0},
        {"no answer", Faults([](TPtyFaults& f) {
             f.Only = 0x02;
             f.NoAnswer = true;
         }),
         valid, -1, 0},
        {"general error", Faults([](TPtyFaults& f) {
             f.Only = 0x09;
             f.ErrorStatus = 0x09;
         }),
         valid, 0, -9, 1, 3},
        {"bad CRC always", Faults([](TPtyFaults& f) { f.BadCrc = -1; }), valid, -1,
         -1}, // the interrogate fails too
        {"bad CRC once", Faults([](TPtyFaults& f) {
             f.Only = 0x09;
             f.BadCrc = 1;
         }),
         valid, 0, 0, 1, 2},
        {"month 13 refused", {}, {0, 45, 16, 15, 13, 25}, 0, -2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPtyScanner sim;
        sim.AddRecord(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12));
        sim.SetFaults(c.Faults);
        sim.Start();
        WriteFileBytes(Dir / "registry.txt",
                       "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
        ASSERT_EQ(Lib.csp2InitEx(Port), 0);
        if (Lib.csp2Interrogate() != 0) {
            EXPECT_EQ(c.Clear, -1);
            Lib.csp2Restore();
            continue;
        }
        std::array<uint8_t, 6> clock = c.Clock;
        EXPECT_EQ(Lib.csp2SetTime(clock.data()), c.SetTime);
        const std::array<uint8_t, 6> unset{};
        EXPECT_EQ(sim.Clock(), c.SetTime == 0 ? c.Clock : unset);
        EXPECT_EQ(Lib.csp2ClearData(), c.Clear);
        EXPECT_EQ(sim.Records().empty(), c.Clear == 0);
        const std::vector<uint8_t> sent = sim.Commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x02), c.ClearSent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x09), c.SetTimeSent);
        Lib.csp2Restore();
    }
}

TEST_F(NativeLibrary, BadRepliesToGetDataAreErrorsWithoutRecords)
{
    auto reply = [](TBytes body) {
        uint16_t crc = Csp2Wire::Crc16(body);
        body.push_back(static_cast<uint8_t>(crc >> 8));
        body.push_back(static_cast<uint8_t>(crc & 0xFF));
        return body;
    };
    const TBytes id{0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
    auto data = [&](const TBytes& records) {
        TBytes body{0x06, 0x02};
        body.insert(body.end(), id.begin(), id.end());
        body.insert(body.end(), records.begin(), records.end());
        body.push_back(0);
        return reply(body);
    };
    TBytes huge{0x06, 0x02};
    huge.insert(huge.end(), id.begin(), id.end());
    for (int i = 0; i < 300; ++i) {
        huge.push_back(250);
        huge.insert(huge.end(), 250, 0x41);
    }
    TBytes garbage{0xFF, 0x00};
    const TBytes good = data({0x06, 0x03, 0x41, 0x0C, 0x31, 0x29, 0x0E});
    garbage.insert(garbage.end(), good.begin(), good.end());
    struct TCase
    {
        const char* Name;
        TBytes Reply;
        int Result;
    };
    const TCase cases[] = {
        {"record length below 5",
         data({0x06, 0x03, 0x41, 0x0C, 0x31, 0x29, 0x0E, 0x03, 0x03, 0x41, 0x42}), -9},
        {"reserved length", data({0xFB}), -9},
        {"length past the reply", {0x06, 0x02, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x40, 0x03}, -1},
        {"count past 64 KiB", huge, -9},
        {"garbage before the status byte", garbage, -9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPtyScanner sim;
        TPtyFaults faults;
        faults.RawDataReply = c.Reply;
        sim.SetFaults(faults);
        sim.Start();
        WriteFileBytes(Dir / "registry.txt",
                       "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
        ASSERT_EQ(Lib.csp2InitEx(Port), 0);
        ASSERT_EQ(Lib.csp2Interrogate(), 0);
        EXPECT_EQ(Lib.csp2ReadData(), c.Result);
        EXPECT_EQ(Lib.csp2GetPacket(std::array<uint8_t, 258>{}.data(), 0, 258), -2);
        Lib.csp2Restore();
    }
}

TEST_F(NativeLibrary, RecordsWithoutTimeStampsAreDatedByTheReadOut)
{
    TPtyScanner sim;
    sim.AddRecord(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12));
    sim.SetFaults(Faults([](TPtyFaults& f) { f.StampsOff = true; }));
    sim.Start();
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
    Connect();
    ASSERT_EQ(Lib.csp2ReadData(), 1);
    EXPECT_EQ(Packet(0), RecordPacket(0x03, "A1001", {0, 0, 0, 0}));
}

TEST_F(NativeLibrary, AThousandRecordsComeInOneReply)
{
    TPtyScanner sim;
    for (int i = 0; i < 1500; ++i)
        sim.AddRecord(0x03, "P" + std::to_string(100000 + i) + std::string(20, 'x'),
                      StampBytes(2025, 6, 15, 7, i % 60, 0));
    sim.Start();
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
    Connect();
    ASSERT_EQ(Lib.csp2ReadData(), 1500);
    EXPECT_EQ(Packet(1499), RecordPacket(0x03, "P101499" + std::string(20, 'x'),
                                         StampBytes(2025, 6, 15, 7, 1499 % 60, 0)));
}

TEST_F(NativeLibrary, OpeningReportsMissingBusyAndForbiddenNodes)
{
    // No node behind a port.
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + (Dir / "gone").string() + "\n");
    EXPECT_EQ(Lib.csp2InitEx(Port), 2);
    // Not a tty.
    WriteFileBytes(Dir / "plain", "");
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + (Dir / "plain").string() + "\n");
    EXPECT_EQ(Lib.csp2InitEx(Port), -1);

    // Another program holds the scanner.
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + Sim.Node() + "\n");
    {
        int other = ::open(Sim.Node().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Lib.csp2InitEx(Port), -3);
        ::close(other);
    }
    ASSERT_EQ(Lib.csp2InitEx(Port), 0);
    {
        // And while we hold it no other program gets it.
        int other = ::open(Sim.Node().c_str(), O_RDWR | O_NOCTTY);
        if (other >= 0) { // root passes TIOCEXCL; the lock still tells
            EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
            ::close(other);
        }
    }
    Lib.csp2Restore();

    // A node the user may not open: as an unprivileged user in a child.
    ASSERT_EQ(::chmod(Sim.Node().c_str(), 0600), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(Lib.csp2InitEx(Port) == 5 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The walk with our library: the read-out's warnings and texts.
TEST_F(NativeLibrary, TheReadOutWarnsOfBadStampsAndLowBatteryAndKeepsLatin1)
{
    TPtyScanner sim;
    sim.AddRecord(0x03, "M0012", StampBytes(2025, 6, 15, 7, 58, 12));
    sim.AddRecord(0x03,
                  "P\xE4"
                  "1",
                  StampBytes(2025, 0, 15, 8, 0, 0)); // month 0, "Pä1"
    sim.SetFaults(Faults([](TPtyFaults& f) { f.LowBattery = true; }));
    sim.Start();
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
    TRecordingDialogs ui;
    TzeScanList scans;
    TFixedClock clock(EncodeDateTime(2025, 6, 16, 9, 0, 0));
    TScannerWalkOptions options;
    options.LibraryFile = QUARNEL_NATIVE_LIBRARY;
    TFileScannerRegistry registry(Dir / "registry.txt");
    options.Registry = &registry;
    EXPECT_TRUE(ReadScanners(scans, ui, clock, options));
    ASSERT_EQ(scans.Count(), 2);
    std::vector<std::string> barcodes{scans[0]->Barcode, scans[1]->Barcode};
    std::sort(barcodes.begin(), barcodes.end());
    const std::vector<std::string> expected{"M0012", "P\xC3\xA4"
                                                     "1"};
    EXPECT_EQ(barcodes, expected);
    const std::vector<std::string> texts = ui.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), ScannerTexts::InvalidTime), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), ScannerTexts::LowBattery("123456")),
              texts.end());
    EXPECT_EQ(texts.back(), ScannerTexts::ReadOne);
    EXPECT_EQ(sim.Records().size(), 2u);
}

TEST_F(NativeLibrary, TheWalkNamesANodeItMayNotOpen)
{
    ASSERT_EQ(::chmod(Sim.Node().c_str(), 0600), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        TRecordingDialogs ui;
        TzeScanList scans;
        TFixedClock clock(EncodeDateTime(2025, 6, 16, 9, 0, 0));
        TScannerWalkOptions options;
        options.LibraryFile = QUARNEL_NATIVE_LIBRARY;
        ReadScanners(scans, ui, clock, options);
        const std::vector<std::string> texts = ui.Texts();
        bool named = texts.size() == 2 && texts[0] == ScannerTexts::NoPermission(Sim.Node(), 5) &&
                     texts[1] == ScannerTexts::NoScannerFound;
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ScannerTexts::NoPermission("/dev/ttyUSB0", 5)
                  .rfind("Keine Berechtigung für /dev/ttyUSB0: Zugriff verweigert", 0),
              0u);
}

} // namespace
