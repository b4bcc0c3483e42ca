#pragma once

#include <string>
#include <string_view>
#include <vector>

// CSV as spreadsheets read it (RFC 4180 with a chosen delimiter): a field
// holding the delimiter, a double quote, CR or LF is enclosed in double
// quotes, its quotes doubled; every other field is written as it stands.
std::string CsvField(std::string_view text, char delimiter = ',');
// The fields joined by the delimiter, without a line end.
std::string CsvLine(const std::vector<std::string>& fields, char delimiter = ',');
