// Quarnel's own scanner library, loaded through the binding as the program
// loads it, against simulated scanners on pseudo-terminals.

#include "Csp2Protocol.h"
#include "PtyScanner.h"
#include "ScannerTestSupport.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/Text.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerData.h"
#include "scanner/ScannerReadout.h"
#include "session/ScannerWork.h"

#include <set>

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
// This matches the COM7 that every registry line here names, so csp2InitEx(Port) finds the
// simulator's node.
constexpr int Port = 7;

// Entry points the read-out never calls, with their real signatures.
using TGetTime = int32_t (*)(uint8_t*);
using TGetSwVersion = int32_t (*)(char*, int32_t);

// Each test gets a simulator with a device ID ending 12 34 56 and two stamped records, and a
// registry file that lists its pseudo-terminal as COM7. It also gets short timings, a trace file,
// and the library under test loaded through TCsp2Library.
class NativeLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sim.SetDeviceId({0, 0, 0, 0, 0, 0x12, 0x34, 0x56});
        Sim.AddRecord(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12));
        Sim.AddRecord(0x0B, "4006381333931", StampBytes(2025, 6, 15, 16, 30, 5));
        Sim.Start();
        // A registry line is a key, the device description with its COM number, and the node,
        // separated by tabs. The library finds the file through QUARNEL_SCANNER_REGISTRY.
        WriteFileBytes(Dir / "registry.txt", "PTY\tOpticon USB Code Reader (COM" +
                                                 std::to_string(Port) + ")\t" + Sim.Node() + "\n");
        // Loading must succeed before any entry point is called; LastError says why it did not.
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
        // csp2GetPacket gives the packet's length, or a negative code when there is no packet,
        // which becomes an empty vector.
        int n = Lib.csp2GetPacket(buffer.data(), index, PacketBufferSize);
        return n < 0 ? TBytes() : TBytes(buffer.begin(), buffer.begin() + n);
    }

    // Members are built in declaration order. Dir must exist before the variables that hold paths
    // inside it, and the environment is set before SetUp loads the library.
    TTempDir Dir;
    TPtyScanner Sim;
    TScopedEnv Registry{"QUARNEL_SCANNER_REGISTRY", (Dir / "registry.txt").string()};
    TScopedEnv Timing{"QUARNEL_SCANNER_TIMING", TestTiming};
    TScopedEnv Trace{"QUARNEL_SCANNER_TRACE", (Dir / "trace.txt").string()};
    TCsp2Library Lib{QUARNEL_NATIVE_LIBRARY};
};

// Builds a fault set from a captureless lambda, so each const table entry sets only the fields it
// needs.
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
    // The length byte counts the code and the four stamp bytes besides the data, so A1001 gives 5
    // + 5 = 10.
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
    // The eight ID bytes 00 00 00 00 00 12 34 56 read as 123456.
    EXPECT_EQ(DeviceIdText(std::span(id).first(8)), "123456");

    // csp2ReadData returns the number of records, which the library keeps for csp2GetPacket to
    // hand out by index.
    ASSERT_EQ(Lib.csp2ReadData(), 2);
    EXPECT_EQ(Packet(0), RecordPacket(0x03, "A1001", StampBytes(2025, 6, 15, 7, 58, 12)));
    EXPECT_EQ(Packet(1), RecordPacket(0x0B, "4006381333931", StampBytes(2025, 6, 15, 16, 30, 5)));
    EXPECT_EQ(Packet(2), TBytes()) << "no packet past the count";
    // A null buffer gets -2, even for a valid index.
    EXPECT_EQ(Lib.csp2GetPacket(nullptr, 0, 258), -2);
    // Reading deletes nothing.
    EXPECT_EQ(Sim.Records().size(), 2u);

    std::array<uint8_t, CodeTypeBufferSize> name{};
    Lib.csp2GetCodeType(0x03, name.data(), CodeTypeBufferSize);
    EXPECT_EQ(BufferText(name), "Code 128");
    Lib.csp2GetCodeType(0x16, name.data(), CodeTypeBufferSize);
    EXPECT_EQ(BufferText(name), "Bookland");
    // An unknown code still fills the buffer with Unknown, and returns a negative value.
    EXPECT_LT(Lib.csp2GetCodeType(0x77, name.data(), CodeTypeBufferSize), 0);
    EXPECT_EQ(BufferText(name), "Unknown");
    std::array<uint8_t, 4> small{};
    // A 4-byte buffer holds three characters and the terminator.
    Lib.csp2GetCodeType(0x03, small.data(), 4);
    EXPECT_EQ(BufferText(small), "Cod") << "cut to the buffer with its terminator";

    // The simulator stores exactly the six bytes it was sent, and csp2GetTime must read back the
    // same six.
    std::array<uint8_t, 6> clock{5, 4, 3, 2, 1, 26};
    EXPECT_EQ(Lib.csp2SetTime(clock.data()), 0);
    EXPECT_EQ(Sim.Clock(), clock);
    std::array<uint8_t, 6> read{};
    // The binding holds csp2GetTime and csp2GetSwVersion with other pointer types. Casting through
    // void* calls them with their real signatures.
    EXPECT_EQ(reinterpret_cast<TGetTime>(reinterpret_cast<void*>(Lib.csp2GetTime))(read.data()), 0);
    EXPECT_EQ(read, clock);
    char version[16] = {};
    EXPECT_EQ(reinterpret_cast<TGetSwVersion>(reinterpret_cast<void*>(Lib.csp2GetSwVersion))(
                  version, sizeof version),
              8);
    // Eight characters are returned, and the zeroed buffer keeps a terminator after them.
    EXPECT_STREQ(version, "RBBV0216");
    EXPECT_EQ(Lib.csp2GetSystemStatus(), 0);

    // Clearing deletes the records on the scanner, so a later read finds none.
    EXPECT_EQ(Lib.csp2ClearData(), 0);
    EXPECT_TRUE(Sim.Records().empty());
    EXPECT_EQ(Lib.csp2ReadData(), 0);
    EXPECT_EQ(Lib.csp2Restore(), 0);
    // csp2Restore closes the port, so the following interrogate fails with -1.
    EXPECT_EQ(Lib.csp2Interrogate(), -1) << "the port is closed";

    // The calls the program never makes answer "not supported".
    EXPECT_EQ(Lib.csp2WakeUp(), -4);
    EXPECT_EQ(Lib.csp2PowerDown(), -4);
    EXPECT_EQ(Lib.csp2SetMultiParam(), -4);

    // The trace holds every frame, sent and received.
    const std::string trace = ReadFileBytes(Dir / "trace.txt");
    // A line starts with > for a frame sent and < for one received. These lines are the
    // interrogate and get-data requests and a reply without strings.
    EXPECT_NE(trace.find("> 01 02 00 9F DE"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> 07 02 00 9E 3E"), std::string::npos) << trace;
    EXPECT_NE(trace.find("< 06 02 00 5E 6F"), std::string::npos) << trace;
    // The trace also names the node that was opened.
    EXPECT_NE(trace.find(Sim.Node()), std::string::npos) << trace;
}

TEST_F(NativeLibrary, FaultsEndInTheRightCodeAndNeverInPartOfTheRecords)
{
    // Interrogate and ReadData are expected return codes. ReadData and SystemStatus are checked
    // only when the interrogate succeeded.
    struct TCase
    {
        const char* Name;
        TPtyFaults Faults;
        int Interrogate; // expected result
        int ReadData;    // expected, when interrogate succeeded
        int SystemStatus = 0;
    };
    // Only limits a fault to one command, 01 for interrogate or 07 for get data. BadCrc or
    // CutShort set to 1 spoils only the first reply, and -1 spoils every reply. A single spoilt
    // reply is retried and succeeds, while a lasting one ends the call with an error. Error status
    // 05 gives -4, and 07, 08 and 09 give -7, -8 and -9. Low battery shows as system status 22.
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
        // Each case gets a fresh simulator, and the registry is rewritten so that COM7 leads to
        // its node.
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
            // After a failed read no packet may be handed out. After a successful one the second
            // record is checked, which shows that nothing was dropped.
            if (c.ReadData < 0)
                EXPECT_EQ(Lib.csp2GetPacket(std::array<uint8_t, 258>{}.data(), 0, 258), -2);
            else
                EXPECT_EQ(Packet(1), RecordPacket(0x03, "P7", StampBytes(2025, 6, 15, 7, 59, 0)));
        }
        // Restore closes the port before the next case opens another node, and no case deletes
        // records.
        EXPECT_EQ(Lib.csp2Restore(), 0);
        EXPECT_EQ(sim.Records().size(), 2u) << "nothing deleted";
    }
}

TEST_F(NativeLibrary, ClearAndSetTimeSucceedOnlyOnTheScannersConfirmation)
{
    // Clear and SetTime are expected return codes. ClearSent and SetTimeSent count the 02 (clear)
    // and 09 (set time) commands the simulator received.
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
        // Only a case expecting Clear = -1 may fail here. In bad CRC always the interrogate reply
        // is spoilt too, so that case ends at this point.
        if (Lib.csp2Interrogate() != 0) {
            EXPECT_EQ(c.Clear, -1);
            Lib.csp2Restore();
            continue;
        }
        std::array<uint8_t, 6> clock = c.Clock;
        EXPECT_EQ(Lib.csp2SetTime(clock.data()), c.SetTime);
        const std::array<uint8_t, 6> unset{};
        // The simulator's clock stays all zero unless setting the time returned 0.
        EXPECT_EQ(sim.Clock(), c.SetTime == 0 ? c.Clock : unset);
        EXPECT_EQ(Lib.csp2ClearData(), c.Clear);
        // The records are gone exactly when csp2ClearData returned 0.
        EXPECT_EQ(sim.Records().empty(), c.Clear == 0);
        const std::vector<uint8_t> sent = sim.Commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x02), c.ClearSent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x09), c.SetTimeSent);
        Lib.csp2Restore();
    }
}

TEST_F(NativeLibrary, BadRepliesToGetDataAreErrorsWithoutRecords)
{
    // Appends the CRC with its high byte first, as the wire format has it.
    auto reply = [](TBytes body) {
        uint16_t crc = Csp2Wire::Crc16(body);
        body.push_back(static_cast<uint8_t>(crc >> 8));
        body.push_back(static_cast<uint8_t>(crc & 0xFF));
        return body;
    };
    const TBytes id{0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
    // Builds a get-data reply: status 06, STX 02, the eight ID bytes as the fixed part, the
    // records, a zero length and the CRC.
    auto data = [&](const TBytes& records) {
        TBytes body{0x06, 0x02};
        body.insert(body.end(), id.begin(), id.end());
        body.insert(body.end(), records.begin(), records.end());
        body.push_back(0);
        return reply(body);
    };
    // 300 strings of 251 bytes make 75300 bytes, more than 64 KiB, with no terminator and no CRC.
    TBytes huge{0x06, 0x02};
    huge.insert(huge.end(), id.begin(), id.end());
    for (int i = 0; i < 300; ++i) {
        huge.push_back(250);
        huge.insert(huge.end(), 250, 0x41);
    }
    // A good reply with FF 00 in front of its status byte.
    TBytes garbage{0xFF, 0x00};
    const TBytes good = data({0x06, 0x03, 0x41, 0x0C, 0x31, 0x29, 0x0E});
    garbage.insert(garbage.end(), good.begin(), good.end());
    struct TCase
    {
        const char* Name;
        TBytes Reply;
        int Result;
    };
    // These raw replies replace the simulator's answer to get data. A short record, a reserved
    // length and garbage give -9. A declared length of 0x40 with one byte after it waits out the
    // deadline and gives -1, and the oversized stream gives -10.
    const TCase cases[] = {
        {"record length below 5",
         data({0x06, 0x03, 0x41, 0x0C, 0x31, 0x29, 0x0E, 0x03, 0x03, 0x41, 0x42}), -9},
        {"reserved length", data({0xFB}), -9},
        {"length past the reply", {0x06, 0x02, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x40, 0x03}, -1},
        {"count past 64 KiB: sends without end", huge, -10},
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
        // Whatever the error, no packet is left to fetch.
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
    // When the scanner sends no stamps, the packet carries four zero stamp bytes and keeps the
    // length of a stamped packet.
    EXPECT_EQ(Packet(0), RecordPacket(0x03, "A1001", {0, 0, 0, 0}));
}

TEST_F(NativeLibrary, AThousandRecordsComeInOneReply)
{
    TPtyScanner sim;
    // Each record is 1 length byte + 1 code byte + 27 data bytes + 4 stamp bytes = 33 bytes, so
    // 1500 records take 49500 bytes. That is under 64 KiB, so one reply holds them all.
    for (int i = 0; i < 1500; ++i)
        sim.AddRecord(0x03, "P" + std::to_string(100000 + i) + std::string(20, 'x'),
                      StampBytes(2025, 6, 15, 7, i % 60, 0));
    sim.Start();
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
    Connect();
    ASSERT_EQ(Lib.csp2ReadData(), 1500);
    // The last index, 1499, carries minute 1499 % 60 = 59.
    EXPECT_EQ(Packet(1499), RecordPacket(0x03, "P101499" + std::string(20, 'x'),
                                         StampBytes(2025, 6, 15, 7, 1499 % 60, 0)));
}

TEST_F(NativeLibrary, OpeningReportsMissingBusyAndForbiddenNodes)
{
    // No node behind a port.
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + (Dir / "gone").string() + "\n");
    // csp2InitEx returns 2 when the node does not exist, -1 when it is not a terminal, -3 when
    // another descriptor holds the lock, and 5 when permission is refused.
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
        // Another descriptor takes the exclusive flock on the same node first, so the library's
        // own open must report the port as busy.
        int other = ::open(Sim.Node().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Lib.csp2InitEx(Port), -3);
        ::close(other);
    }
    // Once the lock is released, the same port opens.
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
    // Only a user without rights to the 0600 node sees the refusal, so this runs in a child. A
    // child running as root first drops to an unprivileged uid and gid, and exits with 100 if it
    // cannot.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running exit handlers or flushing its copied stdio; the exit
    // code carries the result.
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(Lib.csp2InitEx(Port) == 5 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent passes only if the child exited normally with 0.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The walk with our library: the read-out's warnings and texts.
TEST_F(NativeLibrary, TheReadOutWarnsOfBadStampsAndLowBatteryAndKeepsLatin1)
{
    TPtyScanner sim;
    sim.AddRecord(0x03, "M0012", StampBytes(2025, 6, 15, 7, 58, 12));
    // \xE4 and 1 are separate literals because a hex escape would take the following hex digit 1
    // into itself.
    sim.AddRecord(0x03,
                  "P\xE4"
                  "1",
                  StampBytes(2025, 0, 15, 8, 0, 0)); // month 0, "Pä1"
    // With low battery set, the read-out must warn about the battery.
    sim.SetFaults(Faults([](TPtyFaults& f) { f.LowBattery = true; }));
    sim.Start();
    WriteFileBytes(Dir / "registry.txt",
                   "PTY\tOpticon USB Code Reader (COM7)\t" + sim.Node() + "\n");
    TRecordingDialogs ui;
    TzeScanList scans;
    TScannerWalkOptions options;
    options.LibraryFile = QUARNEL_NATIVE_LIBRARY;
    TFileScannerRegistry registry(Dir / "registry.txt");
    options.Registry = &registry;
    // ReadScanners walks every scanner in the registry file given here and adds what it reads to
    // scans.
    EXPECT_TRUE(ReadScanners(scans, ui, options));
    ASSERT_EQ(scans.Count(), 2);
    std::vector<std::string> barcodes{scans[0]->Barcode, scans[1]->Barcode};
    // Sorting makes the check independent of the order of the scans.
    std::sort(barcodes.begin(), barcodes.end());
    // The Latin-1 byte E4 arrives as UTF-8 C3 A4. This literal is split for the same hex-escape
    // reason.
    const std::vector<std::string> expected{"M0012", "P\xC3\xA4"
                                                     "1"};
    EXPECT_EQ(barcodes, expected);
    const std::vector<std::string> texts = ui.Texts();
    // The month 0 record is the one doubtful stamp counted in the warning.
    EXPECT_NE(std::find(texts.begin(), texts.end(), ScannerTexts::DoubtfulTimes("123456", 1)),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), ScannerTexts::LowBattery("123456")),
              texts.end());
    EXPECT_EQ(texts.back(), ScannerTexts::ReadOne);
    // The read-out deletes nothing, so both records stay on the scanner.
    EXPECT_EQ(sim.Records().size(), 2u);
}

TEST_F(NativeLibrary, TheWalkNamesANodeItMayNotOpen)
{
    // This uses the same child set-up as above. The walk must report exactly the permission text
    // and then that no scanner was found.
    ASSERT_EQ(::chmod(Sim.Node().c_str(), 0600), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        TRecordingDialogs ui;
        TzeScanList scans;
        TScannerWalkOptions options;
        options.LibraryFile = QUARNEL_NATIVE_LIBRARY;
        ReadScanners(scans, ui, options);
        const std::vector<std::string> texts = ui.Texts();
        bool named = texts.size() == 2 && texts[0] == ScannerTexts::NoPermission(Sim.Node(), 5) &&
                     texts[1] == ScannerTexts::NoScannerFound;
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // rfind at position 0 matches only at the start, so this checks that the text begins with the
    // permission message.
    EXPECT_EQ(ScannerTexts::NoPermission("/dev/ttyUSB0", 5)
                  .rfind("Keine Berechtigung für /dev/ttyUSB0: Zugriff verweigert", 0),
              0u);
}

// Several simulated scanners in one scanner list, read with our library.
class NativeWalk : public ::testing::Test
{
protected:
    // Starts the scanners and lists them as COM1, COM2, ...
    void List(const std::vector<TPtyScanner*>& scanners)
    {
        // Ports count from 1 in the order given, so scanner n is listed as COMn with key Sn.
        std::string lines;
        int port = 1;
        for (TPtyScanner* scanner : scanners) {
            scanner->Start();
            lines += "S" + std::to_string(port) + "\tOpticon USB Code Reader (COM" +
                     std::to_string(port) + ")\t" + scanner->Node() + "\n";
            ++port;
        }
        WriteFileBytes(Dir / "registry.txt", lines);
    }
    TScannerWalkOptions Options()
    {
        TScannerWalkOptions options;
        options.LibraryFile = QUARNEL_NATIVE_LIBRARY;
        options.Registry = &Registry;
        return options;
    }
    // Looks for an exact, whole text among those Ui recorded.
    bool Has(const std::string& text) const
    {
        const std::vector<std::string> texts = Ui.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    TTempDir Dir;
    TScopedEnv RegistryFile{"QUARNEL_SCANNER_REGISTRY", (Dir / "registry.txt").string()};
    // The exchange's deadline short, so that a flooding scanner is given up
    // within a fraction of what the default allows.
    TScopedEnv Timing{"QUARNEL_SCANNER_TIMING",
                      "reply=400,gap=150,interrogate=800,retry=100,tries=3,exchange=1500"};
    // Registry is declared after Dir, whose path it takes.
    TFileScannerRegistry Registry{Dir / "registry.txt"};
    TRecordingDialogs Ui;
    TzeScanList Scans;
};

// Every doubtful or impossible stamp the four bytes can carry, through the
// serial protocol: kept with its raw stamp, never dated, named once, and
// the scanner is read completely (it may be cleared once they are saved).
// Years before 2000 or after 2099 do not fit the stamp's six year bits; the
// check itself is in TimeStamp.DoubtfulAndImpossibleStampsAreNoScanTime.
TEST_F(NativeWalk, DoubtfulScannerTimesAreKeptRawAndNeverDated)
{
    struct TCase
    {
        const char* Name;
        std::array<uint8_t, 4> Stamp;
    };
    const TCase cases[] = {
        {"second 60", StampBytes(2025, 6, 15, 7, 58, 60)},
        {"second 61", StampBytes(2025, 6, 15, 7, 58, 61)},
        {"second 62", StampBytes(2025, 6, 15, 7, 58, 62)},
        {"second 63", StampBytes(2025, 6, 15, 7, 58, 63)},
        {"day 0", StampBytes(2025, 6, 0, 7, 58, 12)},
        {"month 13", StampBytes(2025, 13, 15, 7, 58, 12)},
        {"month 0", StampBytes(2025, 0, 15, 7, 58, 12)},
        {"31 April", StampBytes(2025, 4, 31, 7, 58, 12)},
    };
    // M0012 has a valid stamp, so it is the only scan with a real time. Each case adds one P
    // barcode named after it.
    TPtyScanner sim;
    sim.AddRecord(0x03, "M0012", StampBytes(2025, 6, 15, 7, 0, 0));
    for (const TCase& c : cases)
        sim.AddRecord(0x03, std::string("P") + c.Name, c.Stamp);
    List({&sim});
    std::vector<TScannerRead> reads;
    EXPECT_TRUE(ReadScanners(Scans, Ui, Options(), nullptr, &reads));
    ASSERT_EQ(Scans.Count(), 1 + static_cast<int>(std::size(cases)));
    for (const TCase& c : cases) {
        const TzeScan* found = nullptr;
        for (int i = 0; i < Scans.Count(); ++i)
            if (Scans[i]->Barcode == std::string("P") + c.Name)
                found = Scans[i];
        ASSERT_NE(found, nullptr) << c.Name;
        // A doubtful stamp gives ScanTime 0, and the raw four bytes are kept instead.
        EXPECT_EQ(found->ScanTime, 0) << c.Name << ": no made-up time";
        ASSERT_TRUE(found->RawTimeStamp().has_value()) << c.Name;
        EXPECT_EQ(*found->RawTimeStamp(), RawTimeStamp(c.Stamp)) << c.Name;
    }
    ASSERT_EQ(reads.size(), 1u);
    // All eight doubtful stamps are counted, yet the read is Complete, so none of them keeps the
    // scanner from being cleared.
    EXPECT_EQ(reads[0].DoubtfulTimes, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(reads[0].Complete());
    EXPECT_TRUE(Has(ScannerTexts::DoubtfulTimes("123456", static_cast<int>(std::size(cases)))));
    EXPECT_NE(ScannerTexts::DoubtfulTimes("123456", 1).find("set-scanner-time"), std::string::npos);

    // Saved as they are, the scanner is cleared; nothing is lost.
    TRecordingDialogs clearUi;
    // The scans just read serve as the saved list, so everything on the scanner counts as saved
    // and the scanner is cleared.
    const TSafeClearReport cleared = ClearSavedScanners(Scans, clearUi, Options());
    EXPECT_EQ(cleared.Cleared, 1) << ::testing::PrintToString(clearUi.Texts());
    EXPECT_TRUE(sim.Records().empty());

    // No booking starts at a made-up time: only the real badge is booked.
    TzeProjektBuchungslist bookings;
    TzePersonalScannerList personal;
    bookings.RebuildFromScans(Scans, personal);
    // M0012 is the only scan with a real time, so every booking built must start at its 07:00.
    for (int i = 0; i < bookings.Count(); ++i)
        EXPECT_EQ(bookings[i]->Begin, EncodeDateTime(2025, 6, 15, 7, 0, 0));
}

// A scanner that floods the line and one that trickles a byte every 90 ms
// (a 20-record reply would take half a minute) are given up at the
// exchange's deadline and named; nothing of them is taken or cleared; the
// scanner after them is read.
TEST_F(NativeWalk, EndlessAndTricklingScannersFailAndTheOthersAreRead)
{
    // In both faulty scanners only the get-data reply is affected. Interrogation works, so each
    // scanner is known by its ID before its read fails.
    TPtyScanner endless, trickling, good;
    endless.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x11});
    endless.AddRecord(0x03, "M1001", StampBytes(2025, 6, 15, 7, 0, 0));
    endless.SetFaults(Faults([](TPtyFaults& f) {
        f.Endless = true;
        f.Only = Csp2Wire::CmdGetData;
    }));
    trickling.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x22});
    // Each record is 11 bytes (length, code, five characters, four stamp bytes), so the reply is
    // about 233 bytes. At 90 ms a byte that is about 21 seconds, far beyond the 1500 ms exchange
    // deadline.
    for (int i = 0; i < 20; ++i)
        trickling.AddRecord(0x03, "P" + std::to_string(1000 + i), StampBytes(2025, 6, 15, 8, i, 0));
    trickling.SetFaults(Faults([](TPtyFaults& f) {
        f.GapMs = 90;
        f.Only = Csp2Wire::CmdGetData;
    }));
    good.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x33});
    good.AddRecord(0x03, "M1003", StampBytes(2025, 6, 15, 9, 0, 0));
    List({&endless, &trickling, &good});

    std::vector<TScannerRead> reads;
    ReadScanners(Scans, Ui, Options(), nullptr, &reads);
    ASSERT_EQ(Scans.Count(), 1);
    EXPECT_EQ(Scans[0]->Barcode, "M1003");
    // The scanners' ID texts are 11 and 22, the leading zero bytes dropped.
    EXPECT_TRUE(Has(ScannerTexts::EndlessSender("11")));
    EXPECT_TRUE(Has(ScannerTexts::EndlessSender("22")));
    EXPECT_FALSE(Has(ScannerTexts::ReadOne)) << "no success after an error";
    // ReadPartly(1, 3) means one of three scanners was read.
    EXPECT_TRUE(Has(ScannerTexts::ReadPartly(1, 3)));
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_TRUE(reads[0].Failed);
    EXPECT_TRUE(reads[1].Failed);
    EXPECT_TRUE(reads[2].Complete());
    // The failed scanners keep all their records.
    EXPECT_EQ(endless.Records().size(), 1u);
    EXPECT_EQ(trickling.Records().size(), 20u);
}

// The whole read-out's deadline and a stop (signal, Cancel) end the walk
// between two exchanges: the scanner being read is not taken, the next
// ones are not tried, and the walk says so.
TEST_F(NativeWalk, TheReadOutsDeadlineAndAStopEndTheWalk)
{
    TPtyScanner first, second;
    first.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x11});
    first.AddRecord(0x03, "M1001", StampBytes(2025, 6, 15, 7, 0, 0));
    second.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x22});
    second.AddRecord(0x03, "M1002", StampBytes(2025, 6, 15, 7, 0, 0));
    List({&first, &second});
    {
        TScannerWalkOptions options = Options();
        // A deadline of zero has already passed before the first scanner, so nothing is read.
        options.Deadline = std::chrono::milliseconds(0);
        TScannerWalkReport report;
        ReadScanners(Scans, Ui, options, &report);
        EXPECT_TRUE(report.DeadlinePassed);
        EXPECT_EQ(Scans.Count(), 0);
        EXPECT_TRUE(Has(ScannerTexts::WalkDeadline));
    }
    {
        // Asked once before the first scanner, once after its ID: the stop
        // comes while the first scanner is read.
        int asked = 0;
        TScannerWalkOptions options = Options();
        // Stop returns true from its third call on.
        options.Stop = [&] { return ++asked > 2; };
        TScannerWalkReport report;
        std::vector<TScannerRead> reads;
        ReadScanners(Scans, Ui, options, &report, &reads);
        EXPECT_TRUE(report.Stopped);
        EXPECT_EQ(Scans.Count(), 0);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_TRUE(reads[0].Failed);
        EXPECT_TRUE(Has(ScannerTexts::ReadStopped("11")));
    }
    // Neither the deadline nor the stop takes or clears anything.
    EXPECT_EQ(first.Records().size(), 1u);
    EXPECT_EQ(second.Records().size(), 1u);
}

// The clear takes only what the check read saw: a barcode scanned between
// the check read and the clear keeps the scanner as it is. A barcode the
// scan record cannot hold whole keeps its scanner too; one with a scan
// missing from the saved list as well.
TEST_F(NativeWalk, TheSafeClearKeepsWhatWasNotSaved)
{
    TPtyScanner scannedMeanwhile, unwhole, unsaved, saved;
    scannedMeanwhile.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x11});
    scannedMeanwhile.AddRecord(0x03, "M1001", StampBytes(2025, 6, 15, 7, 0, 0));
    // P2001 appears only after the walk's read, so the scans read here lack it.
    scannedMeanwhile.AddRecordAfterNextRead(0x03, "P2001", StampBytes(2025, 6, 15, 7, 5, 0));
    unwhole.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x22});
    // \0 and 02 are separate literals so that the octal escape takes no digits. The length 6 keeps
    // the NUL, where a plain char pointer would end.
    unwhole.AddRecord(0x03,
                      std::string("P20\0"
                                  "02",
                                  6),
                      StampBytes(2025, 6, 15, 7, 0, 0));
    // A 45-character barcode; with the NUL one, the test expects two unwhole barcodes.
    unwhole.AddRecord(0x03, "P" + std::string(44, '3'), StampBytes(2025, 6, 15, 7, 1, 0));
    unsaved.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x33});
    unsaved.AddRecord(0x03, "M1003", StampBytes(2025, 6, 15, 7, 0, 0));
    saved.SetDeviceId({0, 0, 0, 0, 0, 0, 0, 0x44});
    // This scan is saved below as M1004, and the clear must still count it as saved.
    saved.AddRecord(0x03, "M1004$2", StampBytes(2025, 6, 15, 7, 0, 0));
    List({&scannedMeanwhile, &unwhole, &unsaved, &saved});

    std::vector<TScannerRead> reads;
    ReadScanners(Scans, Ui, Options(), nullptr, &reads);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_FALSE(reads[1].Complete());
    EXPECT_EQ(reads[1].UnwholeBarcodes, 2);
    EXPECT_TRUE(Has(ScannerTexts::UnwholeBarcodes("22", 2)));
    // The barcode with the NUL is in the scans unchanged.
    EXPECT_NE(Scans.IndexOfScan(TzeScan("22",
                                        std::string("P20\0"
                                                    "02",
                                                    6),
                                        "Code 128", EncodeDateTime(2025, 6, 15, 7, 0, 0), "")),
              -1)
        << "kept as received";
    // The saved list lacks the third scanner's scan; the badge is saved in
    // the form the booking engine of older versions left ("M1004").
    TzeScanList savedList;
    for (int i = 0; i < Scans.Count(); ++i) {
        const TzeScan& s = *Scans[i];
        // Leaves out the third scanner's M1003 and the fourth's M1004$2; M1004$2 is added back
        // below as M1004.
        if (s.Barcode != "M1003" && s.Barcode != "M1004$2")
            savedList.AddScan(s.ScannerId, s.Barcode, s.CodeType, s.ScanTime, s.BookingText);
    }
    savedList.AddScan("44", "M1004", "Code 128", EncodeDateTime(2025, 6, 15, 7, 0, 0), "");
    // The first scanner got a scan after its read-out; say a second
    // read-out saved it. Its check read will see both, then one more is
    // scanned before the clear.
    EXPECT_EQ(scannedMeanwhile.Records().size(), 2u);
    savedList.AddScan("11", "P2001", "Code 128", EncodeDateTime(2025, 6, 15, 7, 5, 0), "");
    // This record is added after the clear's check read. The check sees M1001 and P2001, both
    // saved, but by the clear the scanner holds a scan the check never saw.
    scannedMeanwhile.AddRecordAfterNextRead(0x03, "P2002", StampBytes(2025, 6, 15, 7, 6, 0));
    // The completeness callback leaves out 22, whose read was incomplete.
    const std::set<std::string> complete{"11", "33", "44"};

    TRecordingDialogs ui;
    const TSafeClearReport report = ClearSavedScanners(
        savedList, ui, Options(), [&](const std::string& id) { return complete.count(id) > 0; });
    const std::vector<std::string> texts = ui.Texts();
    auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    // Only scanner 44 is cleared. 11 keeps its new scan, 22 is incomplete, and 33 has one unsaved
    // scan, so three are kept.
    EXPECT_EQ(report.Cleared, 1);
    EXPECT_EQ(report.Kept, 3);
    EXPECT_TRUE(saved.Records().empty());
    EXPECT_EQ(scannedMeanwhile.Records().size(), 3u) << "nothing cleared, nothing lost";
    EXPECT_EQ(unwhole.Records().size(), 2u);
    EXPECT_EQ(unsaved.Records().size(), 1u);
    // Each kept scanner gets the text for its reason, and the summary of one cleared scanner comes
    // last.
    EXPECT_TRUE(has(ScannerTexts::NotClearedNewScans(ScannerName("11", 1))));
    EXPECT_TRUE(has(ScannerTexts::NotClearedIncomplete(ScannerName("22", 2))));
    EXPECT_TRUE(has(ScannerTexts::NotClearedUnsaved(ScannerName("33", 3), 1)));
    EXPECT_EQ(texts.back(), ScannerTexts::SafeClearSummary(1));
}

} // namespace
