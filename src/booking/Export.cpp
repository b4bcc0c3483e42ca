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
    for (char c : text) {
        if (c == ';')
            c = ',';
        else if (c == '\r' || c == '\n')
            c = ' ';
        line += c;
    }
}

std::string FieldText(std::string_view text)
{
    std::string field;
    AppendField(field, text);
    return field;
}

void AppendNumber(std::string& line, long long value)
{
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, end);
}

void AppendTwoDigits(std::string& line, int value)
{
    line += static_cast<char>('0' + value / 10 % 10);
    line += static_cast<char>('0' + value % 10);
}

// The fields of a project code as the line holds them, worked out once per
// distinct code of an export.
struct TProjectFields
{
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
// locale's collation entry by entry).
class TLineBuilder
{
public:
    TLineBuilder(const std::string& format, const TzeSettings& settings,
                 const TKstList* costCentres)
        : FFormat(format), FLayout(ProjectNumberLayout(format)), FSettings(settings),
          FCostCentres(costCentres)
    {}

    // Replaces line with the booking's line, CR LF included.
    void Build(TzeProjektBuchung& booking, std::string& line)
    {
        const TProjectFields& project = ProjectFields(booking.Project);
        TExportTimes times = ExportTimes(booking, FSettings);
        if (booking.BookingText.empty())
            booking.SetBookingText(DefaultBookingText);

        line.clear();
        if (TDateTimeParts date = DecodeDateTime(booking.Begin);
            date.Year >= 0 && date.Year <= 9999) {
            AppendTwoDigits(line, date.Day);
            AppendTwoDigits(line, date.Month);
            AppendTwoDigits(line, date.Year / 100);
            AppendTwoDigits(line, date.Year);
        } else {
            line += FormatDateTime("ddmmyyyy", booking.Begin);
        }
        line += ';';
        AppendNumber(line, booking.Employee);
        line += ';';
        line += project.NumberAndYear;
        line += ';';
        line += project.OrderNumber;
        line += ';';
        line += times.Begin.HourMinute();
        line += ';';
        line += times.End.HourMinute();
        line += ";;;";
        AppendNumber(line, times.BreakMinutes);
        line += ";;";
        line += project.WageType;
        line += ';';
        AppendField(line, booking.BookingText);
        line += ';';
        line += project.Field1;
        line += ';';
        line += project.Field2;
        line += ';';
        line += project.CostType;
        line += ";;";
        line += CostCentreField(booking.CostCentre);
        line += "\r\n";
    }

private:
    const TProjectFields& ProjectFields(const std::string& code)
    {
        auto it = FProjects.find(code);
        if (it != FProjects.end())
            return it->second;
        // The format's errors in the order the line meets them: the number
        // run first, then "jj".
        TProjectCodeParts parts = SplitProjectCode(code, FFormat);
        if (FLayout.YearPos == std::string::npos)
            throw EConvertError("ungültigs Projektnummernformat (kein jj enthalten)");
        const std::string year = CopyChars(parts.MainPart, FLayout.YearPos, 2);
        TProjectFields fields{FieldText(parts.Number + year), FieldText(parts.OrderNumber),
                              FieldText(parts.WageType),      FieldText(parts.Field1),
                              FieldText(parts.Field2),        FieldText(parts.CostType)};
        return FProjects.emplace(code, std::move(fields)).first->second;
    }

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
    std::unordered_map<std::string, TProjectFields> FProjects;
    std::unordered_map<std::string, std::string> FCostCentreFields;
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

    void Add(TzeProjektBuchung& booking, const std::string& line)
    {
        FBuffer += line;
        FPending.push_back({&booking, FBuffer.size()});
        if (FBuffer.size() >= ChunkSize)
            Pass();
    }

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

TExportDecision DecideExport(const TzeProjektBuchung& booking, const TzeSettings& settings,
                             const std::string& format, TDateTime today)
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
    if (std::string error = SplitProjectCodeError(booking.Project, format); !error.empty())
        return {TExportHold::ProjectCode, error};
    if (ProjectNumberLayout(format).YearPos == std::string::npos)
        return {TExportHold::ProjectCode, MsgNoYear};
    return {};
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
    if (settings.RoundFirstAndLast.Enabled)
        MarkFirstAndLast(bookings);
    // One reading of the clock for the whole run: every booking of an
    // export carries the same export time.
    const TDateTime now = clock.Now();
    const TDateTime today = TDayTime::FromDateTime(now).Date;
    TLineBuilder builder(format, settings, costCentres);
    TExportOutput output(file, now);
    std::string line;
    const int count = bookings.Count();
    if (heldBack)
        *heldBack = 0;
    if (progress)
        progress(0, count);
    for (int i = 0; i < count; ++i) {
        TzeProjektBuchung& booking = *bookings[i];
        const TExportDecision decision = DecideExport(booking, settings, format, today);
        if (decision.Written() || decision.Hold == TExportHold::ProjectCode) {
            try {
                // A code the format cannot split ends the export at this
                // booking, as building its line would.
                if (decision.Hold == TExportHold::ProjectCode)
                    throw EConvertError(decision.Detail);
                builder.Build(booking, line);
            } catch (...) {
                // The lines before this booking stay written and marked.
                output.Pass();
                throw;
            }
            output.Add(booking, line);
        } else if (heldBack && decision.HeldBack()) {
            ++*heldBack;
        }
        if (progress)
            progress(i + 1, count);
    }
    output.Pass();
    return output.Written();
}
