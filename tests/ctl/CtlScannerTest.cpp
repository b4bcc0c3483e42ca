// quarnelctl with Quarnel's own scanner library (found beside the tool, as
// installed) and scanners simulated on pseudo-terminals.

#include "ProcessRun.h"
#include "PtyScanner.h"
#include "TestSupport.h"
#include "booking/DomainData.h"
#include "booking/ZeProjektBuchung.h"
#include "scanner/ScannerReadout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <set>

namespace {

using ScanSim::StampBytes;
using ScanSim::TPtyScanner;

using TRun = TProcessRun;

// Passes straight through to RunProcess, so each helper below collects the exit code and the
// captured output and error text of one finished run.
TRun RunProgram(const QString& program, const QStringList& args,
                const std::map<QString, QString>& variables)
{
    return RunProcess(program, args, variables);
}

// Each test gets a fresh demo installation in its own temporary directory and two simulated
// scanners: Anna holds two records and Bert holds one. A registry file makes the tool find both
// scanners.
class CtlScanners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The demo tool fills Inst() first; every later quarnelctl call works on that installation
        // through --dir.
        TRun demo = RunProgram(QUARNEL_DEMO_EXE, {Q(Inst())}, {});
        ASSERT_EQ(demo.Code, 0) << demo.Err;
        Anna.SetDeviceId({0, 0, 0, 0, 0, 0, 0x0A, 0x01});
        Anna.AddRecord(0x03, "M0012", StampBytes(2025, 6, 16, 7, 0, 0));
        Anna.AddRecord(0x03, "P1234/25", StampBytes(2025, 6, 16, 7, 0, 5));
        Bert.SetDeviceId({0, 0, 0, 0, 0, 0, 0x0B, 0x02});
        Bert.AddRecord(0x03, "M0013", StampBytes(2025, 6, 16, 8, 0, 0));
        Anna.Start();
        Bert.Start();
        // Each registry line is tab-separated: entry letter, description, device node. The
        // "scanners" listing reports these as "Eintrag A: Opticon USB Code Reader (COM1)" with the
        // node as "Gerät".
        WriteFileBytes(Dir / "registry.txt", "A\tOpticon USB Code Reader (COM1)\t" + Anna.Node() +
                                                 "\n" + "B\tBarcode Scanner (COM2)\t" +
                                                 Bert.Node() + "\n");
    }

    static QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
    std::filesystem::path Inst() const { return Dir / "inst"; }

    // The tool on the installation, with the default scanner library.
    TRun Ctl(QStringList args)
    {
        // Prepending in this order puts "--dir" before the path. For example, Ctl({"scanners"})
        // runs quarnelctl --dir <Dir>/inst scanners.
        args.prepend(Q(Inst()));
        args.prepend("--dir");
        return RunProgram(
            QUARNELCTL_EXE, args,
            {{"QUARNEL_SCANNER_REGISTRY", Q(Dir / "registry.txt")},
             {"QUARNEL_SCANNER_TIMING", "reply=500,gap=150,interrogate=1000,retry=100"}});
    }

    std::set<std::string> SavedBarcodes()
    {
        // Collects the "Barcode" field of every saved scan as JSON. A failed list only records a
        // failure and goes on, so the set can come back empty. Because it is a set, count() below
        // tests presence, not repetition.
        TRun list = Ctl({"list", "scans", "--all", "--format", "json"});
        EXPECT_EQ(list.Code, 0) << list.Err;
        std::set<std::string> barcodes;
        for (const auto& row : QJsonDocument::fromJson(QByteArray::fromStdString(list.Out)).array())
            for (const QString& key : row.toObject().keys())
                if (key == "Barcode")
                    barcodes.insert(row.toObject()[key].toString().toStdString());
        return barcodes;
    }

    TTempDir Dir;
    TPtyScanner Anna, Bert;
};

TEST_F(CtlScanners, ListsReadsClearsAndSetsTheTimeOfTwoScanners)
{
    TRun scanners = Ctl({"scanners"});
    ASSERT_EQ(scanners.Code, 0) << scanners.Err;
    EXPECT_NE(scanners.Out.find(
                  "Eintrag A: Opticon USB Code Reader (COM1)\n  Gerät:        " + Anna.Node() +
                  ", Port 1\n  antwortet:    ja\n  Geräte-ID:    A01\n"
                  "  Software:     RBBV0216\n  Akku:         in "
                  "Ordnung\n  Barcodes:     2\n"),
              std::string::npos)
        << scanners.Out;
    EXPECT_NE(scanners.Out.find("Geräte-ID:    B02"), std::string::npos) << scanners.Out;
    EXPECT_NE(scanners.Out.find("2 Scanner antworten"), std::string::npos) << scanners.Out;
    // The listing must report Anna's two barcodes and still leave both records in the simulator.
    EXPECT_EQ(Anna.Records().size(), 2u) << "listing deletes nothing";

    TRun time = Ctl({"set-scanner-time"});
    ASSERT_EQ(time.Code, 0) << time.Err;
    EXPECT_NE(time.Err.find("Die aktuelle Uhrzeit wurde an 2 Scanner übertragen"),
              std::string::npos)
        << time.Err;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    for (const TPtyScanner* sim : {&Anna, &Bert}) {
        // Clock bytes 3 to 5 hold day, month and two-digit year. On 16 June 2025, tm_year is 125,
        // so the expected values are 16, 6 and 125 + 1900 - 2000 = 25.
        const std::array<uint8_t, 6> clock = sim->Clock();
        EXPECT_EQ(clock[3], today.tm_mday);
        EXPECT_EQ(clock[4], today.tm_mon + 1);
        EXPECT_EQ(clock[5], today.tm_year + 1900 - 2000);
    }

    // Only Bert reports a weak battery, so the warning must name B02 alone while both scanners are
    // still read and cleared.
    ScanSim::TPtyFaults weak;
    weak.LowBattery = true;
    Bert.SetFaults(weak);
    TRun read = Ctl({"read-scanners", "--clear", "--trace", Q(Dir / "trace.txt")});
    ASSERT_EQ(read.Code, 0) << read.Err;
    EXPECT_NE(read.Err.find("Es wurden die Daten aus 2 Scannern ausgelesen"), std::string::npos)
        << read.Err;
    EXPECT_NE(read.Err.find("Es wurden die Daten aus 2 Scannern gelöscht"), std::string::npos)
        << read.Err;
    EXPECT_NE(read.Err.find("Warnung: Der Akku des Scanners B02 ist schwach."), std::string::npos)
        << read.Err;
    const std::set<std::string> saved = SavedBarcodes();
    for (const char* barcode : {"M0012", "P1234/25", "M0013"})
        EXPECT_EQ(saved.count(barcode), 1u) << barcode;
    EXPECT_TRUE(Anna.Records().empty());
    EXPECT_TRUE(Bert.Records().empty());
    // Each scanner was cleared after Scanlist.bin had been written.
    struct stat st
    {};
    ASSERT_EQ(::stat((Inst() / "Scanlist.bin").c_str(), &st), 0);
    // Converts the file's modification time to a system_clock time point so it can be compared
    // with each simulator's LastClear().
    const auto savedAt = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    EXPECT_GT(Anna.LastClear(), savedAt);
    EXPECT_GT(Bert.LastClear(), savedAt);
    const std::string trace = ReadFileBytes(Dir / "trace.txt");
    EXPECT_NE(trace.find("öffnen: " + Anna.Node()), std::string::npos) << trace;
    EXPECT_NE(trace.find("öffnen: " + Bert.Node()), std::string::npos) << trace;
    // The trace must contain this exact byte sequence, besides naming both device nodes it opened.
    EXPECT_NE(trace.find("> 02 02 00 9F 2E"), std::string::npos) << trace;

    // A record added after the read must be removed by clear-scanners; --yes takes the place of
    // the confirmation prompt.
    Anna.AddRecord(0x03, "E", StampBytes(2025, 6, 16, 12, 0, 0));
    TRun clear = Ctl({"clear-scanners", "--yes"});
    ASSERT_EQ(clear.Code, 0) << clear.Err;
    EXPECT_TRUE(Anna.Records().empty());
}

TEST_F(CtlScanners, NoClearWhenTheScansCannotBeSaved)
{
    // A damaged scan list is never overwritten, so nothing is saved and
    // nothing may be deleted in the scanners.
    WriteFileBytes(Inst() / "Scanlist.bin", "damaged");
    TRun read = Ctl({"read-scanners", "--clear"});
    EXPECT_NE(read.Code, 0);
    EXPECT_EQ(Anna.Records().size(), 2u);
    EXPECT_EQ(Bert.Records().size(), 1u);
    // A default time point means Anna was never cleared at all.
    EXPECT_EQ(Anna.LastClear(), std::chrono::system_clock::time_point{});
}

// A doubtful scanner clock: the scan is kept with its raw stamp and saved,
// so the scanner is cleared; it makes no booking; an unattended run says so
// and ends with 1.
TEST_F(CtlScanners, ADoubtfulScannerTimeIsNamedEvenWhenQuiet)
{
    // Second 63 cannot exist, so this record's stamp is doubtful.
    Bert.AddRecord(0x03, "P1234/26", StampBytes(2025, 6, 16, 8, 30, 63));
    TRun read = Ctl({"--quiet", "read-scanners", "--clear"});
    // With --quiet the run still ends with 1, and the warning counts one doubtful time on B02.
    EXPECT_EQ(read.Code, 1) << read.Err;
    EXPECT_NE(read.Err.find("Warnung: " + ScannerTexts::DoubtfulTimes("B02", 1)), std::string::npos)
        << read.Err;
    EXPECT_EQ(SavedBarcodes().count("P1234/26"), 1u);
    EXPECT_TRUE(Anna.Records().empty());
    EXPECT_TRUE(Bert.Records().empty()) << "saved raw, so it may be cleared";
    // The domain classes are registered before the saved list is loaded back.
    RegisterDomainClasses();
    const TScanListContent saved = LoadScanList(Inst() / "Scanlist.bin");
    // Every booking must carry a non-zero Begin; the doubtful scan produced none.
    for (int i = 0; i < saved.Bookings->Count(); ++i)
        EXPECT_NE((*saved.Bookings)[i]->Begin, 0) << "no booking at a made-up time";
}

TEST_F(CtlScanners, NoAnsweringScannerIsAnError)
{
    ScanSim::TPtyFaults silent;
    silent.NoAnswer = true;
    Anna.SetFaults(silent);
    Bert.Stop();
    TRun scanners = Ctl({"scanners"});
    // Anna is silent and Bert is stopped, so no scanner answers and the command ends with 1.
    // Anna's entry is still listed as not answering.
    EXPECT_EQ(scanners.Code, 1);
    EXPECT_NE(scanners.Out.find("antwortet:    nein (Kommunikationsfehler)"), std::string::npos)
        << scanners.Out;
    EXPECT_NE(scanners.Err.find("Es wurde kein Opticon Scanner gefunden!"), std::string::npos)
        << scanners.Err;
}

TEST_F(CtlScanners, TheSimulatorToolServesAPty)
{
    QProcess sim;
    sim.start(QUARNEL_SCANNER_SIM_EXE, {"--pty", "--id", "0000000000C0FFEE", "--barcode",
                                        "2025-06-16 09:00:00 3 P42", "--fault", "low-battery"});
    // The simulator prints its pseudo-terminal path as its first output line; the check requires a
    // /dev/pts/ prefix.
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const std::string node = sim.readLine().trimmed().toStdString();
    ASSERT_EQ(node.rfind("/dev/pts/", 0), 0u) << node;
    // The registry is replaced by this single entry, S, so only the standalone simulator is asked.
    WriteFileBytes(Dir / "registry.txt", "S\tOpticon USB Code Reader (COM3)\t" + node + "\n");
    TRun scanners = Ctl({"scanners"});
    // The simulator is stopped before any assertion, so a failing ASSERT that returns early cannot
    // leave it running.
    sim.terminate();
    sim.waitForFinished(5000);
    ASSERT_EQ(scanners.Code, 0) << scanners.Err;
    EXPECT_NE(scanners.Out.find("Geräte-ID:    C0FFEE"), std::string::npos) << scanners.Out;
    EXPECT_NE(scanners.Out.find("Akku:         schwach"), std::string::npos) << scanners.Out;
    EXPECT_NE(scanners.Out.find("Barcodes:     1"), std::string::npos) << scanners.Out;
}

} // namespace
