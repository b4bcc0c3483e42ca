#pragma once

#include "persist/DateTime.h"

#include <optional>
#include <string_view>

// A time of day as a clerk types it into any time field of the program.
struct TTypedTime
{
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    // Seconds were typed (16:30:00, 163000), not only implied.
    bool HasSeconds = false;

    // The time of day as a fraction of a day.
    TDateTime Value() const { return EncodeTime(Hour, Minute, Second); }
};

// Reads a typed time of day. Accepted, blanks around it allowed:
// - hours, minutes and optional seconds separated by ':' or '.' (one kind
//   per text), each part one or two digits: 16:30, 16:30:00, 7:5, 16.30;
// - digits only: 1 or 2 digits an hour (7, 16), 3 or 4 an hour and its
//   minutes (930, 1630), 5 or 6 with seconds (93000, 163000).
// The day has 00:00:00 to 23:59:59; 24:00 is refused like 25:00 or 16:60,
// since a time field holds a time of the day it belongs to. Anything else
// (letters, signs, an empty text, a trailing separator) is no time: none.
std::optional<TTypedTime> ParseTypedTime(std::string_view text);
