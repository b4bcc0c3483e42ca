/*
 * Checks whether bytes would come back unchanged from a QString round trip, and makes that trip
 * only when they would not. The checker walks the text one sequence at a time and rejects a
 * leading byte order mark, bad lead or continuation bytes, truncated tails and decoded values out
 * of range.
 */
#include "persist/Utf8.h"

#include "persist/Text.h"

#include <cstdint>

bool Utf8KeptByQString(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return false;
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t cp;
        // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms. Example:
        // E0 80 80 decodes to 0, which is below 0x800, so the check further down rejects it.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

std::string AsByQString(std::string text)
{
    // Returned by name: the conditional operator would copy the text.
    if (Utf8KeptByQString(text))
        return text;
    return FromQ(ToQ(text));
}
