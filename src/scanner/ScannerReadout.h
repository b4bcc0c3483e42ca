#pragma once

#include "booking/ZeScan.h"
#include "persist/DateTime.h"
#include "persist/UserDialogs.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerPorts.h"
#include "scanner/ScannerRegistry.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Finding the installed scanners, opening each through the vendor library and
// running one action on it: reading its barcodes into the scan list, deleting
// them in the scanner, or setting its clock.

// True when any argument after the program's path (the first entry) is
// exactly "/d" or "/D": the summary then offers Cancel as well as OK.
bool ConfirmWithCancel(const std::vector<std::string>& commandLine);

// Runs on the port the walk has just opened; the library is loaded.
using TScannerAction = std::function<void(TCsp2Library& library, int port)>;

struct TScannerWalkOptions
{
    // Adds a Cancel button to the summary (see ConfirmWithCancel above).
    bool ConfirmWithCancel = false;
    // The library file; empty means Csp2LibraryFileName().
    std::string LibraryFile;
    // Where the scanners are listed; null means DefaultScannerRegistry().
    IScannerRegistry* Registry = nullptr;
    // The closing summary is not shown but handed over in the walk's report,
    // for a caller that shows it once its own views show the result. Not
    // together with ConfirmWithCancel: the answer to that summary decides
    // the walk's result, so it is asked at once.
    bool SummaryToCaller = false;
    // Asked before every exchange with a scanner: true ends the walk there
    // (a signal, the user's Cancel). What the scanner being read gave so far
    // is not taken, and no further scanner is tried.
    std::function<bool()> Stop;
    // The whole walk's deadline, checked between exchanges; each exchange is
    // bounded by the library's own deadline (our library: 60 s). A scanner
    // being read when it passes is named as failed and not taken; the
    // scanners after it are not tried.
    std::chrono::milliseconds Deadline = DefaultReadOutDeadline;

    static constexpr std::chrono::milliseconds DefaultReadOutDeadline = std::chrono::minutes(3);
};

// What a walk did, for callers that report it in their own words.
struct TScannerWalkReport
{
    // False when the library could not be loaded: nothing was walked.
    bool LibraryLoaded = false;
    // The scanners that answered and had the action run on them.
    int Scanners = 0;
    // Of those, the scanners that refused to clear their data or take the
    // time, or whose read-out failed; the summary counts only the others.
    int Failed = 0;
    // The walk ended early: Stop answered true, or the deadline passed.
    bool Stopped = false;
    bool DeadlinePassed = false;
    // The closing summary as the walk would have shown it, when it was left
    // to the caller (SummaryToCaller); empty otherwise.
    TMsgType SummaryType = TMsgType::Information;
    std::string Summary;
};

// Walks the installed scanners: loads the library, runs the action on every
// scanner that answers, shows the summary (oneScannerText for one scanner,
// manyScannersFormat with its "%d" replaced by the number for more) and
// unloads the library. Every failure is reported through ui. False when the
// library cannot be loaded or the summary is cancelled; true otherwise, also
// when no scanner was found. ui.Progress is called once per sub-key. report,
// when given, receives what the walk did (also when it fails).
bool ForEachScanner(const TScannerAction& action, IUserDialogs& ui,
                    const std::string& oneScannerText, const std::string& manyScannersFormat,
                    const TScannerWalkOptions& options = {}, TScannerWalkReport* report = nullptr);

// What the read-out got from one scanner.
struct TScannerRead
{
    std::string Id; // the device ID text; empty when unreadable
    int Port = 0;
    int Records = 0;         // records the scanner delivered
    int NewScans = 0;        // of those, scans the list did not hold yet
    int DoubtfulTimes = 0;   // records kept with their raw stamp, never booked
    int UnwholeBarcodes = 0; // barcodes the scan record cannot hold whole
    int SkippedPackets = 0;  // packets with a length that does not fit
    // Nothing of this scanner was taken: its ID, its data or the exchange
    // failed, ran past its deadline or was stopped.
    bool Failed = false;
    // Of those: the walk's stop or deadline came during the read-out (the
    // caller names the scanner).
    bool Stopped = false;
    // Every record was taken as the scanner holds it (doubtful times
    // included: they are kept raw), so the scanner may be cleared once the
    // list holding them is saved.
    bool Complete() const
    {
        return !Failed && !Id.empty() && UnwholeBarcodes == 0 && SkippedPackets == 0;
    }
};

// Reads the barcodes of the current scanner into scans (equal scans are left
// out by the list). The text it stores is UTF-8. A record whose time stamp
// is no trustworthy time (booking/ScannerStamp.h) is kept with its raw stamp
// and never dated; a barcode with a zero byte or longer than MaxBarcodeBytes
// is kept as received. Each kind is named once per scanner. The records go
// into scans only when the whole read-out of the scanner succeeded; stop is
// asked between the exchanges. ui.Progress is called once per packet. The
// scanner's barcodes are not deleted.
TScannerRead ReadScannerAction(TCsp2Library& library, TzeScanList& scans, IUserDialogs& ui,
                               const std::function<bool()>& stop = {});
// A warning when the current scanner reported a low battery when it was
// interrogated (libraries that cannot tell say nothing).
void WarnLowBattery(TCsp2Library& library, IUserDialogs& ui);
// Deletes the barcodes stored in the current scanner; answers the library's
// result (0: deleted).
int ClearScannerAction(TCsp2Library& library);
// Sets the current scanner's clock to clock's time; answers the library's
// result (0: set).
int SetScannerTimeAction(TCsp2Library& library, const IClock& clock);

// The three scanner commands of the main window and the command-line tool,
// each a walk with its action and its summary texts; report as above. The
// read-out hands what each scanner gave to reads when given; the summary
// names no success when a scanner failed.
bool ReadScanners(TzeScanList& scans, IUserDialogs& ui, const TScannerWalkOptions& options = {},
                  TScannerWalkReport* report = nullptr, std::vector<TScannerRead>* reads = nullptr);
bool ClearScanners(IUserDialogs& ui, const TScannerWalkOptions& options = {},
                   TScannerWalkReport* report = nullptr);
bool SetScannersTime(IUserDialogs& ui, const IClock& clock, const TScannerWalkOptions& options = {},
                     TScannerWalkReport* report = nullptr);

// The messages of the walk and the actions.
namespace ScannerTexts {
inline constexpr const char* LibraryMissing =
    "Die Opticon Scanner Dll csp2.dll kann nicht geladen werden!";
inline constexpr const char* NoKey = "Es wurden keine installierten Opticon Scanner gefunden!";
inline constexpr const char* EmptyKey = "Die Liste der installierten Opticon Scanner ist leer!";
inline constexpr const char* SubKeyUnreadable =
    "strange error! Ein per TRegistry.GetKeyNames eingelesener Registryschlüssel kann nicht "
    "geöffnet werden!?!";
inline constexpr const char* PortNotANumber = "COMPortnummer ist keine Nummer?!?";
inline constexpr const char* NoScannerFound = "Es wurde kein Opticon Scanner gefunden!";
inline constexpr const char* NoBarcodes = "Keine Barcodes im Scanner gespeichert!";

inline constexpr const char* WalkDeadline =
    "Die Zeit für das Auslesen der Scanner ist abgelaufen: die übrigen Scanner wurden nicht "
    "gelesen.";

inline constexpr const char* ReadOne = "Der Scanner wurde erfolgreich ausgelesen";
inline constexpr const char* ReadMany = "Es wurden die Daten aus %d Scannern ausgelesen";
inline constexpr const char* ClearOne = "Die Daten wurden aus dem Scanner gelöscht";
inline constexpr const char* ClearMany = "Es wurden die Daten aus %d Scannern gelöscht";
inline constexpr const char* TimeOne = "Die aktuelle Uhrzeit wurde an den Scanner übertragen";
inline constexpr const char* TimeMany = "Die aktuelle Uhrzeit wurde an %d Scanner übertragen";

// LibraryMissing and, where the program cannot bring the library along
// (Linux), a second line saying what to do: the library file looked for
// (libraryFile as the binding was given it), the variable that names another
// and where the administrators' documentation describes it.
std::string LibraryMissingText(const std::string& libraryFile);
std::string RestoreFailed(const std::string& friendlyName, int code);
// The scanner's device node exists but may not be opened.
std::string NoPermission(const std::string& node, int code);
std::string LowBattery(const std::string& deviceIdText);
std::string DeviceIdUnreadable(int code);
// A scanner that answered but did not delete its barcodes or take the time.
std::string ClearFailed(const std::string& deviceIdText, int code);
std::string TimeFailed(const std::string& deviceIdText, int code);
// A packet whose length byte does not fit the packet (number counted from 1).
std::string BadPacketLength(int number, int length);
// Records kept with their raw stamp; suggests setting the scanner's clock.
std::string DoubtfulTimes(const std::string& deviceIdText, int count);
// Barcodes kept as received that the scan record cannot hold whole.
std::string UnwholeBarcodes(const std::string& deviceIdText, int count);
// A scanner whose reply did not end within its deadlines.
std::string EndlessSender(const std::string& deviceIdText);
// The walk was stopped (signal, Cancel) while the scanner was read.
std::string ReadStopped(const std::string& deviceIdText);
// The summary of a read-out in which some scanners failed.
std::string ReadPartly(int read, int found);
} // namespace ScannerTexts
