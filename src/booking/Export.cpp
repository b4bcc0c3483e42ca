#include "booking/Export.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/Settings.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/Streams.h"
#include "persist/Text.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const char* const DefaultBookingText = "Scannerzeit";
const char* const MsgNoYear = "ungültigs Projektnummernformat (kein jj enthalten)";

// Lines wait in a buffer of about this size before they are passed to the
// file together.
constexpr size_t ChunkSize = 64 * 1024;

// Appends a text kept within its field: the ERP splits lines at ';' and
// CR/LF.
void AppendField(std::string& line, std::string_view text)
{
    size_t from = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ';' || c == '\r' || c == '\n') {
            line.append(text.substr(from, at - from));
            line += c == ';' ? ',' : ' ';
            from = at + 1;
        }
    }
    line.append(text.substr(from));
}

std::string FieldText(std::string_view text)
{
    std::string field;
    AppendField(field, text);
    return field;
}

char* PutNumber(char* out, long long value)
{
    return std::to_chars(out, out + 24, value).ptr;
}

char* PutTwoDigits(char* out, int64_t value)
{
    *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// "hh:nn" as TDayTime::HourMinute writes it.
char* PutHourMinute(char* out, const TDayTime& time)
{
    const int64_t minutes = time.MSecs / 60000;
    *out++ = static_cast<char>('0' + minutes / 60 / 10);
    *out++ = static_cast<char>('0' + minutes / 60 % 10);
    *out++ = ':';
    return PutTwoDigits(out, minutes % 60);
}

// What a project code gives the export, worked out once per distinct code:
// the error that holds its bookings back, or the fields of its lines.
struct TProjectEntry
{
    std::string Error;
    std::string NumberAndYear;
    std::string OrderNumber;
    std::string WageType;
    std::string Field1;
    std::string Field2;
    std::string CostType;
};

// What stays the same for every line of one export: the format's layout and
// the look-ups of project codes and cost centres, each done once per
// distinct text (the look-up of a cost centre by name compares with the
// locale's collation entry by entry), and the date of the last line.
class TLineBuilder
{
public:
    TLineBuilder(const std::string& format, const TzeSettings& settings,
                 const TKstList* costCentres)
        : FFormat(format), FLayout(ProjectNumberLayout(format)), FSettings(settings),
          FCostCentres(costCentres)
    {}

    const TProjectEntry& Project(const std::string& code)
    {
        auto it = FProjects.find(code);
        if (it != FProjects.end())
            return it->second;
        // The format's errors in the order the line meets them: the number
        // run first, then "jj".
        TProjectEntry entry;
        entry.Error = SplitProjectCodeError(code, FFormat);
        if (entry.Error.empty() && FLayout.YearPos == std::string::npos)
            entry.Error = MsgNoYear;
        if (entry.Error.empty()) {
            TProjectCodeParts parts = SplitProjectCode(code, FFormat);
            entry.NumberAndYear =
                FieldText(parts.Number + CopyChars(parts.MainPart, FLayout.YearPos, 2));
            entry.OrderNumber = FieldText(parts.OrderNumber);
            entry.WageType = FieldText(parts.WageType);
            entry.Field1 = FieldText(parts.Field1);
            entry.Field2 = FieldText(parts.Field2);
            entry.CostType = FieldText(parts.CostType);
        }
        return FProjects.emplace(code, std::move(entry)).first->second;
    }

    // Appends the booking's line, CR LF included, to out; project is its
    // code's entry, without an error.
    void Build(TzeProjektBuchung& booking, const TProjectEntry& project, std::string& out)
    {
        const TExportTimes times = ExportTimes(booking, FSettings);
        if (booking.BookingText.empty())
            booking.SetBookingText(DefaultBookingText);

        // The date of the begin is that of ExportTimes' begin: rounding
        // moves only the time of day.
        if (!(times.Begin.Date == FDate)) {
            FDate = times.Begin.Date;
            FDateText.clear();
            if (TDateTimeParts date = DecodeDateTime(FDate); date.Year >= 0 && date.Year <= 9999) {
                char text[8];
                char* p = PutTwoDigits(text, date.Day);
                p = PutTwoDigits(p, date.Month);
                p = PutTwoDigits(p, date.Year / 100);
                PutTwoDigits(p, date.Year);
                FDateText.assign(text, sizeof text);
            } else {
                FDateText = FormatDateTime("ddmmyyyy", booking.Begin);
            }
        }
        out += FDateText;

        char head[64];
        char* p = head;
        *p++ = ';';
        p = PutNumber(p, booking.Employee);
        *p++ = ';';
        out.append(head, p);
        out += project.NumberAndYear;
        out += ';';
        out += project.OrderNumber;
        p = head;
        *p++ = ';';
        p = PutHourMinute(p, times.Begin);
        *p++ = ';';
        p = PutHourMinute(p, times.End);
        *p++ = ';';
        *p++ = ';';
        *p++ = ';';
        p = PutNumber(p, times.BreakMinutes);
        *p++ = ';';
        *p++ = ';';
        out.append(head, p);
        out += project.WageType;
        out += ';';
        AppendField(out, booking.BookingText);
        out += ';';
        out += project.Field1;
        out += ';';
        out += project.Field2;
        out += ';';
        out += project.CostType;
        out += ";;";
        out += CostCentreField(booking.CostCentre);
        out += "\r\n";
    }

private:
    const std::string& CostCentreField(const std::string& costCentre)
    {
        auto it = FCostCentreFields.find(costCentre);
        if (it == FCostCentreFields.end())
            it = FCostCentreFields
                     .emplace(costCentre, FieldText(ExportCostCentre(costCentre, FCostCentres)))
                     .first;
        return it->second;
    }

    const std::string& FFormat;
    const TProjectNumberLayout FLayout;
    const TzeSettings& FSettings;
    const TKstList* FCostCentres;
    std::unordered_map<std::string, TProjectEntry> FProjects;
    std::unordered_map<std::string, std::string> FCostCentreFields;
    TDateTime FDate = std::numeric_limits<double>::quiet_NaN();
    std::string FDateText;
};

// Collects lines and passes them to the file a buffer at a time. A booking
// is marked exported only once its line has been taken: by a file stream
// when the buffer holding it has been flushed to the system, by any other
// stream when its Write has accepted the line's bytes. A write that fails
// leaves the bookings of the lines not taken unmarked.
class TExportOutput
{
public:
    TExportOutput(TStream& file, TDateTime exportedAt) : FFile(file), FExportedAt(exportedAt)
    {
        FBuffer.reserve(ChunkSize + 512);
    }

    // Where the next line is appended; Add or Discard follows.
    std::string& Buffer() { return FBuffer; }

    // The line appended last is booking's.
    void Add(TzeProjektBuchung& booking)
    {
        FPending.push_back({&booking, FBuffer.size()});
        if (FBuffer.size() >= ChunkSize)
            Pass();
    }

    // Drops a line begun at lineStart.
    void Discard(size_t lineStart) { FBuffer.resize(lineStart); }

    void Pass()
    {
        if (FBuffer.empty())
            return;
        size_t taken = FFile.Write(FBuffer.data(), FBuffer.size());
        if (auto* fileStream = dynamic_cast<TFileStream*>(&FFile)) {
            // Bytes a file stream took into its own buffer are not written
            // yet; after a short write nothing of this buffer counts.
            if (taken == FBuffer.size())
                fileStream->Flush();
            else
                taken = 0;
        }
        for (const auto& [booking, lineEnd] : FPending) {
            if (lineEnd > taken)
                break;
            booking->SetExportedAt(FExportedAt);
            ++FWritten;
        }
        if (taken < FBuffer.size())
            throw EInOutError("Fehler beim Schreiben der Exportdatei");
        FBuffer.clear();
        FPending.clear();
    }

    int Written() const { return FWritten; }

private:
    struct TPending
    {
        TzeProjektBuchung* Booking;
        size_t LineEnd; // where its line ends in FBuffer
    };

    TStream& FFile;
    const TDateTime FExportedAt;
    std::string FBuffer;
    std::vector<TPending> FPending;
    int FWritten = 0;
};

std::string MissingFields(const TzeProjektBuchung& booking)
{
    std::vector<const char*> missing;
    if (booking.Employee <= 0)
        missing.push_back("Mitarbeiter");
    if (booking.Project.empty())
        missing.push_back("Projekt");
    if (booking.Begin == 0)
        missing.push_back("Beginn");
    if (booking.End == 0)
        missing.push_back("Ende");
    std::string text;
    for (size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            text += i + 1 == missing.size() ? " und " : ", ";
        text += missing[i];
    }
    return text;
}

} // namespace

namespace {

// The decision of DecideExport; projectError gives the message of the error
// building the line of a project code raises, empty for none. The export
// asks its cache of codes instead of splitting each booking's code again.
template <typename ProjectError>
TExportDecision Decide(const TzeProjektBuchung& booking, const TzeSettings& settings,
                       TDateTime today, ProjectError&& projectError)
{
    if (booking.ExportedAt != 0)
        return {TExportHold::Exported, {}};
    if (booking.IsIncomplete())
        return {TExportHold::Incomplete, MissingFields(booking)};
    if (!booking.IsValid())
        return {TExportHold::NotValid, {}};
    if (settings.DontExportToday && TDayTime::FromDateTime(booking.ScanBegin).Date >= today)
        return {TExportHold::Today, {}};
    // The errors of building the line, in its order: the split, then "jj".
    if (std::string error = projectError(booking.Project); !error.empty())
        return {TExportHold::ProjectCode, std::move(error)};
    return {};
}

} // namespace

std::string ExportProjectCodeError(const std::string& code, const std::string& format)
{
    std::string error = SplitProjectCodeError(code, format);
    if (error.empty() && ProjectNumberLayout(format).YearPos == std::string::npos)
        error = MsgNoYear;
    return error;
}

TExportDecision DecideExport(const TzeProjektBuchung& booking, const TzeSettings& settings,
                             const std::string& format, TDateTime today)
{
    return Decide(booking, settings, today,
                  [&](const std::string& code) { return ExportProjectCodeError(code, format); });
}

TExportDecision DecideExport(const TzeProjektBuchung& booking, const TzeSettings& settings,
                             TDateTime today,
                             const std::function<std::string(const std::string&)>& projectError)
{
    return Decide(booking, settings, today, projectError);
}

std::string ExportHoldText(const TExportDecision& decision)
{
    switch (decision.Hold) {
    case TExportHold::None:
    case TExportHold::Exported:
        return {};
    case TExportHold::Incomplete: {
        const bool several = decision.Detail.find(" und ") != std::string::npos;
        return "unvollständig: " + decision.Detail + (several ? " fehlen" : " fehlt");
    }
    case TExportHold::NotValid:
        return "nicht gültig: außerhalb der Kernarbeitszeit und nicht von Hand als gültig "
               "markiert";
    case TExportHold::Today:
        return "von heute oder später: \"Aktuellen Tag nicht exportieren\" ist eingeschaltet";
    case TExportHold::ProjectCode:
        return "Projektnummernformat kann das Projekt nicht zerlegen: " + decision.Detail;
    case TExportHold::Rules:
        return "Arbeitszeitregeln: " + decision.Detail;
    }
    return {};
}

std::string ExportHoldText(const TzeProjektBuchung& booking, const TzeSettings& settings,
                           const std::string& format, TDateTime now)
{
    return ExportHoldText(
        DecideExport(booking, settings, format, TDayTime::FromDateTime(now).Date));
}

std::string ExportCostCentre(const std::string& costCentre, const TKstList* costCentres)
{
    if (costCentres && !IsBlank(costCentre)) {
        const TKst* entry = costCentres->FindByBez(costCentre);
        if (!entry)
            entry = costCentres->FindByNr(costCentre);
        if (entry)
            return entry->Nr4();
    }
    return costCentre;
}

int ExportTo(TzeProjektBuchungslist& bookings, TStream& file, const std::string& format,
             const TzeSettings& settings, const TKstList* costCentres, const IClock& clock,
             const TExportProgress& progress, int* heldBack)
{
    // The first/last flags as MarkFirstAndLast sets them, but each set in
    // the one walk over the list below: ten years of bookings do not fit
    // into the cache, and every further walk reads them from memory again.
    std::optional<TFirstAndLastOfDay> firstAndLast;
    if (settings.RoundFirstAndLast.Enabled)
        firstAndLast.emplace(bookings);
    // One reading of the clock for the whole run: every booking of an
    // export carries the same export time.
    const TDateTime now = clock.Now();
    const TDateTime today = TDayTime::FromDateTime(now).Date;
    TLineBuilder builder(format, settings, costCentres);
    TExportOutput output(file, now);
    const int count = bookings.Count();
    if (heldBack)
        *heldBack = 0;
    if (progress)
        progress(0, count);
    for (int i = 0; i < count; ++i) {
        TzeProjektBuchung& booking = *bookings[i];
        if (firstAndLast) {
            const TFirstAndLast flags = firstAndLast->Of(booking);
            booking.IsFirstOfDay = flags.First;
            booking.IsLastOfDay = flags.Last;
        }
        const TProjectEntry* project = nullptr;
        const TExportDecision decision =
            Decide(booking, settings, today, [&](const std::string& code) {
                project = &builder.Project(code);
                return project->Error;
            });
        if (decision.Written()) {
            std::string& buffer = output.Buffer();
            const size_t lineStart = buffer.size();
            try {
                builder.Build(booking, *project, buffer);
            } catch (...) {
                // The lines before this booking stay written and marked.
                output.Discard(lineStart);
                output.Pass();
                throw;
            }
            output.Add(booking);
        } else if (decision.Hold == TExportHold::ProjectCode) {
            // A code the format cannot split ends the export at this
            // booking, as building its line would; the lines before it stay
            // written and marked.
            output.Pass();
            throw EConvertError(decision.Detail);
        } else if (heldBack && decision.HeldBack()) {
            ++*heldBack;
        }
        if (progress)
            progress(i + 1, count);
    }
    output.Pass();
    return output.Written();
}
