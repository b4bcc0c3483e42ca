#pragma once

#include "booking/ZeScan.h"
#include "persist/DateTime.h"
#include "persist/UserDialogs.h"
#include "scanner/Csp2Library.h"
#include "scanner/ScannerPorts.h"
#include "scanner/ScannerRegistry.h"

#include <array>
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
};

// What a walk did, for callers that report it in their own words.
struct TScannerWalkReport
{
    // False when the library could not be loaded: nothing was walked.
    bool LibraryLoaded = false;
    // The scanners that answered and had the action run on them.
    int Scanners = 0;
    // Of those, the scanners that refused to clear their data or take the
    // time; the summary counts only the others.
    int Failed = 0;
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

// Reads the barcodes of the current scanner into scans (equal scans are left
// out by the list). The text it stores is UTF-8. Time stamps that are no
// valid date get a warning and today at 00:00 from clock. ui.Progress is
// called once per packet. The scanner's barcodes are not deleted.
void ReadScannerAction(TCsp2Library& library, TzeScanList& scans, IUserDialogs& ui,
                       const IClock& clock);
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
// each a walk with its action and its summary texts; report as above.
bool ReadScanners(TzeScanList& scans, IUserDialogs& ui, const IClock& clock,
                  const TScannerWalkOptions& options = {}, TScannerWalkReport* report = nullptr);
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
inline constexpr const char* InvalidTime =
    "Die aus dem Scanner ausgelesene Uhrzeit ist ungültig und kann nicht konvertiert "
    "werden\r\nEs wird daher das aktuelle Datum 00:00 Uhr eingetragen. Bitte prüfen!";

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
} // namespace ScannerTexts
