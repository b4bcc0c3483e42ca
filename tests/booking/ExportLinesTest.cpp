// The variants of an export line as golden files, one folder per case under
// data/export-lines: input.txt (one booking and the settings that shape its
// line, "key=value", '#' comments) and expected.txt (the line, CR LF).

#include "TestSupport.h"
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each subfolder of this folder is one case; the test below reads every subfolder and compares the
// count with a fixed number.
const fs::path LinesDir = fs::path(QUARNEL_BOOKING_TESTDATA) / "export-lines";

// Reads one case file into a map. Blank lines and lines starting with '#' are skipped. A line
// without '=' is recorded as a test failure and skipped, and the rest of the file is still read.
// The key is everything before the first '=', so a value may itself contain '='. A key that
// appears twice keeps its last value.
std::map<std::string, std::string> ReadCase(const fs::path& file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            ADD_FAILURE() << "no key=value: " << line;
            continue;
        }
        // \r, \n and \\ in a value stand for themselves.
        std::string value;
        const std::string raw = line.substr(equals + 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash escapes the next character: "\r" gives CR, "\n" gives LF, and any other
            // character gives itself, so "\\" yields one backslash. A backslash at the very end of
            // a value has nothing to escape and is kept as it is.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char c = raw[++i];
                value += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
            } else {
                value += raw[i];
            }
        }
        values[line.substr(0, equals)] = value;
    }
    return values;
}

// "dd.mm.yyyy hh:nn:ss"
TDateTime ParseStamp(const std::string& text)
{
    // The fields stay 0 when sscanf matches fewer than six of them. The failure is reported, but a
    // date is still encoded from the partly parsed values.
    int d = 0, m = 0, y = 0, h = 0, n = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &d, &m, &y, &h, &n, &s) != 6)
        ADD_FAILURE() << "not a time stamp: " << text;
    return EncodeDate(y, m, d) + EncodeTime(h, n, s);
}

// "hh:nn"
TDateTime ParseTime(const std::string& text)
{
    int h = 0, n = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &h, &n) != 2)
        ADD_FAILURE() << "not a time: " << text;
    return EncodeTime(h, n, 0);
}

// For each case, the test shapes the settings from the optional keys, adds one booking, exports it
// with a fixed clock and compares the bytes with expected.txt.
TEST(ExportLines, EachVariantOfALineAsTheErpReadsIt)
{
    TKstList costCentres;
    costCentres.Append("4711", "Lager");
    costCentres.Append("12", "Montage Halle");
    std::set<std::string> cases;
    for (const auto& entry : fs::directory_iterator(LinesDir))
        if (entry.is_directory())
            cases.insert(entry.path().filename().string());
    // A folder gone missing fails here.
    EXPECT_EQ(cases.size(), 10u);
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        auto values = ReadCase(LinesDir / name / "input.txt");
        TzeSettings settings;
        if (values.count("pause")) {
            std::istringstream in(values["pause"]);
            int day = 0, slot = 0;
            std::string begin, end;
            in >> day >> slot >> begin >> end;
            // The "pause" value is "day slot begin end", for example "1 2 12:00 12:30". The .at
            // calls throw if the day or slot index is out of range, so a bad case file fails
            // loudly instead of writing out of bounds.
            settings.Pausen.at(day).at(slot) = {true, ParseTime(begin), ParseTime(end)};
        }
        if (values.count("roundfirstandlast")) {
            auto& r = settings.RoundFirstAndLast;
            r.Enabled = true;
            // Four numbers in this order: round-to and tolerance for the start, then round-to and
            // tolerance for the stop.
            std::istringstream(values["roundfirstandlast"]) >> r.RoundToStart >>
                r.KarenzzeitStart >> r.RoundToStop >> r.KarenzzeitStop;
        }
        const std::string format = values.count("format") ? values["format"] : "nnnn/jj";
        const TDateTime begin = ParseStamp(values["begin"]);
        TzeProjektBuchungslist bookings;
        bookings.AddBooking(std::stoi(values["employee"]), "S1", values["project"], begin, begin,
                            ParseStamp(values["end"]), values["text"], values["costcentre"]);
        TMemoryStream out;
        // A fixed clock keeps anything the export takes from "now" the same on every run.
        TFixedClock clock(EncodeDate(2014, 10, 20) + EncodeTime(10, 30, 0));
        // The single booking must come out as exactly one line.
        ASSERT_EQ(ExportTo(bookings, out, format, settings, &costCentres, clock), 1);
        EXPECT_EQ(out.Bytes(), ReadFileBytes(LinesDir / name / "expected.txt"));
    }
}

} // namespace
