/*
 * Reads a typed time of day. Blanks around it are trimmed, it is split at one kind of separator or
 * taken as digits only, and every result passes the range check in Checked.
 */
#include "booking/TimeInput.h"

#include <array>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<TTypedTime> Checked(int hour, int minute, int second, bool hasSeconds)
{
    // Parts are built only from digits, so none is negative. Only the upper bounds can fail: 24:00
    // and 16:60 are refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return TTypedTime{hour, minute, second, hasSeconds};
}

// 1 to 6 digits: the last two pairs are seconds and minutes from the right
// once there are more than four, the minutes once there are more than two.
std::optional<TTypedTime> DigitsOnly(std::string_view digits)
{
    // For example, "930" gives 930, read as 9:30, and "93000" gives 9:30:00. More than six digits
    // is refused.
    int number = 0;
    for (char c : digits)
        number = number * 10 + (c - '0');
    switch (digits.size()) {
    case 1:
    case 2:
        return Checked(number, 0, 0, false);
    case 3:
    case 4:
        return Checked(number / 100, number % 100, 0, false);
    case 5:
    case 6:
        return Checked(number / 10000, number / 100 % 100, number % 100, true);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<TTypedTime> ParseTypedTime(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;

    // Parts fill from the first. The first separator fixes the kind; a different one, or a third
    // separator, refuses the text.
    char separator = 0;
    std::array<int, 3> parts{};
    std::array<int, 3> widths{};
    size_t count = 1;
    for (char c : text) {
        if (IsDigit(c)) {
            parts[count - 1] = parts[count - 1] * 10 + (c - '0');
            ++widths[count - 1];
            continue;
        }
        if ((c != ':' && c != '.') || (separator != 0 && c != separator) || count == 3)
            return std::nullopt;
        separator = c;
        ++count;
    }
    if (separator == 0)
        return DigitsOnly(text);
    // Every part needs one or two digits. This refuses "16:", ":30" and "16:300", while "7.5"
    // reads as 07:05.
    for (size_t i = 0; i < count; ++i)
        if (widths[i] < 1 || widths[i] > 2)
            return std::nullopt;
    return Checked(parts[0], parts[1], parts[2], count == 3);
}
