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
// have reached the file. Answers the number of lines written.
int ExportTo(TzeProjektBuchungslist& bookings, TStream& file, const std::string& format,
             const TzeSettings& settings, const TKstList* costCentres, const IClock& clock,
             const TExportProgress& progress = {});

// The cost-centre field of a booking: the entry of costCentres found by name
// (letter case ignored), else by number, written as its number padded to
// four digits; else the text as stored. A blank text is not looked up.
std::string ExportCostCentre(const std::string& costCentre, const TKstList* costCentres);
