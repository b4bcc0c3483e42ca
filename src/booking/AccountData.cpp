/*
 * Reads, writes and edits four semicolon-separated account files in one folder: target weekly
 * minutes per period, leave entitlements per year, start balances and absences, all keyed by
 * employee number. Loading reads each existing file whole and parses it line by line, skipping the
 * header and blank lines. It throws on the first bad line, and a file's list in TAccountData is
 * replaced only once the whole file has parsed. The Set, Add and Remove functions validate their
 * input and return false with a German message before touching the data. After a successful change
 * they re-sort all lists by employee and date. Saving formats one file with its header and writes
 * it through a replacing stream.
 */
#include "booking/AccountData.h"

#include "booking/Holidays.h"
#include "persist/Errors.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"
#include "persist/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// AbsenceKindName and AbsenceKindLetters index this table by the enum's integer value, so entry i
// must describe kind i.
struct TKindInfo
{
    TAbsenceKind Kind;
    const char* Name;
    const char* Letters;
};
const TKindInfo Kinds[AbsenceKindCount] = {
    {TAbsenceKind::Urlaub, "Urlaub", "U"},
    {TAbsenceKind::Krank, "Krank", "K"},
    {TAbsenceKind::Berufsschule, "Berufsschule", "BS"},
    {TAbsenceKind::Sonderurlaub, "Sonderurlaub", "SU"},
    {TAbsenceKind::Freizeitausgleich, "Freizeitausgleich", "FZA"},
    {TAbsenceKind::Unbezahlt, "Unbezahlt", "UB"},
};

// FormatAccountFile indexes these headers by the TAccountFile value. ParseAccountFile skips the
// first line without comparing it to the header.
const char* const Headers[] = {
    "Pers.-Nr.;Ab;Mo;Di;Mi;Do;Fr;Sa;So",
    "Pers.-Nr.;Jahr;Tage;Übertrag",
    "Pers.-Nr.;Datum;Minuten",
    "Pers.-Nr.;Von;Bis;Art;Umfang",
};

// Monday comes first, matching the seven day columns after "Ab" and the index d used for
// TWeekMinutes.
const char* const WeekdayNames[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// The whole text must be one integer. std::from_chars accepts a leading '-' but no '+' or spaces,
// so "12x" and " 5" fail, and an out-of-range value fails through ec.
bool ReadInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    const auto [end, ec] = std::from_chars(first, first + text.size(), value);
    return ec == std::errc() && end == first + text.size();
}

std::string IsoDate(TDateTime date)
{
    return FormatDateTime("yyyy-mm-dd", date);
}

std::string GermanDate(TDateTime date)
{
    return FormatDateTime("dd.mm.yyyy", date);
}

// Exactly "yyyy-mm-dd" is accepted, with the year inside the calendar range. TryEncodeDate rejects
// impossible days such as 2023-02-30.
bool ReadIsoDate(std::string_view text, TDateTime& date)
{
    int y = 0, m = 0, d = 0;
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && ReadInt(text.substr(0, 4), y) &&
           ReadInt(text.substr(5, 2), m) && ReadInt(text.substr(8, 2), d) &&
           y >= FirstCalendarYear && y <= LastCalendarYear && TryEncodeDate(y, m, d, date);
}

// Splits at every ';' and keeps empty fields, so "1;;x" gives "1", "" and "x", and an empty line
// gives one empty field. The result is never empty.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(';', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// Minutes or h:mm, 0 ... 24 h.
bool ReadDayMinutes(std::string_view text, int& minutes)
{
    // Without a colon any integer is read, including negative ones, and callers check the range.
    // With a colon there must be exactly two minute digits from 0 to 59, so "1:30" gives 90 and
    // "1:5" fails. The '-' check stops "-0:30" from being read as +30, because -0 hours is 0.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return ReadInt(text, minutes);
    int h = 0, m = 0;
    if (!ReadInt(text.substr(0, colon), h) || text.size() - colon != 3 ||
        !ReadInt(text.substr(colon + 1), m) || m < 0 || m > 59 || text[0] == '-')
        return false;
    minutes = h * 60 + m;
    return true;
}

// Gives "h:mm" with the minutes padded to two digits, so 90 becomes "1:30" and 480 becomes "8:00",
// and zero becomes a plain "0". For 0 to 1440 the text reads back through ReadDayMinutes to the
// same value.
std::string MinutesText(int minutes)
{
    if (minutes == 0)
        return "0";
    const std::string mm = std::to_string(minutes % 60);
    return std::to_string(minutes / 60) + ":" + (mm.size() < 2 ? "0" + mm : mm);
}

template <class T, class Key> void SortBy(std::vector<T>& list, Key key)
{
    // A stable sort keeps entries with equal keys in their earlier relative order.
    std::stable_sort(list.begin(), list.end(),
                     [&](const T& a, const T& b) { return key(a) < key(b); });
}

void SortAll(TAccountData& d)
{
    SortBy(d.Targets, [](const TTargetPeriod& t) { return std::pair(t.Employee, t.From); });
    SortBy(d.Leave, [](const TLeaveEntitlement& l) { return std::pair(l.Employee, l.Year); });
    // Balances are keyed by employee alone, because SetStartBalance keeps one per employee.
    SortBy(d.Balances, [](const TStartBalance& b) { return b.Employee; });
    SortBy(d.Absences, [](const TAbsence& a) { return std::pair(a.Employee, a.From); });
}

// The file is read in binary, so "\r\n" endings reach the parser intact, and the parser strips the
// '\r'. The function fails if the file cannot be opened or the stream goes bad while reading.
bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return false;
    bytes = out.str();
    return true;
}

} // namespace

const char* AbsenceKindName(TAbsenceKind kind)
{
    return Kinds[static_cast<int>(kind)].Name;
}

const char* AbsenceKindLetters(TAbsenceKind kind)
{
    return Kinds[static_cast<int>(kind)].Letters;
}

std::optional<TAbsenceKind> AbsenceKindOf(const std::string& text)
{
    // Each kind's full name and its letters are compared through SameTextNoCase, and the first
    // match in table order wins.
    for (const TKindInfo& k : Kinds)
        if (SameTextNoCase(text, k.Name) || SameTextNoCase(text, k.Letters))
            return k.Kind;
    return std::nullopt;
}

std::string UnknownKindText(const std::string& text)
{
    std::string list;
    for (const TKindInfo& k : Kinds)
        list += std::string(list.empty() ? "" : ", ") + k.Name;
    return "Unbekannte Art \"" + text + "\" (" + list + ").";
}

const char* AccountFileName(TAccountFile file)
{
    switch (file) {
    case TAccountFile::Targets:
        return "Sollzeiten.csv";
    case TAccountFile::Leave:
        return "Urlaubsanspruch.csv";
    case TAccountFile::Balances:
        return "Startsalden.csv";
    case TAccountFile::Absences:
        return "Abwesenheiten.csv";
    }
    // Values outside the enum give an empty name.
    return "";
}

std::string HalfDaysText(int halfDays)
{
    const int whole = halfDays / 2;
    // Integer division truncates toward zero, so -1 half days gives whole 0. The sign is then
    // added by hand, which yields "-0,5". For -3 the whole part already carries it: "-1,5". A
    // value of 5 gives "2,5".
    std::string text = (halfDays < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (halfDays % 2 != 0)
        text += ",5";
    return text;
}

bool ParseHalfDays(const std::string& text, int& halfDays)
{
    std::string t = text;
    // A ',' or a '.' may mark the fraction, and the only fractions allowed are 5, 0, 50 and 00. So
    // "2,5" and "2.50" give 5 half days, while "2,25", ".5" and "1.5.5" are rejected.
    std::replace(t.begin(), t.end(), ',', '.');
    const size_t dot = t.find('.');
    int whole = 0;
    int half = 0;
    if (dot == std::string::npos) {
        if (!ReadInt(t, whole))
            return false;
    } else {
        const std::string fraction = t.substr(dot + 1);
        if (!ReadInt(std::string_view(t).substr(0, dot), whole) ||
            (fraction != "5" && fraction != "0" && fraction != "50" && fraction != "00"))
            return false;
        half = fraction[0] == '5' ? 1 : 0;
    }
    // The range is 0 to 366 whole days, but 366,5 is refused. A leading '-' is refused too, which
    // catches "-0,5" even though its whole part reads as 0.
    if (whole < 0 || whole > 366 || t[0] == '-' || (whole == 366 && half))
        return false;
    halfDays = whole * 2 + half;
    return true;
}

std::string AbsenceRangeText(const TAbsence& a)
{
    // A one-day absence shows a single date.
    return a.From == a.To ? GermanDate(a.From) : GermanDate(a.From) + " bis " + GermanDate(a.To);
}

// Writes the header, then one line per entry in list order. Fields are joined by ';', and each
// line ends in '\n'. The field counts match what ParseAccountFile demands: 9 for targets, 4 for
// leave, 3 for balances and 5 for absences.
std::string FormatAccountFile(const TAccountData& data, TAccountFile file)
{
    std::string out = Headers[static_cast<int>(file)];
    out += '\n';
    auto line = [&](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            out += (i ? ";" : "") + fields[i];
        out += '\n';
    };
    switch (file) {
    case TAccountFile::Targets:
        for (const TTargetPeriod& t : data.Targets) {
            std::vector<std::string> f = {std::to_string(t.Employee), IsoDate(t.From)};
            for (int m : t.Minutes)
                f.push_back(MinutesText(m));
            line(f);
        }
        break;
    case TAccountFile::Leave:
        for (const TLeaveEntitlement& l : data.Leave)
            line({std::to_string(l.Employee), std::to_string(l.Year), HalfDaysText(l.HalfDays),
                  HalfDaysText(l.CarryHalfDays)});
        break;
    case TAccountFile::Balances:
        for (const TStartBalance& b : data.Balances)
            line({std::to_string(b.Employee), IsoDate(b.Date), std::to_string(b.Minutes)});
        break;
    case TAccountFile::Absences:
        for (const TAbsence& a : data.Absences)
            line({std::to_string(a.Employee), IsoDate(a.From), IsoDate(a.To),
                  AbsenceKindName(a.Kind), a.Half ? "halb" : "ganz"});
        break;
    }
    return out;
}

// Entries are collected into a local TAccountData and moved into data only after every line has
// passed. A throw from bad() therefore leaves data unchanged. Entries keep the file's order, since
// nothing here sorts them.
void ParseAccountFile(const std::string& bytes, TAccountFile file, TAccountData& data)
{
    const std::string name = AccountFileName(file);
    TAccountData read;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Only one trailing '\r' is removed, which handles CRLF files.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNo == 1 || line.empty())
            continue; // the header; empty lines carry nothing
        const std::vector<std::string_view> f = Fields(line);
        // Throws EReadError naming the file, the 1-based line number and the line as read.
        auto bad = [&] {
            throw EReadError(name + ", Zeile " + std::to_string(lineNo) + ": \"" +
                             std::string(line) + "\" kann nicht gelesen werden.");
        };
        int32_t employee = 0;
        if (f.empty() || !ReadInt(f[0], employee))
            bad();
        switch (file) {
        case TAccountFile::Targets: {
            TTargetPeriod t{employee, 0, {}};
            // Each of the seven day fields must read as minutes from 0 to 1440.
            if (f.size() != 9 || !ReadIsoDate(f[1], t.From))
                bad();
            for (int d = 0; d < 7; ++d)
                if (!ReadDayMinutes(f[2 + d], t.Minutes[d]) || t.Minutes[d] < 0 ||
                    t.Minutes[d] > 1440)
                    bad();
            read.Targets.push_back(t);
            break;
        }
        case TAccountFile::Leave: {
            TLeaveEntitlement l{employee, 0, 0, 0};
            if (f.size() != 4 || !ReadInt(f[1], l.Year) || l.Year < FirstCalendarYear ||
                l.Year > LastCalendarYear || !ParseHalfDays(std::string(f[2]), l.HalfDays) ||
                !ParseHalfDays(std::string(f[3]), l.CarryHalfDays))
                bad();
            read.Leave.push_back(l);
            break;
        }
        case TAccountFile::Balances: {
            TStartBalance b{employee, 0, 0};
            // The balance minutes may be any int, including negative values.
            if (f.size() != 3 || !ReadIsoDate(f[1], b.Date) || !ReadInt(f[2], b.Minutes))
                bad();
            read.Balances.push_back(b);
            break;
        }
        case TAccountFile::Absences: {
            TAbsence a{employee, 0, 0, TAbsenceKind::Urlaub, false};
            std::optional<TAbsenceKind> kind;
            // The end may not fall before the start. The kind is assigned inside the condition, so
            // it is set whenever the check passes. The last field must be exactly "ganz" or
            // "halb".
            if (f.size() != 5 || !ReadIsoDate(f[1], a.From) || !ReadIsoDate(f[2], a.To) ||
                a.To < a.From || !(kind = AbsenceKindOf(std::string(f[3]))) ||
                (f[4] != "ganz" && f[4] != "halb"))
                bad();
            a.Kind = *kind;
            a.Half = f[4] == "halb";
            read.Absences.push_back(a);
            break;
        }
        }
    }
    // Only this file's list is replaced, and the other three stay as they were.
    switch (file) {
    case TAccountFile::Targets:
        data.Targets = std::move(read.Targets);
        break;
    case TAccountFile::Leave:
        data.Leave = std::move(read.Leave);
        break;
    case TAccountFile::Balances:
        data.Balances = std::move(read.Balances);
        break;
    case TAccountFile::Absences:
        data.Absences = std::move(read.Absences);
        break;
    }
}

// A missing file is skipped and its list stays empty; an error from fs::exists counts as missing.
// An existing path that is not a regular file, or cannot be read, throws EFOpenError. EReadError
// from parsing is passed on to the caller.
TAccountData LoadAccountData(const fs::path& dir)
{
    TAccountData data;
    for (TAccountFile file : {TAccountFile::Targets, TAccountFile::Leave, TAccountFile::Balances,
                              TAccountFile::Absences}) {
        const fs::path path = dir / AccountFileName(file);
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        std::string bytes;
        if (!fs::is_regular_file(path, ec) || !ReadBytes(path, bytes))
            throw EFOpenError("Datei \"" + path.string() + "\" kann nicht gelesen werden.");
        ParseAccountFile(bytes, file, data);
    }
    return data;
}

void SaveAccountFile(const fs::path& dir, const TAccountData& data, TAccountFile file)
{
    const fs::path path = dir / AccountFileName(file);
    const std::string bytes = FormatAccountFile(data, file);
    TReplacingFileStream stream(path);
    // Commit is called only after the whole text has been written. A short write throws with the
    // text for errno instead.
    if (stream.Write(bytes.data(), bytes.size()) != bytes.size())
        throw EWriteError("Fehler beim Schreiben von \"" + path.string() +
                          "\": " + WriteErrorText(errno));
    stream.Commit();
}

// Splits at ',' and trims each part, so "8:00, 8:00,8:00,8:00,6:30,0,0" gives 480 four times, then
// 390, 0 and 0. The negative check comes before the syntax check, so "-x" is reported as negative
// rather than as not a time. minutes is written only when all seven parts pass.
bool ParseWeekMinutes(const std::string& text, TWeekMinutes& minutes, std::string& error)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(',', start);
        parts.push_back(Trim(text.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() != 7) {
        error = "Sollzeit \"" + text +
                "\": sieben Werte von Montag bis Sonntag erwartet (Minuten oder h:mm).";
        return false;
    }
    TWeekMinutes read{};
    for (int d = 0; d < 7; ++d) {
        int m = 0;
        const bool negative = !parts[d].empty() && parts[d][0] == '-';
        if (negative || (ReadDayMinutes(parts[d], m) && m < 0)) {
            error = "Sollzeit \"" + parts[d] + "\" für " + WeekdayNames[d] + " ist negativ.";
            return false;
        }
        if (!ReadDayMinutes(parts[d], m)) {
            error = "Sollzeit \"" + parts[d] + "\" für " + WeekdayNames[d] +
                    " ist keine Zeit (Minuten oder h:mm).";
            return false;
        }
        if (m > 1440) {
            error = "Sollzeit \"" + parts[d] + "\" für " + WeekdayNames[d] +
                    " ist mehr als 24 Stunden.";
            return false;
        }
        read[d] = m;
    }
    minutes = read;
    return true;
}

// Joins the days with ',' and no spaces, in a form ParseWeekMinutes reads back.
std::string WeekMinutesText(const TWeekMinutes& minutes)
{
    std::string text;
    for (int d = 0; d < 7; ++d)
        text += (d ? "," : "") + MinutesText(minutes[d]);
    return text;
}

bool CheckAccountDate(TDateTime date, std::string& error)
{
    // Only the year is checked, through DecodeDateTime.
    const int year = DecodeDateTime(date).Year;
    if (year >= FirstCalendarYear && year <= LastCalendarYear)
        return true;
    error = "Datum " + GermanDate(date) + " liegt außerhalb von 1900 bis 2099.";
    return false;
}

// Validation comes first, so data is untouched on failure. A period with the same employee and
// start date is replaced and any other is appended.
bool SetTargetPeriod(TAccountData& data, const TTargetPeriod& period, std::string& error)
{
    if (!CheckAccountDate(period.From, error))
        return false;
    for (int d = 0; d < 7; ++d)
        if (period.Minutes[d] < 0 || period.Minutes[d] > 1440) {
            error = "Sollzeit " + std::to_string(period.Minutes[d]) + " Min. für " +
                    WeekdayNames[d] + " liegt nicht zwischen 0 und 24 Stunden.";
            return false;
        }
    auto same = std::find_if(data.Targets.begin(), data.Targets.end(), [&](const TTargetPeriod& t) {
        return t.Employee == period.Employee && t.From == period.From;
    });
    if (same != data.Targets.end())
        *same = period;
    else
        data.Targets.push_back(period);
    SortAll(data);
    return true;
}

bool SetLeaveEntitlement(TAccountData& data, const TLeaveEntitlement& leave, std::string& error)
{
    if (leave.Year < FirstCalendarYear || leave.Year > LastCalendarYear) {
        error = "Jahr " + std::to_string(leave.Year) + " liegt außerhalb von 1900 bis 2099.";
        return false;
    }
    // Both counts are half days, so the limit 2 * 366 is 366 whole days.
    for (int half : {leave.HalfDays, leave.CarryHalfDays})
        if (half < 0 || half > 2 * 366) {
            error = "Urlaubstage " + HalfDaysText(half) + " liegen nicht zwischen 0 und 366.";
            return false;
        }
    auto same = std::find_if(data.Leave.begin(), data.Leave.end(), [&](const TLeaveEntitlement& l) {
        return l.Employee == leave.Employee && l.Year == leave.Year;
    });
    if (same != data.Leave.end())
        *same = leave;
    else
        data.Leave.push_back(leave);
    SortAll(data);
    return true;
}

bool SetStartBalance(TAccountData& data, const TStartBalance& balance, std::string& error)
{
    if (!CheckAccountDate(balance.Date, error))
        return false;
    // Each employee has at most one start balance, and a new one replaces it whatever its date.
    auto same =
        std::find_if(data.Balances.begin(), data.Balances.end(),
                     [&](const TStartBalance& b) { return b.Employee == balance.Employee; });
    if (same != data.Balances.end())
        *same = balance;
    else
        data.Balances.push_back(balance);
    SortAll(data);
    return true;
}

bool AddAbsence(TAccountData& data, const TAbsence& absence, std::string& error)
{
    if (!CheckAccountDate(absence.From, error) || !CheckAccountDate(absence.To, error))
        return false;
    if (absence.To < absence.From) {
        error = "Die Abwesenheit endet am " + GermanDate(absence.To) + " vor ihrem Beginn am " +
                GermanDate(absence.From) + ".";
        return false;
    }
    // The ranges are inclusive: they overlap when each starts no later than the other ends. An
    // existing 3rd–5th and a new 5th–7th clash on the 5th, whether either is half or whole. Other
    // employees' absences are ignored.
    for (const TAbsence& a : data.Absences)
        if (a.Employee == absence.Employee && a.From <= absence.To && absence.From <= a.To) {
            error = "Die Abwesenheit " + AbsenceRangeText(absence) + " überschneidet sich mit " +
                    AbsenceKindName(a.Kind) + " " + AbsenceRangeText(a) + ".";
            return false;
        }
    data.Absences.push_back(absence);
    SortAll(data);
    return true;
}

bool RemoveAbsences(TAccountData& data, int32_t employee, TDateTime from, TDateTime to,
                    std::string& error, int* removed)
{
    if (!CheckAccountDate(from, error) || !CheckAccountDate(to, error))
        return false;
    if (to < from) {
        error = "Der Zeitraum endet am " + GermanDate(to) + " vor seinem Beginn am " +
                GermanDate(from) + ".";
        return false;
    }
    // The first pass counts this employee's absences that touch the range. It stops with an error
    // if one reaches outside, so no absence is ever cut in part. For a range of the 1st to the
    // 10th, an absence from the 8th to the 12th fails.
    int within = 0;
    for (const TAbsence& a : data.Absences) {
        if (a.Employee != employee || a.To < from || a.From > to)
            continue;
        if (a.From < from || a.To > to) {
            error = AbsenceKindName(a.Kind) + std::string(" ") + AbsenceRangeText(a) +
                    " reicht über den Zeitraum hinaus; den ganzen Zeitraum angeben.";
            return false;
        }
        ++within;
    }
    if (within == 0) {
        error = "Im Zeitraum " + GermanDate(from) + " bis " + GermanDate(to) +
                " gibt es keine Abwesenheit.";
        return false;
    }
    // Every absence that touched the range lies inside it by now, so this removes exactly the
    // `within` counted ones.
    std::erase_if(data.Absences, [&](const TAbsence& a) {
        return a.Employee == employee && a.From >= from && a.To <= to;
    });
    // removed is optional and may be null.
    if (removed)
        *removed = within;
    return true;
}
