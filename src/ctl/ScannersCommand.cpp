/*
 * Lists each scanner entry the scanner registry names, opens the port that the entry's friendly
 * name points to through the scanner library and, when the scanner answers, reads its device ID,
 * software version, battery status, stored barcode count and clock. CmdScanners loads the library,
 * walks the registry's sub-keys, fills one TScannerFacts per entry through Interrogated and
 * ClockText, prints it and restores each port it opened, then unloads the library. The command
 * succeeds only when at least one scanner answered.
 */
#include "ctl/CtlCommands.h"

#include "persist/Log.h"
#include "persist/Text.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerData.h"
#include "scanner/ScannerPorts.h"
#include "scanner/ScannerReadout.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Entry points the read-out never calls, with the signatures of the
// vendor's library (and ours). The binding only resolves them.
using TGetTime = int32_t (*)(uint8_t*);
using TGetSwVersion = int32_t (*)(char*, int32_t);

// The library binding keeps entry points as functions that return int32_t and take no parameters.
// This casts one through void* to its real signature before the call.
template <class F> F EntryPoint(int32_t (*resolved)())
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(resolved));
}

// What was learned about one registry entry. The later fields are filled only as far as the
// probing got, and Print stops where a step failed.
struct TScannerFacts
{
    std::string SubKey, FriendlyName, Node;
    std::optional<int> Port;
    std::string Problem; // why it does not answer
    bool Answers = false;
    std::string Id, SwVersion, Battery, Stored, Clock;
};

std::string ClockText(TCsp2Library& library, const IClock& pc)
{
    // The six bytes stay zero when the call fails.
    std::array<uint8_t, 6> bytes{};
    const int result = EntryPoint<TGetTime>(library.csp2GetTime)(bytes.data());
    if (result != 0)
        return "nicht lesbar (" + Csp2ErrorText(result) + ")";
    // Second, minute, hour, day, month, year - 2000: as csp2SetTime takes them.
    TDateTime date = 0, time = 0;
    // Invalid fields are shown raw. For example, bytes {0,0,25,31,2,26} give "ungültig (31.2.2026
    // 25:0:0)".
    if (!TryEncodeDate(2000 + bytes[5], bytes[4], bytes[3], date) ||
        !TryEncodeTime(bytes[2], bytes[1], bytes[0], 0, time))
        return "ungültig (" + std::to_string(bytes[3]) + "." + std::to_string(bytes[4]) + "." +
               std::to_string(2000 + bytes[5]) + " " + std::to_string(bytes[2]) + ":" +
               std::to_string(bytes[1]) + ":" + std::to_string(bytes[0]) + ")";
    const TDateTime now = pc.Now();
    // TDateTime counts days, so the difference times 86400 is seconds, and a positive value means
    // the scanner is ahead. For example, scanner 10:00:05 against PC 10:00:00 gives 5 and "5 s
    // vor".
    const long long seconds = std::llround((date + time - now) * 86400.0);
    std::string difference = seconds == 0  ? "gleich"
                             : seconds > 0 ? std::to_string(seconds) + " s vor"
                                           : std::to_string(-seconds) + " s nach";
    return FormatDateTime("dd.mm.yyyy hh:nn:ss", date + time) + " (PC " +
           FormatDateTime("dd.mm.yyyy hh:nn:ss", now) + ", " + difference + ")";
}

void Interrogated(TCsp2Library& library, const IClock& pc, TScannerFacts& facts)
{
    std::array<uint8_t, DeviceIdBufferSize> id{};
    // Only the first eight bytes of the buffer form the ID text.
    const int idResult = library.csp2GetDeviceId(id.data(), DeviceIdBufferSize);
    facts.Id = idResult < 0 ? "nicht lesbar (" + Csp2ErrorText(idResult) + ")"
                            : Latin1ToUtf8(DeviceIdText(std::span(id).first(8)));
    std::array<char, 17> version{};
    const int swResult =
        EntryPoint<TGetSwVersion>(library.csp2GetSwVersion)(version.data(), version.size());
    facts.SwVersion = swResult < 0 ? "unbekannt (" + Csp2ErrorText(swResult) + ")"
                                   : Latin1ToUtf8(std::string(version.data()));
    const int status = library.csp2GetSystemStatus();
    // Low battery is tested before the sign. Any other negative result is unknown, zero is fine,
    // and any other code is shown as a number.
    facts.Battery = status == Csp2SystemLowBattery ? "schwach"
                    : status < 0                   ? "unbekannt"
                    : status == 0                  ? "in Ordnung"
                                                   : "Systemstatus " + std::to_string(status);
    // Counting uploads the barcodes; nothing is taken over or deleted.
    const int stored = library.csp2ReadData();
    // A negative count is an error code, not a number of barcodes.
    facts.Stored =
        stored < 0 ? "nicht lesbar (" + Csp2ErrorText(stored) + ")" : std::to_string(stored);
    facts.Clock = ClockText(library, pc);
}

void Print(const TContext& ctx, const TScannerFacts& f)
{
    ctx.Say("Eintrag " + f.SubKey + ": " +
            (f.FriendlyName.empty() ? "(kein Name)" : f.FriendlyName));
    if (!f.Port) {
        ctx.Say("  kein Scanner-Port" + (f.Problem.empty() ? "" : ": " + f.Problem));
        return;
    }
    ctx.Say("  Gerät:        " + (f.Node.empty() ? "-" : f.Node) + ", Port " +
            std::to_string(*f.Port));
    ctx.Say("  antwortet:    " + std::string(f.Answers ? "ja" : "nein") +
            (f.Problem.empty() ? "" : " (" + f.Problem + ")"));
    if (!f.Answers)
        return;
    ctx.Say("  Geräte-ID:    " + f.Id);
    ctx.Say("  Software:     " + f.SwVersion);
    ctx.Say("  Akku:         " + f.Battery);
    ctx.Say("  Barcodes:     " + f.Stored);
    ctx.Say("  Uhr:          " + f.Clock);
}

} // namespace

void SetScannerTrace(const std::string& file)
{
    // The scanner library reads the variable when it opens a port.
    setenv("QUARNEL_SCANNER_TRACE", fs::absolute(file).string().c_str(), 1);
}

int CmdScanners(TContext& ctx)
{
    TCsp2Library library;
    if (!library.LoadCsp2Library()) {
        Log("Scannerbibliothek nicht geladen: " + library.LastError(), ltInfo);
        ShowError(ctx.Ui,
                  std::string(ScannerTexts::LibraryMissing) + " (" + library.LastError() + ")");
        return ctlError;
    }
    std::unique_ptr<IScannerRegistry> registry = DefaultScannerRegistry();
    std::optional<std::vector<std::string>> subKeys = registry->SubKeyNames();
    if (!subKeys || subKeys->empty()) {
        // A missing key and a key without entries get different messages.
        ShowError(ctx.Ui, subKeys ? ScannerTexts::EmptyKey : ScannerTexts::NoKey);
        return ctlError;
    }
    int answering = 0;
    for (const std::string& subKey : *subKeys) {
        TScannerFacts facts;
        facts.SubKey = subKey;
        // An entry that cannot be opened gets no name, and so no port.
        std::optional<std::string> name =
            registry->OpenSubKey(subKey) ? registry->FriendlyName(subKey) : std::nullopt;
        facts.FriendlyName = name.value_or("");
        // The first matching prefix decides. A name that matches but has no usable port number
        // records that problem and leaves Port empty.
        for (const char* prefix : FriendlyNamePrefixes)
            if (name && name->rfind(prefix, 0) == 0) {
                facts.Port = PortNumberOf(*name, prefix);
                if (!facts.Port)
                    facts.Problem = ScannerTexts::PortNotANumber;
                break;
            }
        if (facts.Port) {
            facts.Node = ScannerDeviceNode(*facts.Port);
            const int opened = library.csp2InitEx(*facts.Port);
            // Access denied gets its own message naming the device node.
            if (opened == Csp2AccessDenied)
                facts.Problem = ScannerTexts::NoPermission(facts.Node, opened);
            else if (opened != 0)
                facts.Problem = "nicht geöffnet: " + Csp2ErrorText(opened);
            else if (const int answer = library.csp2Interrogate(); answer != 0)
                facts.Problem = Csp2ErrorText(answer);
            else {
                facts.Answers = true;
                ++answering;
                Interrogated(library, ctx.Clock, facts);
            }
            // Restore follows every successful open, whether or not the scanner answered, so the
            // port is released before the next entry.
            if (opened == 0)
                library.csp2Restore();
        }
        // Every entry is printed, answering or not.
        Print(ctx, facts);
    }
    library.UnloadCsp2Library();
    // Listing entries is not enough; without an answering scanner the command ends with exit 1.
    if (answering == 0) {
        ShowError(ctx.Ui, ScannerTexts::NoScannerFound);
        return ctlError;
    }
    ctx.Say(CountOf(answering, "Scanner antwortet", "Scanner antworten"));
    return ctlOk;
}
