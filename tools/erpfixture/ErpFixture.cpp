/*
 * Writes an ERP data directory from a TErpFixture and reads the fixture's text description.
 * ParseErpFixture splits each line into a keyword and '|'-separated fields, decodes them to
 * Latin-1 through DecodeField and Utf8ToLatin1, and fills the fixture. WriteErpFixture then hands
 * it to one writer per file. Each table writer builds a dBASE file through TNewTable, which
 * creates it under a temporary name, adds fields, writes records by index and renames it into
 * place on Close; cost types go to a plain text file. Synthetic documents come from
 * GeneratedDocument, indexed after the listed ones.
 */
#include "ErpFixture.h"

#include <shapefil.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The table library names a new table name.dbf and offers no other
// spelling: it is created under a temporary name and renamed into the
// ERP's spelling.
class TNewTable
{
public:
    // Every table is first created as new.dbf in the target's folder, so two tables of one folder
    // must not be open at once. An exception before Close leaves the target file as it was.
    explicit TNewTable(const fs::path& target)
        : FTarget(target), FTemp(target.parent_path() / "new.dbf")
    {
        fs::create_directories(target.parent_path());
        FHandle = DBFCreate(FTemp.c_str());
        if (!FHandle)
            throw std::runtime_error("cannot create " + FTemp.string());
    }
    // Closes without renaming when Close was never reached, e.g. after a failed write.
    ~TNewTable()
    {
        if (FHandle)
            DBFClose(FHandle);
    }
    TNewTable(const TNewTable&) = delete;
    TNewTable& operator=(const TNewTable&) = delete;

    // Fields get no decimals; the returned index is what Text and Direct take.
    int AddField(const char* name, char type, int width)
    {
        int field = DBFAddNativeFieldType(FHandle, name, type, width, 0);
        if (field < 0)
            throw std::runtime_error(std::string("cannot add field ") + name);
        return field;
    }
    void Text(int record, int field, const std::string& value)
    {
        // A false result counts as an error only for a value that fits the field; for a value
        // longer than the field it is accepted.
        if (!DBFWriteStringAttribute(FHandle, record, field, value.c_str()) &&
            value.size() <= static_cast<size_t>(Width(field)))
            throw std::runtime_error("cannot write " + FTarget.string());
    }
    // Numeric and date fields take their bytes as they stand: blanks on the
    // left for numbers, eight characters for dates.
    void Direct(int record, int field, const std::string& value, bool alignRight)
    {
        // The value is cut or padded to exactly the field width: "42" in a six-wide numeric field
        // becomes "    42", an empty date eight blanks.
        size_t width = static_cast<size_t>(Width(field));
        std::string bytes = value.substr(0, width);
        bytes.insert(alignRight ? bytes.begin() : bytes.end(), width - bytes.size(), ' ');
        if (!DBFWriteAttributeDirectly(FHandle, record, field, bytes.data()))
            throw std::runtime_error("cannot write " + FTarget.string());
    }
    // Sets only the deletion flag; the record's values stay written.
    void MarkDeleted(int record) { DBFMarkRecordDeleted(FHandle, record, 1); }
    void Close()
    {
        // The handle is closed before the rename so the file is complete; the rename replaces a
        // table written earlier.
        DBFClose(FHandle);
        FHandle = nullptr;
        fs::rename(FTemp, FTarget);
    }

private:
    // Reads the width from the table itself, so Direct pads to what AddField was given.
    int Width(int field)
    {
        int width = 0;
        DBFGetFieldInfo(FHandle, field, nullptr, &width, nullptr);
        return width;
    }

    fs::path FTarget;
    fs::path FTemp;
    DBFHandle FHandle = nullptr;
};

void WritePersonal(const fs::path& dir, const TErpFixture& fx)
{
    TNewTable table(dir / "ADRESSEN" / "PERSONAL.DBF");
    // A numeric NR is written right-aligned as raw text, so a value such as "12a" reaches the
    // table unchecked; a character NR goes through the string writer.
    int nr = fx.PersonalNrNumeric ? table.AddField("NR", 'N', 6) : table.AddField("NR", 'C', 10);
    int name = table.AddField("NAME", 'C', 40);
    for (size_t i = 0; i < fx.Personal.size(); ++i) {
        int r = static_cast<int>(i);
        const auto& p = fx.Personal[i];
        if (fx.PersonalNrNumeric)
            table.Direct(r, nr, p.Nr, true);
        else
            table.Text(r, nr, p.Nr);
        table.Text(r, name, p.Name);
        if (p.Deleted)
            table.MarkDeleted(r);
    }
    table.Close();
}

void WriteCostCentres(const fs::path& dir, const TErpFixture& fx)
{
    TNewTable table(dir / "FIBU" / "KST.DBF");
    int nr = table.AddField("NR", 'C', 8);
    int bez = table.AddField("BEZ", 'C', 40);
    for (size_t i = 0; i < fx.CostCentres.size(); ++i) {
        int r = static_cast<int>(i);
        table.Text(r, nr, fx.CostCentres[i].Nr);
        table.Text(r, bez, fx.CostCentres[i].Bez);
        if (fx.CostCentres[i].Deleted)
            table.MarkDeleted(r);
    }
    table.Close();
}

void WriteCostTypes(const fs::path& dir, const TErpFixture& fx)
{
    // Written as a plain file without the table library, so the folder is created here.
    fs::create_directories(dir / "DATEN");
    // Binary mode keeps CostTypesLineEnd byte for byte; the last line gets one too, and an empty
    // CostTypes leaves an empty file.
    std::ofstream out(dir / "DATEN" / "KostenArten.Itm", std::ios::binary | std::ios::trunc);
    for (const std::string& line : fx.CostTypes)
        out << line << fx.CostTypesLineEnd;
    // Only the stream state after all writes is checked, so a failure on any line shows here.
    if (!out)
        throw std::runtime_error("cannot write KostenArten.Itm");
}

void WriteDocuments(const fs::path& dir, const TErpFixture& fx)
{
    TNewTable table(dir / "DATEN" / "DOKUMENT.DBF");
    int name = table.AddField("NAME", 'C', 12);
    int date = table.AddField("POSTAUSDAT", 'D', 8);
    int subject = table.AddField("BETREFF", 'C', 60);
    int customer = table.AddField("KUNDESUCH", 'C', 30);
    // Listed documents fill the first rows and generated ones follow: with two listed and three
    // generated, rows 2 to 4 hold GeneratedDocument(0) to (2).
    int total = static_cast<int>(fx.Documents.size()) + fx.GeneratedDocuments;
    for (int r = 0; r < total; ++r) {
        size_t listed = fx.Documents.size();
        TErpFixture::TDocument doc = static_cast<size_t>(r) < listed
                                         ? fx.Documents[static_cast<size_t>(r)]
                                         : GeneratedDocument(r - static_cast<int>(listed));
        table.Text(r, name, doc.Name);
        // Dates are left-aligned: "20160630" fills the eight characters, "" becomes blanks.
        table.Direct(r, date, doc.PostAusDat, false);
        table.Text(r, subject, doc.Betreff);
        table.Text(r, customer, doc.Kunde);
        if (doc.Deleted)
            table.MarkDeleted(r);
    }
    table.Close();
}

std::string Trim(const std::string& text)
{
    // Only blanks, tabs and carriage returns are trimmed; an all-blank text yields an empty
    // string.
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    // getline drops a trailing empty field, so one is added: "a|" gives ["a", ""], while "" gives
    // no fields at all.
    while (std::getline(in, field, '|'))
        fields.push_back(Trim(field));
    if (!text.empty() && text.back() == '|')
        fields.push_back({});
    return fields;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A field of the description: UTF-8 with \xNN and \\ escapes, to Latin-1.
std::string DecodeField(const std::string& text)
{
    // plain gathers UTF-8 text up to the next escape and is converted as one run, so escaped bytes
    // never pass the UTF-8 check: "a\x41b" yields 'a', byte 0x41, 'b'.
    std::string plain, out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        out += Utf8ToLatin1(plain);
        plain.clear();
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            // A lone backslash, one at the end, or \x without two hex digits all fail here.
            throw std::runtime_error("bad escape");
        }
    }
    return out + Utf8ToLatin1(plain);
}

bool IsDeletedMark(const std::vector<std::string>& fields, size_t index)
{
    // A missing optional field means not deleted; anything other than exactly "deleted" in that
    // place is an error.
    if (fields.size() <= index)
        return false;
    if (fields[index] != "deleted")
        throw std::runtime_error("expected \"deleted\"");
    return true;
}

} // namespace

void WriteErpFixture(const fs::path& dir, const TErpFixture& fixture)
{
    // An omitted file is simply not written; a file of that name already in dir stays in place.
    fs::create_directories(dir);
    if (fixture.WritePersonal)
        WritePersonal(dir, fixture);
    if (fixture.WriteCostCentres)
        WriteCostCentres(dir, fixture);
    if (fixture.WriteCostTypes)
        WriteCostTypes(dir, fixture);
    if (fixture.WriteDocuments)
        WriteDocuments(dir, fixture);
}

TErpFixture::TDocument GeneratedDocument(int i)
{
    static const char* const subjects[] = {"Dachsanierung", "Heizungstausch", "Badumbau", "Fassade",
                                           "Wartung"};
    static const char* const customers[] = {"M\xFCller",
                                            "Schr\xF6"
                                            "der",
                                            "Wei\xDF",
                                            "B\xE4"
                                            "cker",
                                            "Klein"};
    // 20,000 documents a year from 2015 ('P') on, numbered upwards.
    int year = i / 20000;
    // Each block of 20000 restarts its numbers at 1, and letter and year repeat after 11 blocks.
    int number = i % 20000 + 1;
    // Of every ten indices, six are 'P', three 'U' and one 'A'.
    char kind = i % 10 < 6 ? 'P' : (i % 10 < 9 ? 'U' : 'A');
    char name[16];
    // i = 20004 gives year 1, number 5, kind 'P' and name "PQ00005"; since i % 5 == 4 it is also
    // posted on 20160630, with subject "Wartung 5".
    std::snprintf(name, sizeof name, "%c%c%05d", kind, 'P' + year % 11, number);
    TErpFixture::TDocument doc;
    doc.Name = name;
    if (i % 5 == 4)
        doc.PostAusDat = "20" + std::to_string(15 + year % 11) + "0630";
    doc.Betreff = std::string(subjects[i % 5]) + " " + std::to_string(number);
    // Customers change every three indices, independent of the five-step subject cycle.
    doc.Kunde = customers[(i / 3) % 5];
    return doc;
}

std::string Utf8ToLatin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // ASCII passes through; only lead bytes C2 and C3 with one continuation byte are mapped,
        // covering U+0080 to U+00FF: C3 A4 gives (3<<6)|0x24 = 0xE4.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) |
                                     (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            throw std::runtime_error("text beyond ISO-8859-1 or no UTF-8");
        }
    }
    return out;
}

TErpFixture ParseErpFixture(const std::string& text)
{
    TErpFixture fx;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // CRLF files are accepted by dropping the carriage return before anything else.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            size_t start = line.find_first_not_of(" \t");
            // Blank lines and lines whose first non-blank is '#' are skipped but still counted in
            // lineNo.
            if (start == std::string::npos || line[start] == '#')
                continue;
            std::string statement = line.substr(start);
            // Only a space ends the keyword, so a tab after it becomes part of the keyword and
            // fails as unknown.
            size_t blank = statement.find(' ');
            std::string keyword = statement.substr(0, blank);
            // What follows the first blank; a cost type keeps it as it stands.
            std::string rest =
                blank == std::string::npos ? std::string() : statement.substr(blank + 1);
            // Split for every statement but used only by personal, kst and document.
            std::vector<std::string> f = SplitFields(Trim(rest));
            if (keyword == "personal-nr") {
                if (Trim(rest) != "numeric" && Trim(rest) != "character")
                    throw std::runtime_error("expected numeric or character");
                fx.PersonalNrNumeric = Trim(rest) == "numeric";
            } else if (keyword == "personal") {
                if (f.size() < 2 || f.size() > 3)
                    throw std::runtime_error("expected NR | NAME [| deleted]");
                fx.Personal.push_back({DecodeField(f[0]), DecodeField(f[1]), IsDeletedMark(f, 2)});
            } else if (keyword == "kst") {
                if (f.size() < 2 || f.size() > 3)
                    throw std::runtime_error("expected NR | BEZ [| deleted]");
                fx.CostCentres.push_back(
                    {DecodeField(f[0]), DecodeField(f[1]), IsDeletedMark(f, 2)});
            } else if (keyword == "kostenart") {
                // The untrimmed rest is decoded, so leading and trailing blanks stay in the cost
                // type; "kostenart" alone gives an empty line.
                fx.CostTypes.push_back(DecodeField(rest));
            } else if (keyword == "document") {
                if (f.size() < 4 || f.size() > 5)
                    throw std::runtime_error(
                        "expected NAME | POSTAUSDAT | BETREFF | KUNDE [| deleted]");
                fx.Documents.push_back({DecodeField(f[0]), DecodeField(f[1]), DecodeField(f[2]),
                                        DecodeField(f[3]), IsDeletedMark(f, 4)});
            } else if (keyword == "generate-documents") {
                // stoi takes leading digits and ignores what follows, so "12x" gives 12; no digits
                // at all raise a logic_error caught below.
                fx.GeneratedDocuments = std::stoi(Trim(rest));
                if (fx.GeneratedDocuments < 0)
                    throw std::runtime_error("negative count");
            } else if (keyword == "omit") {
                std::string what = Trim(rest);
                if (what == "personal")
                    fx.WritePersonal = false;
                else if (what == "kst")
                    fx.WriteCostCentres = false;
                else if (what == "kostenarten")
                    fx.WriteCostTypes = false;
                else if (what == "documents")
                    fx.WriteDocuments = false;
                else
                    throw std::runtime_error("unknown file " + what);
            } else {
                throw std::runtime_error("unknown statement " + keyword);
            }
        } catch (const std::logic_error&) {
            throw std::runtime_error("line " + std::to_string(lineNo) + ": bad number");
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
    return fx;
}
