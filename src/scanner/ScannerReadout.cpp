#include "scanner/ScannerReadout.h"

#include "persist/Log.h"
#include "persist/Text.h"
#include "scanner/ScannerData.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <future>
#include <tuple>
#include <utility>

namespace {

// A serial exchange can take seconds (a silent scanner is waited for until
// its deadline, a long upload is read whole): on the application's thread
// it runs on a worker while the event loop goes on, so that the window
// repaints and its timers and signals are served. User input waits; the
// calls of one walk still follow one another.
template <class Call> int Responsive(Call call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return call();
    std::future<int> result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return result.get();
}

} // namespace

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

} // namespace ScannerTexts

bool ConfirmWithCancel(const std::vector<std::string>& commandLine)
{
    for (std::size_t i = 1; i < commandLine.size(); ++i)
        if (commandLine[i] == "/d" || commandLine[i] == "/D")
            return true;
    return false;
}

namespace {

std::string CountText(const std::string& format, int count)
{
    std::string text = format;
    std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

// Steps through the sub-keys and runs the action on every scanner that
// answers, counting them in count (kept up to date should the action throw).
void WalkScanners(const TScannerAction& action, IUserDialogs& ui, TCsp2Library& library,
                  IScannerRegistry& registry, int& count)
{
    std::optional<std::vector<std::string>> subKeys = registry.SubKeyNames();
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
        ui.Progress("Scanner " + subKey, done++, total);
        if (!registry.OpenSubKey(subKey)) {
            ShowError(ui, ScannerTexts::SubKeyUnreadable);
            continue;
        }
        std::optional<std::string> name = registry.FriendlyName(subKey);
        if (!name)
            continue;
        for (const char* prefix : FriendlyNamePrefixes) {
            if (name->rfind(prefix, 0) != 0)
                continue;
            std::optional<int> port = PortNumberOf(*name, prefix);
            if (!port) {
                ShowError(ui, ScannerTexts::PortNotANumber);
                return;
            }
            if (int opened = Responsive([&] { return library.csp2InitEx(*port); }); opened != 0) {
                // A node that exists but may not be opened is the one failure
                // the user can mend; every other port is passed over silently.
                if (opened == Csp2AccessDenied)
                    ShowError(ui, ScannerTexts::NoPermission(ScannerDeviceNode(*port), opened));
                continue;
            }
            if (Responsive([&] { return library.csp2Interrogate(); }) == 0) {
                ++count;
                action(library, *port);
                break;
            }
            int closed = library.csp2Restore();
            if (closed != 0)
                ShowError(ui, ScannerTexts::RestoreFailed(*name, closed));
        }
    }
    ui.Progress("Scanner", total, total);
}

// The summary's type and text for found scanners of which failed refused
// the action; no text when every scanner found refused it (each said so).
std::pair<TMsgType, std::string> Summary(int found, int failed, const std::string& oneScannerText,
                                         const std::string& manyScannersFormat)
{
    if (found == 0)
        return {TMsgType::Error, ScannerTexts::NoScannerFound};
    const int count = found - failed;
    if (count <= 0)
        return {TMsgType::Error, std::string()};
    return {TMsgType::Information,
            count == 1 ? oneScannerText : CountText(manyScannersFormat, count)};
}

bool ShowSummary(IUserDialogs& ui, const TScannerWalkReport& report,
                 const std::string& oneScannerText, const std::string& manyScannersFormat,
                 bool confirmWithCancel)
{
    auto [type, text] = Summary(report.Scanners, report.Failed, oneScannerText, manyScannersFormat);
    if (type == TMsgType::Error) {
        if (!text.empty())
            ShowError(ui, text);
        return true;
    }
    TMsgResult answer =
        ui.Message(type, text, confirmWithCancel ? TMsgButtons::OkCancel : TMsgButtons::Ok);
    return answer == TMsgResult::Ok;
}

} // namespace

bool ForEachScanner(const TScannerAction& action, IUserDialogs& ui,
                    const std::string& oneScannerText, const std::string& manyScannersFormat,
                    const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    TScannerWalkReport own;
    if (!report)
        report = &own;
    *report = {};
    TCsp2Library library(options.LibraryFile.empty() ? Csp2LibraryFileName() : options.LibraryFile);
    if (!library.LoadCsp2Library()) {
        Log("Scannerbibliothek nicht geladen: " + library.LastError(), ltInfo);
        ShowError(ui, ScannerTexts::LibraryMissingText(library.FileName()));
        return false;
    }
    report->LibraryLoaded = true;
    std::unique_ptr<IScannerRegistry> ownRegistry;
    IScannerRegistry* registry = options.Registry;
    if (registry == nullptr) {
        ownRegistry = DefaultScannerRegistry();
        registry = ownRegistry.get();
    }
    int& count = report->Scanners;
    try {
        WalkScanners(action, ui, library, *registry, count);
    } catch (...) {
        // The summary follows whatever way the walk ends, here at once: the
        // caller does not get to show it. The fault itself goes on to the
        // caller.
        ShowSummary(ui, *report, oneScannerText, manyScannersFormat, options.ConfirmWithCancel);
        throw;
    }
    bool result = true;
    if (options.SummaryToCaller && !options.ConfirmWithCancel)
        std::tie(report->SummaryType, report->Summary) =
            Summary(report->Scanners, report->Failed, oneScannerText, manyScannersFormat);
    else
        result =
            ShowSummary(ui, *report, oneScannerText, manyScannersFormat, options.ConfirmWithCancel);
    library.UnloadCsp2Library();
    return result;
}

void ReadScannerAction(TCsp2Library& library, TzeScanList& scans, IUserDialogs& ui,
                       const IClock& clock)
{
    std::array<uint8_t, DeviceIdBufferSize> id{};
    int result = library.csp2GetDeviceId(id.data(), DeviceIdBufferSize);
    if (result < 0) {
        ShowError(ui, ScannerTexts::DeviceIdUnreadable(result));
        return;
    }
    const std::string scannerId = Latin1ToUtf8(DeviceIdText(std::span(id).first(8)));

    const int packets = Responsive([&] { return library.csp2ReadData(); });
    if (packets == 0) {
        ShowInformation(ui, ScannerTexts::NoBarcodes);
        return;
    }
    if (packets < 0) {
        ShowError(ui, Csp2ErrorText(packets));
        return;
    }
    for (int i = 0; i < packets; ++i) {
        ui.Progress("Barcodes aus Scanner " + scannerId, i, packets);
        std::array<uint8_t, PacketBufferSize> buffer{};
        library.csp2GetPacket(buffer.data(), i, PacketBufferSize);
        TScannerPacket packet;
        if (DecodePacket(buffer, packet) != TPacketStatus::Ok) {
            ShowWarning(ui, ScannerTexts::BadPacketLength(i + 1, packet.Length));
            continue;
        }
        std::array<uint8_t, CodeTypeBufferSize> name{};
        library.csp2GetCodeType(packet.CodeId, name.data(), CodeTypeBufferSize);
        // The last byte stays the terminator whatever the library wrote.
        const std::string codeType = BufferText(std::span(name).first(CodeTypeBufferSize - 1));

        TDateTime scanTime = 0;
        if (!TryTimeStampToDateTime(DecodeTimeStamp(packet.TimeStamp), scanTime)) {
            ShowWarning(ui, ScannerTexts::InvalidTime);
            scanTime = DateOf(clock.Now());
        }
        scans.AddScan(scannerId, Latin1ToUtf8(packet.Barcode), Latin1ToUtf8(codeType), scanTime,
                      std::string());
    }
    ui.Progress("Barcodes aus Scanner " + scannerId, packets, packets);
}

void WarnLowBattery(TCsp2Library& library, IUserDialogs& ui)
{
    if (Responsive([&] { return library.csp2GetSystemStatus(); }) != Csp2SystemLowBattery)
        return;
    std::array<uint8_t, DeviceIdBufferSize> id{};
    library.csp2GetDeviceId(id.data(), DeviceIdBufferSize);
    ShowWarning(ui, ScannerTexts::LowBattery(Latin1ToUtf8(DeviceIdText(std::span(id).first(8)))));
}

int ClearScannerAction(TCsp2Library& library)
{
    return Responsive([&] { return library.csp2ClearData(); });
}

int SetScannerTimeAction(TCsp2Library& library, const IClock& clock)
{
    std::array<uint8_t, 6> bytes = ClockBytes(clock.Now());
    return Responsive([&] { return library.csp2SetTime(bytes.data()); });
}

bool ReadScanners(TzeScanList& scans, IUserDialogs& ui, const IClock& clock,
                  const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    return ForEachScanner(
        [&](TCsp2Library& library, int) {
            ReadScannerAction(library, scans, ui, clock);
            WarnLowBattery(library, ui);
        },
        ui, ScannerTexts::ReadOne, ScannerTexts::ReadMany, options, report);
}

namespace {

// The current scanner's device ID for a message; empty when unreadable.
std::string DeviceIdOf(TCsp2Library& library)
{
    std::array<uint8_t, DeviceIdBufferSize> id{};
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
            if (const int result = action(library); result != 0) {
                ++report->Failed;
                ShowError(ui, failedText(DeviceIdOf(library), result));
            }
        },
        ui, oneText, manyFormat, options, report);
    return shown && report->Failed == 0;
}

} // namespace

bool ClearScanners(IUserDialogs& ui, const TScannerWalkOptions& options, TScannerWalkReport* report)
{
    return WalkCounted(ClearScannerAction, ScannerTexts::ClearFailed, ui, ScannerTexts::ClearOne,
                       ScannerTexts::ClearMany, options, report);
}

bool SetScannersTime(IUserDialogs& ui, const IClock& clock, const TScannerWalkOptions& options,
                     TScannerWalkReport* report)
{
    return WalkCounted([&](TCsp2Library& library) { return SetScannerTimeAction(library, clock); },
                       ScannerTexts::TimeFailed, ui, ScannerTexts::TimeOne, ScannerTexts::TimeMany,
                       options, report);
}
