#pragma once

#include "booking/BreakLaw.h"
#include "booking/Export.h"
#include "booking/WorkingTime.h"

#include <string>
#include <vector>

class TStream;
class TzeProjektBuchung;
class TzeProjektBuchungslist;
struct TzeMasterData;
struct TzeSettings;

// What an export would do, computed without doing it: the lines it would
// write with the times of the working-time rules and what each rule
// changed, the totals per employee and day, the bookings it holds back with
// their reasons, and the break-law warnings of the days it writes (the
// check over the counted bookings, archive entries of those days included). The
// bookings are only read (no ExportedAt, no default text, no first/last
// flags are set); the decisions are those of DecideExport, the times those
// of ExportTimes.

// A booking the export would write.
struct TExportPreviewLine
{
    const TzeProjektBuchung* Booking = nullptr;
    TExportTimes Times;      // what the export writes
    TExportTimesSteps Steps; // how the rules got there
    // Duration in minutes from begin to end, counted from hh:nn as shown:
    // of the stored times and of the written ones.
    int StoredMinutes = 0;
    int WrittenMinutes = 0;
};

// A current booking the export would not write.
struct TExportPreviewHeld
{
    const TzeProjektBuchung* Booking = nullptr;
    TExportDecision Decision;
    std::string Reason; // in words
};

// The written lines of one employee on one date (the date of the line).
struct TExportPreviewDay
{
    int32_t Employee = 0;
    TDateTime Date = 0;
    int Bookings = 0;
    int StoredMinutes = 0;
    int WrittenMinutes = 0;
    int BreakMinutes = 0; // of the working-time rules, as written
    int WorkMinutes() const { return WrittenMinutes - BreakMinutes; }
};

struct TExportPreview
{
    TDateTime Now = 0;
    std::vector<TExportPreviewLine> Lines;    // in the order the export writes them
    std::vector<TExportPreviewHeld> HeldBack; // in list order
    std::vector<TExportPreviewDay> Days;      // by employee, then date
    std::vector<TBreakLawWarning> Warnings;   // for the days of Days
    // Breaks of those days that lie over a change of bookings and so are
    // deducted from none (PausenAnteilig off), by employee, then date.
    std::vector<TWorkNote> Notes;
    // The error the export would stop with (a project number format that
    // cannot split, a rounding mode outside 0 ... 4), else empty. The
    // bookings it concerns are in HeldBack with that error as reason.
    std::string Error;
};

// now is the moment of the export (its clock reading).
TExportPreview ComputeExportPreview(const TzeProjektBuchungslist& bookings,
                                    const TzeSettings& settings, const std::string& format,
                                    TDateTime now);

// What the rules changed about a line, in words, one entry per change:
// "Kernzeit: Beginn 06:57 auf 07:00", "erste Buchung: Beginn 07:04 auf
// 07:00 (Viertel Stunde)", "Mittagspause 12:00-12:30: 30 Min.". Empty when
// the line is written as stored.
std::vector<std::string> ExportPreviewChanges(const TExportPreviewLine& line,
                                              const TzeSettings& settings);

// The preview as tables of texts, the same for the preview window's
// models, its CSV file and quarnelctl's dry run.
enum class TExportPreviewPart
{
    Lines,
    Days,
    HeldBack,
    Warnings
};
inline constexpr TExportPreviewPart ExportPreviewParts[] = {
    TExportPreviewPart::Lines, TExportPreviewPart::Days, TExportPreviewPart::HeldBack,
    TExportPreviewPart::Warnings};

struct TExportPreviewTable
{
    std::string Title; // "Zu exportierende Buchungen", ...
    std::vector<std::string> Headers;
    std::vector<std::vector<std::string>> Rows; // one text per header
    // The booking of each row (Lines and HeldBack), else null.
    std::vector<const TzeProjektBuchung*> Bookings;
};

TExportPreviewTable ExportPreviewTable(const TExportPreview& preview, TExportPreviewPart part,
                                       const TzeSettings& settings, const TzeMasterData& data);

// The whole preview as one CSV file for a spreadsheet: per part its title
// line, its header line and its rows, the parts separated by an empty line;
// fields separated by delimiter and quoted where they hold it, a quote or a
// line break; CR LF line ends; UTF-8, with a byte order mark when bom is
// set (spreadsheets then read the umlauts right).
std::string ExportPreviewCsv(const TExportPreview& preview, const TzeSettings& settings,
                             const TzeMasterData& data, char delimiter = ';', bool bom = true);
