#pragma once

#include <QVariant>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A record's stored fields by name, as the json output shows them besides
// the texts: numbers as numbers, booleans as booleans, texts as strings,
// times as "yyyy-MM-ddTHH:mm:ss" (null for an invalid time, which stands
// for a time that is not set).
using TRawFields = std::vector<std::pair<const char*, QVariant>>;

// The rows of a view as the writers pull them, one at a time, so that no
// output holds more than one row. The text format reads the rows twice (the
// column widths first), so a source must give the same rows after Rewind.
class TTableRows
{
public:
    virtual ~TTableRows() = default;
    // Goes back to before the first row.
    virtual void Rewind() = 0;
    // Moves to the next row; false after the last.
    virtual bool Next() = 0;
    // The current row's text of a column (one per header).
    virtual void Text(size_t column, std::string& text) = 0;
    // The current row's raw fields (json only).
    virtual void Raw(TRawFields& fields) = 0;
};

// Rows of a view held in memory (small tables).
struct TTable
{
    std::vector<std::string> Headers;
    struct TRow
    {
        std::vector<std::string> Texts; // one per header
        TRawFields Raw;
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
// fields (a raw field wins over a header of the same name), keys in the
// order and layout QJsonDocument's indented form gives them. Rows are
// written as they come, through one buffer; out is flushed at the end.
void WriteTable(const std::vector<std::string>& headers, TTableRows& rows, TTableFormat format,
                FILE* out, char delimiter = ',');
void WriteTable(const TTable& table, TTableFormat format, FILE* out, char delimiter = ',');

// A text as a JSON string literal, quotes included, as QJsonDocument writes
// it: UTF-8 kept, '"', '\\' and control characters escaped; invalid UTF-8
// becomes U+FFFD as on the way through QString.
void AppendJsonString(std::string& json, std::string_view utf8);
