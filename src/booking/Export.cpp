#include "booking/Export.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/Settings.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Errors.h"
#include "persist/Streams.h"
#include "persist/Text.h"

#include <unordered_map>
#include <vector>

namespace {

const char* const DefaultBookingText = "Scannerzeit";
const char* const MsgNoYear = "ungültigs Projektnummernformat (kein jj enthalten)";

// Keeps a text within its field: the ERP splits lines at ';' and CR/LF.
std::string FieldText(std::string text)
{
    for (char& c : text) {
        if (c == ';')
            c = ',';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

// Looks each distinct cost-centre text up once per export: the look-up by
// name compares with the locale's collation entry by entry, which would
// otherwise dominate the time of a large export.
class TCostCentreCache
{
public:
    explicit TCostCentreCache(const TKstList* costCentres) : FCostCentres(costCentres) {}

    const std::string& Number(const std::string& costCentre)
    {
        auto it = FNumbers.find(costCentre);
        if (it == FNumbers.end())
            it = FNumbers.emplace(costCentre, ExportCostCentre(costCentre, FCostCentres)).first;
        return it->second;
    }

private:
    const TKstList* FCostCentres;
    std::unordered_map<std::string, std::string> FNumbers;
};

std::string BuildLine(TzeProjektBuchung& booking, const std::string& format,
                      const TzeSettings& settings, TCostCentreCache& costCentres)
{
    TProjectCodeParts parts = SplitProjectCode(booking.Project, format);
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.YearPos == std::string::npos)
        throw EConvertError(MsgNoYear);
    const std::string year = CopyChars(parts.MainPart, layout.YearPos, 2);

    TExportTimes times = ExportTimes(booking, settings);

    if (booking.BookingText.empty())
        booking.SetBookingText(DefaultBookingText);

    std::string line;
    line.reserve(128);
    auto field = [&line](const std::string& text) {
        line += text;
        line += ';';
    };
    field(FormatDateTime("ddmmyyyy", booking.Begin));
    field(std::to_string(booking.Employee));
    field(FieldText(parts.Number + year));
    field(FieldText(parts.OrderNumber));
    field(times.Begin.HourMinute());
    field(times.End.HourMinute());
    field({});
    field({});
    field(std::to_string(times.BreakMinutes));
    field({});
    field(FieldText(parts.WageType));
    field(FieldText(booking.BookingText));
    field(FieldText(parts.Field1));
    field(FieldText(parts.Field2));
    field(FieldText(parts.CostType));
    field({});
    line += FieldText(costCentres.Number(booking.CostCentre));
    line += "\r\n";
    return line;
}

void WriteLine(TStream& file, const std::string& line)
{
    if (file.Write(line.data(), line.size()) != line.size())
        throw EInOutError("Fehler beim Schreiben der Exportdatei");
    if (auto* fileStream = dynamic_cast<TFileStream*>(&file))
        fileStream->Flush();
}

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
    const TDateTime today = TDayTime::FromDateTime(clock.Now()).Date;
    TCostCentreCache costCentreNumbers(costCentres);
    const int count = bookings.Count();
    int written = 0;
    if (heldBack)
        *heldBack = 0;
    if (progress)
        progress(0, count);
    for (int i = 0; i < count; ++i) {
        TzeProjektBuchung& booking = *bookings[i];
        const TExportDecision decision = DecideExport(booking, settings, format, today);
        if (decision.Hold == TExportHold::ProjectCode)
            throw EConvertError(decision.Detail);
        if (decision.Written()) {
            WriteLine(file, BuildLine(booking, format, settings, costCentreNumbers));
            booking.SetExportedAt(clock.Now());
            ++written;
        } else if (heldBack && decision.HeldBack()) {
            ++*heldBack;
        }
        if (progress)
            progress(i + 1, count);
    }
    return written;
}
