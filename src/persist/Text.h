#pragma once

#include <QString>

#include <string>
#include <string_view>

// Text is UTF-8 in memory. These helpers convert at the edges and compare
// the way the records and lookups need.

// ISO-8859-1 bytes to UTF-8: each byte from 128 to 255 becomes the character
// with the same number (0x80 is U+0080, not a euro sign).
std::string Latin1ToUtf8(std::string_view latin1);

inline QString ToQ(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string FromQ(const QString& text)
{
    return text.toStdString();
}

// Letters a to z changed to A to Z, nothing else.
std::string UpperAscii(std::string_view text);

// Compares without regard to letter case: a simple case fold, exact for
// ASCII and Unicode-aware beyond it. Used where order only has to be stable
// (scanner identifiers in the scan order).
int CompareTextNoCase(std::string_view a, std::string_view b);
inline bool SameTextNoCase(std::string_view a, std::string_view b)
{
    return CompareTextNoCase(a, b) == 0;
}

// Compares without regard to letter case by the collation of the user's
// locale (names of employees, cost centres, ERP documents). Negative when a
// sorts before b.
int CompareTextLocale(const QString& a, const QString& b);
// The collator behind CompareTextLocale, for code that compares many texts
// itself. A QCollator must not be shared between threads.
class QCollator;
QCollator UserCollator();
int CompareTextLocale(const std::string& a, const std::string& b);

// Leading and trailing blanks (and control characters up to blank) removed.
std::string Trim(std::string_view text);
// The same as a view into text.
std::string_view TrimView(std::string_view text);
bool IsBlank(std::string_view text);

// A decimal integer in the range of a signed 32-bit number, with an optional
// sign and no other characters (surrounding blanks allowed).
bool TryStrToInt(std::string_view text, int& value);
