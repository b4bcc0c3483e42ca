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
// clock.Now(). Each line has 17 fields separated by ';' and ends with CR LF;
// the times are those of the working-time rules. The ERP reads the fields by
// position and knows no quoting, so a ';' inside a text is written as ','
// and a line break as a blank (the stored booking keeps its text). A booking
// without text gets "Scannerzeit", in the booking itself.
//
// With settings.DontExportToday bookings whose scan began today or later
// stay for a later export. costCentres may be null (no cost centres known).
//
// Errors (a project number format without a number run or without "jj", a
// rounding mode outside 0 ... 4, a failed write) end the export at the
// booking being written: the lines before stay in the file and their
// bookings stay marked; the caller closes the file. A TFileStream is
// flushed after each line, so that no booking is marked whose line still
// waits in a buffer. Answers the number of lines written.
int ExportTo(TzeProjektBuchungslist& bookings, TStream& file, const std::string& format,
             const TzeSettings& settings, const TKstList* costCentres, const IClock& clock,
             const TExportProgress& progress = {});

// The cost-centre field of a booking: the entry of costCentres found by name
// (letter case ignored), else by number, written as its number padded to
// four digits; else the text as stored. A blank text is not looked up.
std::string ExportCostCentre(const std::string& costCentre, const TKstList* costCentres);
