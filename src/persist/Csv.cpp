/*
 * Writes CSV text: fields quoted only when needed, lines joined by the delimiter, and tables ended
 * by CR LF with an optional UTF-8 byte order mark.
 */
#include "persist/Csv.h"

std::string CsvField(std::string_view text, char delimiter)
{
    // The final '\0' ends the character set for find_first_of and is not searched for itself.
    const char special[] = {delimiter, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // Each quote is doubled, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields, char delimiter)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += delimiter;
        line += CsvField(fields[i], delimiter);
    }
    return line;
}

std::string CsvTable(const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::string>>& rows, char delimiter, bool bom)
{
    std::string csv = bom ? "\xEF\xBB\xBF" : "";
    csv += CsvLine(headers, delimiter) + "\r\n";
    for (const std::vector<std::string>& row : rows)
        csv += CsvLine(row, delimiter) + "\r\n";
    return csv;
}
