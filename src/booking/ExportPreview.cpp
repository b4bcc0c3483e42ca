/*
 * Predicts an export without writing or marking anything. Each booking goes through DecideExport
 * and, when it would be written, through ExportTimes with its first/last-of-day flags, which give
 * the written times and the steps behind them. Bookings held back keep their reason, and written
 * ones are summed per employee and day. Break-law warnings and straddled-break notes are computed
 * only for those days. ExportPreviewTable renders one part as a title, headers and rows, each row
 * paired with its booking or null, and ExportPreviewCsv joins all parts and the error into one CSV
 * text.
 */
#include "booking/ExportPreview.h"

#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Csv.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Indexed by rounding mode 0 … 4; GridName shows any other value as its number. BreakNames[0] is
// empty, and pause.Index indexes the array directly.
const char* const GridNames[] = {"Volle Stunde", "Halbe Stunde", "Viertel Stunde", "10 Minuten",
                                 "5 Minuten"};
const char* const BreakNames[] = {"", "Frühstückspause", "Mittagspause", "Kaffeepause"};

// Counts minutes from day zero: whole days times 1440 plus the minutes of the day, with seconds
// cut off. E.g. 08:30:59 has MSecs 30659000, and 30659000 / 60000 gives 510. A span from 22:00 to
// 01:00 on the next day gives 1440 + 60 − 1320 = 180.
int64_t MinuteStamp(const TDayTime& t)
{
    return std::llround(t.Date) * 1440 + t.MSecs / 60000;
}

std::string GridName(int grid)
{
    return grid >= 0 && grid <= 4 ? GridNames[grid] : std::to_string(grid);
}

std::string TimeOfDayText(TDateTime timeOfDay)
{
    return TDayTime::FromDateTime(timeOfDay).HourMinute();
}

std::string DateText(TDateTime value)
{
    return FormatDateTime("dd.mm.yyyy", value);
}

// A stored time with its seconds, which the rules round; empty when unset.
std::string StoredTimeText(TDateTime value)
{
    return value == 0 ? std::string() : FormatDateTime("hh:nn:ss", value);
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

// Compares the minutes as shown, so a change of seconds alone, as from 07:58:40 to 07:58, adds
// nothing. note is appended directly after the new time.
void AddChange(std::vector<std::string>& changes, const std::string& what, const TDayTime& from,
               const TDayTime& to, const std::string& note = {})
{
    if (from.HourMinute() == to.HourMinute())
        return;
    changes.push_back(what + " " + from.HourMinute() + " auf " + to.HourMinute() + note);
}

} // namespace

TExportPreview ComputeExportPreview(const TzeProjektBuchungslist& bookings,
                                    const TzeSettings& settings, const std::string& format,
                                    TDateTime now)
{
    TExportPreview preview;
    preview.Now = now;
    const TDateTime today = TDayTime::FromDateTime(now).Date;
    // Computed over the whole list and read by index, so flags[i] belongs to bookings[i].
    const std::vector<TFirstAndLast> flags = FirstAndLastOfDay(bookings);
    auto holdBack = [&](const TzeProjektBuchung& booking, const TExportDecision& decision) {
        preview.HeldBack.push_back({&booking, decision, ExportHoldText(decision)});
    };
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung& booking = *bookings[i];
        const TExportDecision decision = DecideExport(booking, settings, format, today);
        // Archived bookings appear in no part of the preview.
        if (decision.Hold == TExportHold::Exported)
            continue;
        // The first project-code error becomes the preview's error, the one the export would stop
        // with. The booking is still listed as held back below.
        if (decision.Hold == TExportHold::ProjectCode && preview.Error.empty())
            preview.Error = decision.Detail;
        if (!decision.Written()) {
            holdBack(booking, decision);
            continue;
        }
        TExportPreviewLine line;
        line.Booking = &booking;
        // An exception from the working-time rules holds the booking back as Rules with the
        // message. The first error of any kind becomes preview.Error, since the export would end
        // at that booking.
        try {
            line.Times = ExportTimes(booking, settings, flags[static_cast<size_t>(i)], &line.Steps);
        } catch (const std::exception& e) {
            if (preview.Error.empty())
                preview.Error = e.what();
            holdBack(booking, {TExportHold::Rules, e.what()});
            continue;
        }
        // Both durations are differences of MinuteStamp values, so a booking that runs past
        // midnight still gives a positive span.
        line.StoredMinutes = static_cast<int>(MinuteStamp(line.Steps.StoredEnd) -
                                              MinuteStamp(line.Steps.StoredBegin));
        line.WrittenMinutes =
            static_cast<int>(MinuteStamp(line.Times.End) - MinuteStamp(line.Times.Begin));
        preview.Lines.push_back(std::move(line));
    }

    // Keyed by employee, then date, so Days comes out sorted in that order. Each written line adds
    // to the day on which its stored begin falls.
    std::map<std::pair<int32_t, TDateTime>, TExportPreviewDay> days;
    for (const TExportPreviewLine& line : preview.Lines) {
        const TDateTime date = DateOf(line.Booking->Begin);
        TExportPreviewDay& day = days[{line.Booking->Employee, date}];
        day.Employee = line.Booking->Employee;
        day.Date = date;
        ++day.Bookings;
        day.StoredMinutes += line.StoredMinutes;
        day.WrittenMinutes += line.WrittenMinutes;
        day.BreakMinutes += line.Times.BreakMinutes;
    }
    for (auto& [key, day] : days)
        preview.Days.push_back(day);

    // The earliest and latest dates over all employees bound the break-law check.
    if (!days.empty()) {
        auto [earliest, latest] = std::minmax_element(
            preview.Days.begin(), preview.Days.end(),
            [](const TExportPreviewDay& a, const TExportPreviewDay& b) { return a.Date < b.Date; });
        // The days before the first one only for the rest before it.
        const std::vector<TWorkSpan> spans =
            CountedBookings(bookings, settings, format, today, earliest->Date - 2, latest->Date)
                .Spans;
        // Only warnings and notes for an employee-day that has previewed lines are kept, even
        // though the spans reach two days earlier.
        for (const TBreakLawWarning& w :
             CheckBreakLaw(WorkDays(spans, {}, settings), earliest->Date, latest->Date))
            if (days.count({w.Employee, w.Date}))
                preview.Warnings.push_back(w);
        for (TWorkNote& note : StraddledBreaks(spans, settings))
            if (days.count({note.Employee, note.Date}))
                preview.Notes.push_back(std::move(note));
    }
    return preview;
}

// Lists the steps in order. First comes the core-time step for begin and end, labelled as core
// time or as plain minute rounding. Next comes the rounding of the day's first begin and last end,
// from core time to written time, with the grid name. Last comes one entry per break.
std::vector<std::string> ExportPreviewChanges(const TExportPreviewLine& line,
                                              const TzeSettings& settings)
{
    const TExportTimesSteps& s = line.Steps;
    std::vector<std::string> changes;
    if (s.CoreApplied) {
        AddChange(changes, s.BeginOnCore ? "Kernzeit: Beginn" : "Beginn auf die Minute gerundet:",
                  s.StoredBegin, s.CoreBegin);
        AddChange(changes,
                  s.EndOnCore ? "Kernzeit: Ende" : "Ende auf die Minute gerundet:", s.StoredEnd,
                  s.CoreEnd);
    }
    const auto& round = settings.RoundFirstAndLast;
    if (s.BeginRounded)
        AddChange(changes, "erste Buchung des Tages: Beginn", s.CoreBegin, line.Times.Begin,
                  " (" + GridName(round.RoundToStart) + ")");
    if (s.EndRounded)
        AddChange(changes, "letzte Buchung des Tages: Ende", s.CoreEnd, line.Times.End,
                  " (" + GridName(round.RoundToStop) + ")");
    for (const auto& pause : s.Breaks)
        changes.push_back(std::string(BreakNames[pause.Index]) + " " + TimeOfDayText(pause.Start) +
                          "-" + TimeOfDayText(pause.Stop) + ": " + std::to_string(pause.Minutes) +
                          " Min.");
    return changes;
}

TExportPreviewTable ExportPreviewTable(const TExportPreview& preview, TExportPreviewPart part,
                                       const TzeSettings& settings, const TzeMasterData& data)
{
    TExportPreviewTable table;
    auto person = [&](int32_t nr) {
        return std::vector<std::string>{std::to_string(nr), data.PersonalName(nr)};
    };
    // Rows and Bookings grow together, so row i belongs to Bookings[i]. Day rows and warning rows
    // carry null.
    auto add = [&](std::vector<std::string> head, std::vector<std::string> tail,
                   const TzeProjektBuchung* booking = nullptr) {
        head.insert(head.end(), tail.begin(), tail.end());
        table.Rows.push_back(std::move(head));
        table.Bookings.push_back(booking);
    };
    switch (part) {
    case TExportPreviewPart::Lines:
        table.Title = "Zu exportierende Buchungen";
        table.Headers = {"Pers.-Nr.",    "Mitarbeiter", "Projekt",       "Datum",
                         "Beginn",       "Ende",        "Beginn Export", "Ende Export",
                         "Pause (Min.)", "Dauer",       "Änderungen"};
        for (const TExportPreviewLine& line : preview.Lines) {
            const TzeProjektBuchung& b = *line.Booking;
            add(person(b.Employee),
                {b.Project, DateText(b.Begin), StoredTimeText(b.Begin), StoredTimeText(b.End),
                 line.Times.Begin.HourMinute(), line.Times.End.HourMinute(),
                 std::to_string(line.Times.BreakMinutes), HoursMinutes(line.WrittenMinutes),
                 Join(ExportPreviewChanges(line, settings), "; ")},
                &b);
        }
        break;
    case TExportPreviewPart::Days:
        table.Title = "Summen je Mitarbeiter und Tag";
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Datum",        "Buchungen",
                         "Gebucht",   "Exportiert",  "Pause (Min.)", "Arbeitszeit"};
        for (const TExportPreviewDay& day : preview.Days)
            add(person(day.Employee),
                {DateText(day.Date), std::to_string(day.Bookings), HoursMinutes(day.StoredMinutes),
                 HoursMinutes(day.WrittenMinutes), std::to_string(day.BreakMinutes),
                 HoursMinutes(day.WorkMinutes())});
        break;
    case TExportPreviewPart::HeldBack:
        table.Title = "Zurückgehaltene Buchungen";
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Projekt", "Datum", "Beginn", "Ende", "Grund"};
        for (const TExportPreviewHeld& held : preview.HeldBack) {
            const TzeProjektBuchung& b = *held.Booking;
            add(person(b.Employee),
                {b.Project, b.Begin == 0 ? std::string() : DateText(b.Begin),
                 StoredTimeText(b.Begin), StoredTimeText(b.End), held.Reason},
                &b);
        }
        break;
    case TExportPreviewPart::Warnings:
        table.Title = "Hinweise zum Arbeitszeitgesetz";
        table.Headers = {"Pers.-Nr.", "Mitarbeiter", "Datum", "Hinweis"};
        // The law's warnings and the notes of the same day together.
        size_t n = 0;
        // Merges two lists by (employee, date). Notes whose key comes before a warning's key are
        // added first, a note with the same key follows that warning, and notes after the last
        // warning come at the end. The interleaving holds only when both lists are sorted by that
        // key. E.g. notes for (7, d1) and (7, d2) with a warning for (7, d2) give note d1, warning
        // d2, note d2.
        for (const TBreakLawWarning& w : preview.Warnings) {
            for (; n < preview.Notes.size() &&
                   std::pair(preview.Notes[n].Employee, preview.Notes[n].Date) <
                       std::pair(w.Employee, w.Date);
                 ++n)
                add(person(preview.Notes[n].Employee),
                    {DateText(preview.Notes[n].Date), preview.Notes[n].Text});
            add(person(w.Employee), {DateText(w.Date), BreakLawWarningText(w)});
        }
        for (; n < preview.Notes.size(); ++n)
            add(person(preview.Notes[n].Employee),
                {DateText(preview.Notes[n].Date), preview.Notes[n].Text});
        break;
    }
    return table;
}

// Each part gives its title, headers and rows, with an empty line between parts. Every line ends
// in CR LF, and a pending error comes last as a single field.
std::string ExportPreviewCsv(const TExportPreview& preview, const TzeSettings& settings,
                             const TzeMasterData& data, char delimiter, bool bom)
{
    std::string csv = bom ? "\xEF\xBB\xBF" : "";
    bool first = true;
    for (TExportPreviewPart part : ExportPreviewParts) {
        TExportPreviewTable table = ExportPreviewTable(preview, part, settings, data);
        if (!first)
            csv += "\r\n";
        first = false;
        csv += CsvField(table.Title, delimiter) + "\r\n";
        csv += CsvLine(table.Headers, delimiter) + "\r\n";
        for (const auto& row : table.Rows)
            csv += CsvLine(row, delimiter) + "\r\n";
    }
    if (!preview.Error.empty())
        csv += "\r\n" + CsvField("Der Export bricht ab: " + preview.Error, delimiter) + "\r\n";
    return csv;
}
