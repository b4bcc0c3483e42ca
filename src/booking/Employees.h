#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TzeMasterData;
class TzeProjektBuchungslist;

// The employee a text names, the one meaning of "--employee" in quarnelctl
// and of a typed employee in the window: a personnel number of the master
// data or of the bookings; else the employee whose name equals the text;
// else the one whose name contains it. Names are compared folded (letter
// case, accents and umlauts ignored, "ue" also finds "ü"), so that "anna
// schroder" and "Schroeder" find "Anna Schröder". None when no employee or
// several fit; error then holds the message, several listed by name and
// number so that the user can pick one.
std::optional<int32_t> ResolveEmployee(const std::string& text, const TzeMasterData& data,
                                       const TzeProjektBuchungslist& bookings, std::string& error);
