/*
 * Helpers for UTF-8 text. Latin-1 bytes are widened to UTF-8 and ASCII letters are upper-cased.
 * Comparison ignoring case takes a fast ASCII path and hands over to Qt at the first non-ASCII
 * byte, and locale collation uses one QCollator per thread. Trimming treats every byte up to blank
 * as blank, and integers are parsed strictly with std::from_chars.
 */
#include "persist/Text.h"

#include "persist/DateTime.h"

#include <QCollator>

#include <charconv>

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes for each byte from 0x80 up, e.g. 0xE9 becomes 0xC3 0xA9; the reserve is
            // therefore only a lower bound.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

int CompareTextNoCase(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // All bytes before i were ASCII in both texts, so i starts a UTF-8 sequence in each, and
        // only the tails from i need comparing; Qt's result is brought to -1, 0 or 1.
        if (ca >= 0x80 || cb >= 0x80) {
            // Leave the rest to Qt's Unicode case folding.
            QString qa = QString::fromUtf8(a.data() + i, static_cast<qsizetype>(a.size() - i));
            QString qb = QString::fromUtf8(b.data() + i, static_cast<qsizetype>(b.size() - i));
            int r = qa.compare(qb, Qt::CaseInsensitive);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text sorts first, so "ab" comes before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

QCollator UserCollator()
{
    QCollator collator(UserLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int CompareTextLocale(const QString& a, const QString& b)
{
    // QCollator is not safe to share between threads; the document loader
    // compares on its own thread.
    thread_local QCollator collator = UserCollator();
    int r = collator.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareTextLocale(const std::string& a, const std::string& b)
{
    return CompareTextLocale(ToQ(a), ToQ(b));
}

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0, end = text.size();
    // Compared unsigned, so UTF-8 bytes (0x80 and up) are never taken for blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimView(text));
}

bool IsBlank(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

bool TryStrToInt(std::string_view text, int& value)
{
    std::string t = Trim(text);
    std::string_view v = t;
    // from_chars takes no '+', so one is removed here; "+-5" is refused because from_chars would
    // read "-5". Values out of range or trailing characters answer false, and value is left
    // untouched.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && v.front() == '-')
            return false;
    }
    if (v.empty())
        return false;
    int result = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), result);
    if (ec != std::errc() || ptr != v.data() + v.size())
        return false;
    value = result;
    return true;
}
