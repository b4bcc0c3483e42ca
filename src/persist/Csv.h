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
// A table as a file: the header line, then one line per row, each ended by
// CR LF; with bom first the UTF-8 byte order mark, by which a spreadsheet
// set to German reads the file as UTF-8.
std::string CsvTable(const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::string>>& rows, char delimiter, bool bom);
