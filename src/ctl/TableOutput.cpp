#include "ctl/TableOutput.h"

#include "persist/Csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace {

// Width on screen: UTF-8 continuation bytes take no column.
size_t DisplayWidth(const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void WriteText(const TTable& table, FILE* out)
{
    std::vector<size_t> widths;
    for (const auto& h : table.Headers)
        widths.push_back(DisplayWidth(h));
    for (const auto& row : table.Rows)
        for (size_t i = 0; i < row.Texts.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row.Texts[i]));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            for (char& c : cell)
                if (c == '\r' || c == '\n' || c == '\t')
                    c = ' ';
            text += cell;
            if (i + 1 < cells.size())
                text += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::fprintf(out, "%s\n", text.c_str());
    };
    line(table.Headers);
    for (const auto& row : table.Rows)
        line(row.Texts);
}

void WriteCsv(const TTable& table, FILE* out, char delimiter)
{
    auto line = [&](const std::vector<std::string>& cells) {
        std::fprintf(out, "%s\r\n", CsvLine(cells, delimiter).c_str());
    };
    line(table.Headers);
    for (const auto& row : table.Rows)
        line(row.Texts);
}

void WriteJson(const TTable& table, FILE* out)
{
    QJsonArray rows;
    for (const auto& row : table.Rows) {
        QJsonObject object;
        for (size_t i = 0; i < table.Headers.size() && i < row.Texts.size(); ++i)
            object.insert(QString::fromStdString(table.Headers[i]),
                          QString::fromStdString(row.Texts[i]));
        for (const auto& [key, value] : row.Raw)
            object.insert(QString::fromStdString(key), value);
        rows.append(object);
    }
    QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), out);
}

} // namespace

bool ParseTableFormat(const std::string& text, TTableFormat& format)
{
    if (text == "text")
        format = TTableFormat::Text;
    else if (text == "csv")
        format = TTableFormat::Csv;
    else if (text == "json")
        format = TTableFormat::Json;
    else
        return false;
    return true;
}

void WriteTable(const TTable& table, TTableFormat format, FILE* out, char delimiter)
{
    switch (format) {
    case TTableFormat::Text:
        WriteText(table, out);
        break;
    case TTableFormat::Csv:
        WriteCsv(table, out, delimiter);
        break;
    case TTableFormat::Json:
        WriteJson(table, out);
        break;
    }
    std::fflush(out);
}
