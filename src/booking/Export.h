#pragma once

#include "persist/DateTime.h"

#include <functional>
#include <string>

class TStream;
class TKstList;
class TzeProjektBuchung;
class TzeProjektBuchungslist;
struct TzeSettings;

// Progress of a long export: bookings looked at out of all bookings.
using TExportProgress = std::function<void(long long done, long long total)>;

// Why an export leaves a booking out. The export, its preview, the views'
// tooltips and quarnelctl take this one decision, so they cannot disagree.
enum class TExportHold
{
    None,        // the booking is written
    Exported,    // already exported (archive): not looked at again
    Incomplete,  // employee, project, begin or end missing
    NotValid,    // outside the core time and not marked valid by hand
    Today,       // begun today or later while DontExportToday is set
    ProjectCode, // the project number format cannot split the code
    Rules,       // the working-time rules raise an error for it (a rounding
                 // mode outside 0 ... 4); only the preview reports this, the
                 // export stops with that error
};

struct TExportDecision
{
    TExportHold Hold = TExportHold::None;
    // For ProjectCode and Rules the error the export raises (its fixed
    // message); for Incomplete the missing fields, e.g. "Mitarbeiter und
    // Ende".
    std::string Detail;

    bool Written() const { return Hold == TExportHold::None; }
    // A current booking the export does not write (everything but None and
    // Exported).
    bool HeldBack() const { return Hold != TExportHold::None && Hold != TExportHold::Exported; }
};

// The decision for one booking. today is the date of the export's clock
// reading (whole days). Never raises; reads nothing but its arguments.
TExportDecision DecideExport(const TzeProjektBuchung& booking, const TzeSettings& settings,
                             const std::string& format, TDateTime today);

// The same with the project code's error answered by the caller, e.g. from
// a cache of ExportProjectCodeError over one walk of the list.
TExportDecision DecideExport(const TzeProjektBuchung& booking, const TzeSettings& settings,
                             TDateTime today,
                             const std::function<std::string(const std::string&)>& projectError);

// The error building the line of a project code raises with this project
// number format (the split, then "jj"), empty for none.
std::string ExportProjectCodeError(const std::string& code, const std::string& format);

// The reason in words, empty for a booking that is written or already
// exported: "unvollständig: Ende fehlt", "nicht gültig: ...", ... The views
// show it as the tooltip of a faulty row, quarnelctl in its column "Grund".
std::string ExportHoldText(const TExportDecision& decision);

// DecideExport and ExportHoldText with today taken from now.
std::string ExportHoldText(const TzeProjektBuchung& booking, const TzeSettings& settings,
                           const std::string& format, TDateTime now);

// Writes every complete booking of the list that is not exported yet as one
// line for the ERP to file, in list order, and marks it with ExportedAt :=
// clock.Now(), read once per run (all bookings of a run get the same time).
// Each line has 17 fields separated by ';' and ends with CR LF; the times are
// those of the working-time rules. The ERP reads the fields by position and
// knows no quoting, so a ';' inside a text is written as ',' and a line break
// as a blank (the stored booking keeps its text). A booking without text gets
// "Scannerzeit", in the booking itself.
//
// With settings.DontExportToday bookings whose scan began today or later
// stay for a later export. costCentres may be null (no cost centres known).
//
// Lines are passed to file some 64 KiB at a time. No booking is marked
// before its line has been taken: a TFileStream is flushed after each
// buffer and only then are the buffer's bookings marked; any other stream
// counts as having taken what its Write accepted. The caller keeps the file:
// it may be a temporary one that it syncs and renames once the export and
// the saving of the marks have succeeded.
//
// Errors (a project number format without a number run or without "jj", a
// rounding mode outside 0 ... 4, a failed write) end the export at the
// booking being written: the lines before it are passed on and their
// bookings marked; the caller closes the file. A failed write leaves every
// booking whose line was not taken unmarked, although part of its buffer may
// have reached the file. Answers the number of lines written; heldBack, when
// given, receives the number of current bookings left out (DecideExport).
// The bookings are those DecideExport writes; a booking held back for its
// project code raises that error here.
int ExportTo(TzeProjektBuchungslist& bookings, TStream& file, const std::string& format,
             const TzeSettings& settings, const TKstList* costCentres, const IClock& clock,
             const TExportProgress& progress = {}, int* heldBack = nullptr);

// The cost-centre field of a booking: the entry of costCentres found by name
// (letter case ignored), else by number, written as its number padded to
// four digits; else the text as stored. A blank text is not looked up.
std::string ExportCostCentre(const std::string& costCentre, const TKstList* costCentres);
