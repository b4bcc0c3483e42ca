/*
 * Reads and builds the project codes of bookings. A code is a kind letter followed by fields
 * separated by '#', with an optional '$' wage type at the end. The format string, for example one
 * holding "nnnn" and "jj", gives through ProjectNumberLayout the character positions of the number
 * and the year inside the first field. CheckProject validates a code against a format, the Split
 * functions break it into parts, and DocumentNumberOf, YearLetterOf and DocumentKeyOf form the ERP
 * document key. ProjectFromDocumentNumber turns such a key back into a code. Positions count UTF-8
 * characters, not bytes.
 */
#include "booking/ProjectCode.h"

#include "persist/Errors.h"
#include "persist/Text.h"

namespace {

const char* const MsgNoNumberRunCheck =
    "ungültiges Projektnummernformat (weder nnn noch nnnn oder nnnnn enthalten)";
const char* const MsgNoNumberRunSplit =
    "ungültiges Projektnummernformat (weder nnn, noch nnnn, noch nnnnn enthalten";
const char* const MsgNoYear = "ungültigs Projektnummernformat (kein jj enthalten)";

bool IsProjectOrOrderLetter(char c)
{
    return c == 'A' || c == 'P' || c == 'a' || c == 'p';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The ERP's year letter of a two-digit year, 0 when the year has none. 'A'
// stands for 2000 and each year takes the next character: 'Z' for 2025,
// then '[' 2026, '\' 2027, ']' 2028, '^' 2029, '_' 2030 and '`' 2031. The
// lower-case letters that would follow are not used: document names are
// looked up without regard to case, where 'a' would find the documents of
// 2000. Both directions use this one rule (YearOfYearLetter inverts it).
char YearLetterOfYear(int year)
{
    // Years 0 ... 31 map to 'A' + year, e.g. 26 gives '['; any other year gives '\0', which
    // callers treat as no letter.
    return year >= 0 && year <= 31 ? static_cast<char>('A' + year) : '\0';
}

// The two-digit year of an ERP year letter, -1 when the letter names none.
int YearOfYearLetter(char letter)
{
    // Searches the forward mapping instead of subtracting, so both directions share the one rule
    // and letters outside 'A' ... '`' give -1.
    for (int year = 0; year < 100; ++year)
        if (YearLetterOfYear(year) == letter)
            return year;
    return -1;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of character index pos; text.size() when the text is shorter.
size_t ByteOffsetOfChar(const std::string& text, size_t pos)
{
    // Each step skips one lead byte and its UTF-8 continuation bytes. For "ä1" (bytes C3 A4 31),
    // pos 1 gives offset 2.
    size_t offset = 0;
    for (size_t n = 0; n < pos && offset < text.size(); ++n) {
        ++offset;
        while (offset < text.size() && IsContinuationByte(text[offset]))
            ++offset;
    }
    return offset;
}

size_t CharIndexOfByte(const std::string& text, size_t bytePos)
{
    size_t index = 0;
    // Counts lead bytes before bytePos, the inverse of ByteOffsetOfChar.
    for (size_t i = 0; i < bytePos && i < text.size(); ++i)
        if (!IsContinuationByte(text[i]))
            ++index;
    return index;
}

void PadLeftWithZeros(std::string& text, size_t chars)
{
    // The length is counted in characters, so "5" padded to 3 becomes "005" and a text already
    // three characters long is left alone.
    size_t count = CharIndexOfByte(text, text.size());
    if (count < chars)
        text.insert(0, chars - count, '0');
}

// The code without its kind letter, which may be any character.
std::string WithoutKind(const std::string& code)
{
    return CopyChars(code, 1);
}

std::string CutAtHash(const std::string& text)
{
    // Without a '#', find gives npos and the whole text is kept.
    return text.substr(0, text.find('#'));
}

} // namespace

std::string CopyChars(const std::string& text, size_t pos, size_t count)
{
    // A start past the end yields an empty string instead of throwing. The count is applied to the
    // remainder in characters, e.g. CopyChars("Pä12", 1, 2) gives "ä1".
    size_t begin = ByteOffsetOfChar(text, pos);
    if (begin >= text.size())
        return {};
    if (count == std::string::npos)
        return text.substr(begin);
    std::string rest = text.substr(begin);
    return rest.substr(0, ByteOffsetOfChar(rest, count));
}

namespace {

TProjectNumberLayout ComputeNumberLayout(const std::string& format)
{
    TProjectNumberLayout layout;
    // The widths are tried longest first, so a format holding "nnnnn" reports width 5 although
    // "nnnn" also occurs in it.
    for (size_t width : {5u, 4u, 3u}) {
        size_t pos = format.find(std::string(width, 'n'));
        if (pos != std::string::npos) {
            layout.NumberWidth = width;
            layout.NumberPos = CharIndexOfByte(format, pos);
            break;
        }
    }
    size_t year = format.find("jj");
    if (year != std::string::npos)
        layout.YearPos = CharIndexOfByte(format, year);
    return layout;
}

} // namespace

TProjectNumberLayout ProjectNumberLayout(const std::string& format)
{
    // Every booking of an export or a list asks for the layout of the same
    // format; the last answer is kept per thread.
    thread_local std::string lastFormat;
    // Before the first call, lastFormat is empty and its layout (width 0, no year) is already
    // cached, so an empty format is answered from the cache.
    thread_local TProjectNumberLayout lastLayout = ComputeNumberLayout(lastFormat);
    if (format != lastFormat) {
        lastLayout = ComputeNumberLayout(format);
        lastFormat = format;
    }
    return lastLayout;
}

std::string CheckProject(const std::string& code, const std::string& format)
{
    if (code.empty())
        return "Das Projekt darf nicht leer sein";
    // Codes starting with 'E' or 'e' pass without any format check.
    if (code[0] == 'E' || code[0] == 'e')
        return {};
    if (!IsProjectOrOrderLetter(code[0]))
        return "Das Projekt muss mit \"A\" oder \"P\" beginnen";
    std::string rest = WithoutKind(code);
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.NumberWidth == 0)
        return MsgNoNumberRunCheck;
    // Positions count from the character after the kind letter. A code too short to reach them
    // yields fewer or no characters, and that passes this check.
    for (char c : CopyChars(rest, layout.NumberPos, layout.NumberWidth))
        if (!IsDigit(c))
            return "Projektnummer darf nur aus " + std::to_string(layout.NumberWidth) +
                   " Ziffern bestehen!";
    if (layout.YearPos == std::string::npos)
        return MsgNoYear;
    for (char c : CopyChars(rest, layout.YearPos, 2))
        if (!IsDigit(c))
            return "ungültige Jahresangabe in der Projektnummer";
    return {};
}

TProjectCodeParts SplitProjectCodeFields(const std::string& code)
{
    TProjectCodeParts parts;
    if (IsBlank(code))
        return parts;
    std::string rest = WithoutKind(code);
    // A code without '$' gets wage type "001"; "$7" gives "007".
    parts.WageType = "001";
    if (size_t dollar = rest.find('$'); dollar != std::string::npos) {
        parts.WageType = rest.substr(dollar + 1);
        rest.erase(dollar);
        PadLeftWithZeros(parts.WageType, 3);
    }
    std::string fields[4];
    size_t start = 0;
    // The first three fields end at a '#', while the fourth takes the rest, including any further
    // '#'. Once the text is used up, start is set past its end so the remaining fields stay empty.
    for (int i = 0; i < 4; ++i) {
        size_t hash = i < 3 ? rest.find('#', start) : std::string::npos;
        if (hash == std::string::npos) {
            fields[i] = start <= rest.size() ? rest.substr(start) : std::string();
            start = rest.size() + 1;
        } else {
            fields[i] = rest.substr(start, hash - start);
            start = hash + 1;
        }
    }
    parts.Field1 = fields[1];
    parts.Field2 = fields[2];
    parts.CostType = fields[3];
    // Only an upper-case 'A' fills OrderNumber; every other kind letter, 'a' included, fills
    // MainPart.
    if (code[0] == 'A')
        parts.OrderNumber = fields[0];
    else
        parts.MainPart = fields[0];
    return parts;
}

TProjectCodeParts SplitProjectCode(const std::string& code, const std::string& format)
{
    TProjectCodeParts parts = SplitProjectCodeFields(code);
    if (IsBlank(code))
        return parts;
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.NumberWidth == 0)
        throw EConvertError(MsgNoNumberRunSplit);
    // Throws rather than returning an error, so callers that must not throw first ask
    // SplitProjectCodeError.
    parts.Number = CopyChars(parts.MainPart, layout.NumberPos, layout.NumberWidth);
    return parts;
}

std::string SplitProjectCodeError(const std::string& code, const std::string& format)
{
    // Mirrors the conditions under which SplitProjectCode throws: a blank code never throws,
    // whatever the format.
    if (IsBlank(code) || ProjectNumberLayout(format).NumberWidth != 0)
        return {};
    return MsgNoNumberRunSplit;
}

std::string DocumentNumberOf(const std::string& code, const std::string& format)
{
    if (code.empty() || !IsProjectOrOrderLetter(code[0]))
        return {};
    // Only the first field is searched, so a number position past its end gives an empty number.
    std::string rest = CutAtHash(WithoutKind(code));
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.NumberWidth == 0)
        throw EConvertError(MsgNoNumberRunSplit);
    std::string number = CopyChars(rest, layout.NumberPos, layout.NumberWidth);
    // A four-digit number "1234" becomes "01234"; an empty one stays empty.
    if (!number.empty())
        PadLeftWithZeros(number, 5);
    return number;
}

std::string YearLetterOf(const std::string& code, const std::string& format)
{
    if (code.empty() || !IsProjectOrOrderLetter(code[0]))
        return " ";
    std::string rest = CutAtHash(WithoutKind(code));
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.YearPos == std::string::npos)
        throw EConvertError(MsgNoYear);
    std::string year = CopyChars(rest, layout.YearPos, 2);
    if (IsBlank(year))
        return " ";
    for (char c : year)
        if (!IsDigit(c))
            return " ";
    // Two digits give 0 ... 99, and years from 32 on have no letter and yield a blank.
    char letter = YearLetterOfYear(std::stoi(year));
    return std::string(1, letter ? letter : ' ');
}

std::string DocumentKeyOf(const std::string& code, const std::string& format)
{
    if (code.empty())
        return YearLetterOf(code, format) + DocumentNumberOf(code, format);
    // Order codes ('A' or 'a') get the document kind 'U'; any other code keeps its first character
    // as the kind.
    std::string kind = code[0] == 'A' || code[0] == 'a' ? std::string("U") : CopyChars(code, 0, 1);
    return kind + YearLetterOf(code, format) + DocumentNumberOf(code, format);
}

bool ProjectFromDocumentNumber(std::string& name, const std::string& format)
{
    // The key is the kind ('P', or 'U' for an order), a year letter and the number, e.g.
    // "PZ01234". On any unreadable part, name is left unchanged and false is returned.
    std::string text = Trim(name);
    if (text.size() < 2)
        return false;
    char kind = text[0];
    if (kind != 'P' && kind != 'U')
        return false;
    if (kind == 'U')
        kind = 'A';
    int yearValue = YearOfYearLetter(text[1]);
    if (yearValue < 0)
        return false;
    std::string number = text.substr(2);
    std::string year = std::to_string(yearValue);
    if (year.size() < 2)
        year.insert(year.begin(), '0');
    TProjectNumberLayout layout = ProjectNumberLayout(format);
    if (layout.NumberWidth == 0)
        return false;
    // The key's number has five digits, and the leading ones the format has no room for are
    // dropped: with width 4, "01234" becomes "1234".
    number = CopyChars(number, 5 - layout.NumberWidth);
    if (layout.YearPos == std::string::npos)
        return false;
    // The separator is the format's first character that is neither 'n' nor
    // 'j'; a format without one joins number and year directly.
    std::string separator;
    for (size_t i = 0; i < format.size(); ++i)
        if (format[i] != 'n' && format[i] != 'j') {
            separator = CopyChars(format, CharIndexOfByte(format, i), 1);
            break;
        }
    // For "PZ01234" and the format "nnnn-jj", the number comes first, giving "P1234-25".
    name = layout.NumberPos < layout.YearPos ? kind + number + separator + year
                                             : kind + year + separator + number;
    return true;
}
