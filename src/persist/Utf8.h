#pragma once

#include <string>
#include <string_view>

// Whether QString::fromUtf8 keeps the bytes as they are: well-formed UTF-8
// (no overlong forms, surrogates or code points beyond U+10FFFF) that does
// not start with a byte order mark, which the conversion drops.
bool Utf8KeptByQString(std::string_view text);

// The text after a round trip through QString (invalid sequences replaced
// by U+FFFD, a leading byte order mark dropped), without the trip when it
// would change nothing.
std::string AsByQString(std::string text);
