#pragma once

#include <QJsonValue>

#include <cstdio>
#include <string>
#include <vector>

// Rows of a view as the command-line tool prints them: the column headers
// and texts the view shows, plus (for json) the raw field values.
struct TTable
{
    std::vector<std::string> Headers;
    struct TRow
    {
        std::vector<std::string> Texts; // one per header
        std::vector<std::pair<std::string, QJsonValue>> Raw;
    };
    std::vector<TRow> Rows;
};

enum class TTableFormat
{
    Text,
    Csv,
    Json
};

bool ParseTableFormat(const std::string& text, TTableFormat& format);

// text: aligned columns with a header line; csv: RFC 4180 with a header
// line, fields separated by delimiter (';' for spreadsheets set to German);
// json: an array with one object per row, the headers as keys plus the raw
// values.
void WriteTable(const TTable& table, TTableFormat format, FILE* out, char delimiter = ',');
