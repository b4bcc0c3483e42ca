/*
 * Runs walks over the scanners. A walk loads the scanner library, steps through the registry's
 * sub-keys, finds a scanner on each port their friendly names give, and runs one action on every
 * scanner that answers. WalkWithSummary owns the library, the end check and the summary.
 * WalkScanners does the stepping and counting in a TScannerWalkReport, which is reset at the start
 * of every walk. ReadScanners, ClearScanners and SetScannersTime supply the actions: reading
 * barcodes into a scan list, clearing, and setting the clock. The ScannerTexts functions build the
 * messages shown along the way.
 */
#include "scanner/ScannerReadout.h"

#include "persist/Log.h"
#include "persist/Text.h"
#include "scanner/ScannerData.h"

#include <chrono>
#include <tuple>
#include <utility>

namespace ScannerTexts {

std::string LibraryMissingText(const std::string& libraryFile)
{
#ifdef _WIN32
    (void)libraryFile;
    return LibraryMissing;
#else
    // A bare name is looked for as the dynamic loader looks for it.
    std::string searched = libraryFile;
    if (searched.find('/') == std::string::npos && searched.find(".so") == std::string::npos)
        searched = "lib" + searched + ".so";
    return std::string(LibraryMissing) + "\r\nGesucht wurde \"" + searched +
           "\". Installieren Sie die Scannerbibliothek dort, wo der Systemlader sie findet, "
           "oder nennen Sie ihre Datei in der Umgebungsvariablen QUARNEL_CSP2_LIBRARY; siehe "
           "docs/administration.md, Abschnitt \"Real scanners on Linux\".";
#endif
}

std::string RestoreFailed(const std::string& friendlyName, int code)
{
    return "Beim schließen des COM Ports \"" + friendlyName +
           "\" ist ein Fehler aufgetreten. Fehlermeldung: " + Csp2ErrorText(code);
}

std::string ClearFailed(const std::string& deviceIdText, int code)
{
    return "Die Daten des Scanners " + deviceIdText +
           " konnten nicht gelöscht werden. Fehlermeldung: " + Csp2ErrorText(code);
}

std::string TimeFailed(const std::string& deviceIdText, int code)
{
    return "Die Uhrzeit konnte nicht an den Scanner " + deviceIdText +
           " übertragen werden. Fehlermeldung: " + Csp2ErrorText(code);
}

std::string NoPermission(const std::string& node, int code)
{
    return "Keine Berechtigung für " + node + ": " + Csp2ErrorText(code) +
           ". Abhilfe: die udev-Regel 60-quarnel-scanners.rules installieren (siehe "
           "docs/administration.md) oder den Benutzer in die Gruppe \"dialout\" aufnehmen und "
           "neu anmelden.";
}

std::string LowBattery(const std::string& deviceIdText)
{
    return "Der Akku des Scanners " + deviceIdText + " ist schwach. Bitte den Scanner bald laden.";
}

std::string DeviceIdUnreadable(int code)
{
    return "Kann Device ID nicht lesen (" + Csp2ErrorText(code) + ")";
}

std::string BadPacketLength(int number, int length)
{
    return "Der aus dem Scanner ausgelesene Barcode Nr. " + std::to_string(number) +
           " hat eine ungültige Länge (" + std::to_string(length) +
           ") und wird übersprungen. Bitte prüfen!";
}

std::string DoubtfulTimes(const std::string& deviceIdText, int count)
{
    return "Scanner " + deviceIdText + ": " +
           (count == 1 ? std::string("1 Scan") : std::to_string(count) + " Scans") + " mit \"" +
           DoubtfulStampReason +
           "\". Sie werden mit dem Zeitstempel des Scanners aufbewahrt, rot angezeigt und nicht "
           "gebucht. Bitte die Uhrzeit an den Scanner übertragen (quarnelctl set-scanner-time).";
}

std::string UnwholeBarcodes(const std::string& deviceIdText, int count)
{
    return "Scanner " + deviceIdText + ": " +
           (count == 1 ? std::string("1 Barcode enthält")
                       : std::to_string(count) + " Barcodes enthalten") +
           " ein Nullzeichen oder mehr als " + std::to_string(MaxBarcodeBytes) +
           " Zeichen. Sie werden so aufbewahrt, wie der Scanner sie sendet; der Scanner wird "
           "nicht gelöscht. Bitte prüfen!";
}

std::string EndlessSender(const std::string& deviceIdText)
{
    return "Scanner " + deviceIdText +
           " sendet ohne Ende: von ihm wurde nichts übernommen und nichts gelöscht.";
}

std::string ReadStopped(const std::string& deviceIdText)
{
    return "Das Auslesen wurde abgebrochen: von Scanner " + deviceIdText +
           " wurde nichts übernommen und nichts gelöscht.";
}

std::string ReadPartly(int read, int found)
{
    return "Es wurden die Daten aus " + std::to_string(read) + " von " + std::to_string(found) +
           " Scannern ausgelesen.";
}

} // namespace ScannerTexts

bool ConfirmWithCancel(const std::vector<std::string>& commandLine)
{
    // Index 0 is skipped as the program name, so only real arguments count.
    for (std::size_t i = 1; i < commandLine.size(); ++i)
        if (commandLine[i] == "/d" || commandLine[i] == "/D")
            return true;
    return false;
}

namespace {

std::string CountText(const std::string& format, int count)
{
    std::string text = format;
    // Only the first "%d" is replaced. A format without one comes back unchanged.
    std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

// Steps through the sub-keys and runs the action on every scanner that
// answers, counting them in the report (kept up to date should the action
// throw). ended is asked before each scanner.
void WalkScanners(const TScannerAction& action, IUserDialogs& ui, TCsp2Library& library,
                  IScannerRegistry& registry, TScannerWalkReport& report,
                  const std::function<bool()>& ended)
{
    // The count lives in the report itself, so it is current even when the action throws.
    int& count = report.Scanners;
    std::optional<std::vector<std::string>> subKeys = registry.SubKeyNames();
    // A missing key and an empty key both end the walk before any scanner, with the report's count
    // still 0.
    if (!subKeys) {
        ShowError(ui, ScannerTexts::NoKey);
        return;
    }
    if (subKeys->empty()) {
        ShowError(ui, ScannerTexts::EmptyKey);
        return;
    }
    const long long total = static_cast<long long>(subKeys->size());
    long long done = 0;
    for (const std::string& subKey : *subKeys) {
        // The end check runs before each sub-key. Only a passed deadline is announced; a stop is
        // not.
        if (ended()) {
            if (report.DeadlinePassed)
                ShowWarning(ui, ScannerTexts::WalkDeadline);
            return;
        }
        // Post-increment: the first sub-key shows 0 of total.
        ui.Progress("Scanner " + subKey, done++, total);
        if (!registry.OpenSubKey(subKey)) {
            ShowError(ui, ScannerTexts::SubKeyUnreadable);
            continue;
        }
        std::optional<std::string> name = registry.FriendlyName(subKey);
        // A sub-key without a friendly name is passed over without a message.
        if (!name)
            continue;
        for (const char* prefix : FriendlyNamePrefixes) {
            if (name->rfind(prefix, 0) != 0)
                continue;
            std::optional<int> port = PortNumberOf(*name, prefix);
            if (!port) {
                ShowError(ui, ScannerTexts::PortNotANumber);
                // One friendly name with no readable port ends the whole walk, not just this
                // sub-key.
                return;
            }
            if (int opened = library.csp2InitEx(*port); opened != 0) {
                // A node that exists but may not be opened is the one failure
                // the user can mend; every other port is passed over silently.
                if (opened == Csp2AccessDenied)
                    ShowError(ui, ScannerTexts::NoPermission(ScannerDeviceNode(*port), opened));
                continue;
            }
            // 0 means a scanner answered. It is counted before the action runs, so a throwing
            // action still leaves it counted.
            const int interrogated = library.csp2Interrogate();
            if (interrogated == 0) {
                ++count;
                action(library, *port);
                // The break ends the prefix loop, so a scanner is handled once per sub-key.
                break;
            }
            // A device that floods the line is no silent port: it is named.
            if (interrogated == Csp2EndlessReply)
                ShowError(ui, ScannerTexts::EndlessSender(*name));
            // The port is closed here only after the interrogation failed.
            int closed = library.csp2Restore();
            if (closed != 0)
                ShowError(ui, ScannerTexts::RestoreFailed(*name, closed));
        }
    }
    // The final progress is reached only when every sub-key was visited. The early returns skip
    // it.
    ui.Progress("Scanner", total, total);
}

// The texts of a walk's summary. Partly, when given, is the summary when
// some scanners failed, so that no success is reported after an error.
struct TSummaryTexts
{
    // These are references, so a TSummaryTexts must not outlive the strings it is built from.
    const std::string& One;
    const std::string& Many;
    std::string (*Partly)(int read, int found) = nullptr;
};

// The summary's type and text for found scanners of which failed refused
// the action; no text when every scanner found refused it (each said so).
std::pair<TMsgType, std::string> Summary(int found, int failed, const TSummaryTexts& texts)
{
    // No scanner found is an error in its own right.
    if (found == 0)
        return {TMsgType::Error, ScannerTexts::NoScannerFound};
    const int count = found - failed;
    // For example, found 2 and failed 2 gives an error with no text, since every scanner already
    // showed its own.
    if (count <= 0)
        return {TMsgType::Error, std::string()};
    // Found 3 and failed 1 with Partly set gives a warning built from (2, 3). Without Partly it
    // gives the information text for 2.
    if (failed > 0 && texts.Partly)
        return {TMsgType::Warning, texts.Partly(count, found)};
    return {TMsgType::Information, count == 1 ? texts.One : CountText(texts.Many, count)};
}

bool ShowSummary(IUserDialogs& ui, const TScannerWalkReport& report, const TSummaryTexts& texts,
                 bool confirmWithCancel)
{
    auto [type, text] = Summary(report.Scanners, report.Failed, texts);
    // With no dialog there is nothing to cancel, so an error counts as confirmed.
    if (type == TMsgType::Error) {
        if (!text.empty())
            ShowError(ui, text);
        return true;
    }
    TMsgResult answer =
        ui.Message(type, text, confirmWithCancel ? TMsgButtons::OkCancel : TMsgButtons::Ok);
    // Only Ok confirms. Cancel, offered when confirmWithCancel is set, gives false.
    return answer == TMsgResult::Ok;
}

// Whether the walk is to end now: asked before every exchange. Notes why in
// the report.
class TWalkEnd
{
public:
    TWalkEnd(const TScannerWalkOptions& options, TScannerWalkReport& report)
        : FStop(options.Stop), FDeadline(std::chrono::steady_clock::now() + options.Deadline),
          FReport(report)
    {}
    bool operator()() const
    {
        // Once a flag is set it stays set, and the stop function is not asked again.
        if (FReport.Stopped || FReport.DeadlinePassed)
            return true;
        // Stop is asked before the deadline, so when both apply only Stopped is recorded.
        if (FStop && FStop())
            FReport.Stopped = true;
        else if (std::chrono::steady_clock::now() >= FDeadline)
            FReport.DeadlinePassed = true;
        return FReport.Stopped || FReport.DeadlinePassed;
    }

private:
    std::function<bool()> FStop;
    std::chrono::steady_clock::time_point FDeadline;
    TScannerWalkReport& FReport;
};

bool WalkWithSummary(const TScannerAction& action, IUserDialogs& ui, const TSummaryTexts& texts,
                     const TScannerWalkOptions& options, TScannerWalkReport* report,
                     const std::function<void(const TWalkEnd&)>& started = {})
{
    TScannerWalkReport own;
    if (!report)
        report = &own;
    *report = {};
    // An empty LibraryFile means the default library file name.
    TCsp2Library library(options.LibraryFile.empty() ? Csp2LibraryFileName() : options.LibraryFile);
    if (!library.LoadCsp2Library()) {
        Log("Scannerbibliothek nicht geladen: " + library.LastError(), ltInfo);
        ShowError(ui, ScannerTexts::LibraryMissingText(library.FileName()));
        // A missing library ends the walk with false, and LibraryLoaded stays false.
        return false;
    }
    report->LibraryLoaded = true;
    std::unique_ptr<IScannerRegistry> ownRegistry;
    IScannerRegistry* registry = options.Registry;
    if (registry == nullptr) {
        ownRegistry = DefaultScannerRegistry();
        registry = ownRegistry.get();
    }
    // The deadline is counted from here, after the library is loaded.
    const TWalkEnd ended(options, *report);
    // The hook hands the end check to ReadScanners' action. It has to run before WalkScanners,
    // which calls that action.
    if (started)
        started(ended);
    try {
        WalkScanners(action, ui, library, *registry, *report, ended);
    } catch (...) {
        // The summary follows whatever way the walk ends, here at once: the
        // caller does not get to show it. The fault itself goes on to the
        // caller.
        ShowSummary(ui, *report, texts, options.ConfirmWithCancel);
        throw;
    }
    bool result = true;
    // The summary goes to the caller only when no answer is needed. In that case the result stays
    // true and nothing is shown.
    if (options.SummaryToCaller && !options.ConfirmWithCancel)
        std::tie(report->SummaryType, report->Summary) =
            Summary(report->Scanners, report->Failed, texts);
    else
        result = ShowSummary(ui, *report, texts, options.ConfirmWithCancel);
    // On this path the library is unloaded after the summary.
    library.UnloadCsp2Library();
    return result;
}

} // namespace

bool ForEachScanner(const TScannerAction& action, IUserDialogs& ui,
                    const std::string& oneScannerText, const std::string& manyScannersFormat,
                    const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    return WalkWithSummary(action, ui, {oneScannerText, manyScannersFormat}, options, report);
}

TScannerRead ReadScannerAction(TCsp2Library& library, TzeScanList& scans, IUserDialogs& ui,
                               const std::function<bool()>& stop)
{
    TScannerRead read;
    // Without a stop function the read never stops early.
    auto stopped = [&] { return stop && stop(); };
    std::array<uint8_t, DeviceIdBufferSize> id{};
    int result = library.csp2GetDeviceId(id.data(), DeviceIdBufferSize);
    // A negative result is a library error code.
    if (result < 0) {
        read.Failed = true;
        ShowError(ui, ScannerTexts::DeviceIdUnreadable(result));
        return read;
    }
    // Only the first eight of the buffer's nine bytes form the ID.
    read.Id = Latin1ToUtf8(DeviceIdText(std::span(id).first(8)));
    if (stopped()) {
        read.Failed = read.Stopped = true;
        return read;
    }
    const int packets = library.csp2ReadData();
    // No barcodes is no failure: Failed stays false.
    if (packets == 0) {
        ShowInformation(ui, ScannerTexts::NoBarcodes);
        return read;
    }
    if (packets < 0) {
        read.Failed = true;
        ShowError(ui, packets == Csp2EndlessReply ? ScannerTexts::EndlessSender(read.Id)
                                                  : Csp2ErrorText(packets));
        return read;
    }
    if (stopped()) {
        read.Failed = read.Stopped = true;
        return read;
    }
    // Records counts every packet, including those skipped below.
    read.Records = packets;
    // The scanner's records go into a list of their own first: the caller's
    // list takes them only once all of them were fetched.
    TzeScanList fresh;
    for (int i = 0; i < packets; ++i) {
        ui.Progress("Barcodes aus Scanner " + read.Id, i, packets);
        std::array<uint8_t, PacketBufferSize> buffer{};
        library.csp2GetPacket(buffer.data(), i, PacketBufferSize);
        TScannerPacket packet;
        // A packet that does not decode is skipped and warned about with its 1-based number and L.
        // It does not fail the read.
        if (DecodePacket(buffer, packet) != TPacketStatus::Ok) {
            ++read.SkippedPackets;
            ShowWarning(ui, ScannerTexts::BadPacketLength(i + 1, packet.Length));
            continue;
        }
        std::array<uint8_t, CodeTypeBufferSize> name{};
        library.csp2GetCodeType(packet.CodeId, name.data(), CodeTypeBufferSize);
        // The last byte stays the terminator whatever the library wrote.
        const std::string codeType =
            Latin1ToUtf8(BufferText(std::span(name).first(CodeTypeBufferSize - 1)));
        const std::string barcode = Latin1ToUtf8(packet.Barcode);
        if (!packet.Whole)
            ++read.UnwholeBarcodes;

        TDateTime scanTime = 0;
        // A stamp that gives no date and time is kept as its raw 32-bit value and counted as
        // doubtful.
        if (TryTimeStampToDateTime(DecodeTimeStamp(packet.TimeStamp), scanTime)) {
            fresh.AddScan(read.Id, barcode, codeType, scanTime, std::string());
        } else {
            ++read.DoubtfulTimes;
            fresh.AddRawScan(read.Id, barcode, codeType, RawTimeStamp(packet.TimeStamp));
        }
    }
    ui.Progress("Barcodes aus Scanner " + read.Id, packets, packets);
    if (read.DoubtfulTimes > 0)
        ShowWarning(ui, ScannerTexts::DoubtfulTimes(read.Id, read.DoubtfulTimes));
    if (read.UnwholeBarcodes > 0)
        ShowWarning(ui, ScannerTexts::UnwholeBarcodes(read.Id, read.UnwholeBarcodes));
    const int before = scans.Count();
    scans.TakeOver(fresh);
    // NewScans is how much the caller's list grew, which can differ from Records.
    read.NewScans = scans.Count() - before;
    return read;
}

void WarnLowBattery(TCsp2Library& library, IUserDialogs& ui)
{
    // Only the low-battery status leads to a message.
    if (library.csp2GetSystemStatus() != Csp2SystemLowBattery)
        return;
    std::array<uint8_t, DeviceIdBufferSize> id{};
    library.csp2GetDeviceId(id.data(), DeviceIdBufferSize);
    ShowWarning(ui, ScannerTexts::LowBattery(Latin1ToUtf8(DeviceIdText(std::span(id).first(8)))));
}

int ClearScannerAction(TCsp2Library& library)
{
    return library.csp2ClearData();
}

int SetScannerTimeAction(TCsp2Library& library, const IClock& clock)
{
    std::array<uint8_t, 6> bytes = ClockBytes(clock.Now());
    return library.csp2SetTime(bytes.data());
}

bool ReadScanners(TzeScanList& scans, IUserDialogs& ui, const TScannerWalkOptions& options,
                  TScannerWalkReport* report, std::vector<TScannerRead>* reads)
{
    TScannerWalkReport own;
    if (!report)
        report = &own;
    // Null until the started hook sets it. The action runs only inside WalkScanners, which comes
    // after that, so the pointer is set by then.
    const TWalkEnd* ended = nullptr;
    return WalkWithSummary(
        [&](TCsp2Library& library, int port) {
            TScannerRead read = ReadScannerAction(library, scans, ui, [&] { return (*ended)(); });
            read.Port = port;
            // A scanner still sending when the whole read-out's time is up
            // is the one that held it.
            if (read.Stopped)
                ShowError(ui, report->DeadlinePassed ? ScannerTexts::EndlessSender(read.Id)
                                                     : ScannerTexts::ReadStopped(read.Id));
            // A failed read counts against the summary, and only a successful read checks the
            // battery.
            if (read.Failed)
                ++report->Failed;
            else
                WarnLowBattery(library, ui);
            if (reads)
                reads->push_back(std::move(read));
        },
        ui, {ScannerTexts::ReadOne, ScannerTexts::ReadMany, ScannerTexts::ReadPartly}, options,
        report, [&](const TWalkEnd& end) { ended = &end; });
}

namespace {

// The current scanner's device ID for a message; empty when unreadable.
std::string DeviceIdOf(TCsp2Library& library)
{
    std::array<uint8_t, DeviceIdBufferSize> id{};
    // A negative result gives an empty ID.
    if (library.csp2GetDeviceId(id.data(), DeviceIdBufferSize) < 0)
        return {};
    return Latin1ToUtf8(DeviceIdText(std::span(id).first(8)));
}

// A walk whose action may fail on a scanner: a failure is shown with the
// scanner's ID and kept out of the summary's count, so that no scanner is
// said to be cleared or set that was not. False when a scanner failed.
bool WalkCounted(const std::function<int(TCsp2Library&)>& action,
                 std::string (*failedText)(const std::string&, int), IUserDialogs& ui,
                 const std::string& oneText, const std::string& manyFormat,
                 const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    TScannerWalkReport own;
    if (!report)
        report = &own;
    const bool shown = ForEachScanner(
        [&](TCsp2Library& library, int) {
            // Any non-zero result counts as a failure for this scanner.
            if (const int result = action(library); result != 0) {
                ++report->Failed;
                ShowError(ui, failedText(DeviceIdOf(library), result));
            }
        },
        ui, oneText, manyFormat, options, report);
    // False when the summary was cancelled or any scanner failed.
    return shown && report->Failed == 0;
}

} // namespace

bool ClearScanners(IUserDialogs& ui, const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    // Clearing yields the library's result. Any non-zero result fails the scanner.
    return WalkCounted(ClearScannerAction, ScannerTexts::ClearFailed, ui, ScannerTexts::ClearOne,
                       ScannerTexts::ClearMany, options, report);
}

bool SetScannersTime(IUserDialogs& ui, const IClock& clock, const TScannerWalkOptions& options,
                     TScannerWalkReport* report)
{
    // Each scanner gets the clock's time at the moment it is reached, not one time for the whole
    // walk.
    return WalkCounted([&](TCsp2Library& library) { return SetScannerTimeAction(library, clock); },
                       ScannerTexts::TimeFailed, ui, ScannerTexts::TimeOne, ScannerTexts::TimeMany,
                       options, report);
}
