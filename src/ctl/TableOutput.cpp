/*
 * Writes a table of headers and rows to a FILE* as aligned text, CSV or JSON. Rows are pulled
 * through the TTableRows cursor with Rewind and Next. The text writer makes two passes, the first
 * to measure column widths and the second to write. Output collects in a TOutBuffer and goes to
 * stdio in pieces of about 64 KiB. JSON rows follow QJsonObject's key order, and text is escaped
 * by hand after AppendJsonString has converted any UTF-8 that QString would not keep as it is.
 */
#include "ctl/TableOutput.h"

#include "persist/Csv.h"
#include "persist/Text.h"
#include "persist/Utf8.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Collects output and hands it to stdio in large pieces.
class TOutBuffer
{
public:
    // Reserving the capacity plus slack lets a row appended past the threshold usually fit without
    // reallocating.
    explicit TOutBuffer(FILE* out) : FOut(out) { Text.reserve(Capacity + 4096); }
    // The destructor writes whatever remains, so the writers need no final flush of their own.
    ~TOutBuffer() { Flush(); }
    TOutBuffer(const TOutBuffer&) = delete;
    TOutBuffer& operator=(const TOutBuffer&) = delete;

    // Public so that the writers append to it directly and call Written after each line.
    std::string Text;

    // Writes when enough has been collected.
    void Written()
    {
        if (Text.size() >= Capacity)
            Flush();
    }
    void Flush()
    {
        if (!Text.empty())
            std::fwrite(Text.data(), 1, Text.size(), FOut);
        Text.clear();
    }

private:
    static constexpr size_t Capacity = 64 * 1024;
    FILE* FOut;
};

// Width on screen: UTF-8 continuation bytes take no column.
size_t DisplayWidth(std::string_view text)
{
    // Counts the bytes that are not 10xxxxxx, which is one column per code point: "Größe" is 6
    // bytes and 5 columns.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void WriteText(const std::vector<std::string>& headers, TTableRows& rows, FILE* out)
{
    const size_t columns = headers.size();
    std::vector<size_t> widths;
    for (const auto& h : headers)
        widths.push_back(DisplayWidth(h));
    std::string cell;
    // The first pass only measures widths, and Rewind then restarts the same rows for writing.
    rows.Rewind();
    while (rows.Next())
        for (size_t i = 0; i < columns; ++i) {
            rows.Text(i, cell);
            widths[i] = std::max(widths[i], DisplayWidth(cell));
        }

    TOutBuffer buffer(out);
    std::string& text = buffer.Text;
    auto add = [&](size_t i, std::string_view value) {
        const size_t start = text.size();
        text += value;
        // CR, LF and tab become blanks after appending. Each stays one column, so the padding
        // still matches.
        for (size_t at = start; at < text.size(); ++at)
            if (text[at] == '\r' || text[at] == '\n' || text[at] == '\t')
                text[at] = ' ';
        if (i + 1 < columns)
            text.append(widths[i] - DisplayWidth(value) + 2, ' ');
    };
    // Trailing blanks of a line go, whichever cell they belong to.
    auto endLine = [&](size_t lineStart) {
        while (text.size() > lineStart && text.back() == ' ')
            text.pop_back();
        text += '\n';
        buffer.Written();
    };
    for (size_t i = 0; i < columns; ++i)
        add(i, headers[i]);
    // The header line starts at offset 0 because the buffer is still empty.
    endLine(0);
    rows.Rewind();
    while (rows.Next()) {
        const size_t lineStart = text.size();
        for (size_t i = 0; i < columns; ++i) {
            rows.Text(i, cell);
            add(i, cell);
        }
        endLine(lineStart);
    }
}

void AppendCsvField(std::string& line, std::string_view text, char delimiter)
{
    // The trailing '\0' ends the character list for find_first_of. Cells containing none of these
    // go in unquoted; all others go through CsvField.
    const char special[] = {delimiter, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos) {
        line += text;
        return;
    }
    line += CsvField(text, delimiter);
}

void WriteCsv(const std::vector<std::string>& headers, TTableRows& rows, FILE* out, char delimiter)
{
    TOutBuffer buffer(out);
    // Every line ends in CRLF, the header included.
    buffer.Text += CsvLine(headers, delimiter);
    buffer.Text += "\r\n";
    std::string cell;
    rows.Rewind();
    while (rows.Next()) {
        for (size_t i = 0; i < headers.size(); ++i) {
            if (i > 0)
                buffer.Text += delimiter;
            rows.Text(i, cell);
            AppendCsvField(buffer.Text, cell, delimiter);
        }
        buffer.Text += "\r\n";
        buffer.Written();
    }
}

void AppendEscaped(std::string& json, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    json += '"';
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 stays intact. Runs of plain bytes
        // are copied with one append each.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        json.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        json += '\\';
        switch (c) {
        case '"':
            json += '"';
            break;
        case '\\':
            json += '\\';
            break;
        case '\b':
            json += 'b';
            break;
        case '\f':
            json += 'f';
            break;
        case '\n':
            json += 'n';
            break;
        case '\r':
            json += 'r';
            break;
        case '\t':
            json += 't';
            break;
        default:
            json += "u00";
            json += hex[c >> 4];
            json += hex[c & 0xF];
        }
    }
    json.append(utf8.data() + plain, utf8.size() - plain);
    json += '"';
}

// Expects 0 to 99.
void AppendTwoDigits(std::string& json, int value)
{
    json += static_cast<char>('0' + value / 10);
    json += static_cast<char>('0' + value % 10);
}

void AppendJsonValue(std::string& json, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        // A QString's UTF-8 goes back unchanged; only a text converted
        // from bytes may lose a byte order mark on the way.
        const QString& text = *static_cast<const QString*>(value.constData());
        AppendEscaped(json, text.toStdString());
        return;
    }
    case QMetaType::Int:
        json += std::to_string(value.toInt());
        return;
    case QMetaType::Bool:
        json += value.toBool() ? "true" : "false";
        return;
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid()) {
            json += "null";
            return;
        }
        const QDate date = time.date();
        const QTime clock = time.time();
        // Years outside four digits go through Qt's formatting. All others are built by hand as
        // yyyy-MM-ddTHH:mm:ss, without milliseconds or time zone.
        if (date.year() < 1000 || date.year() > 9999) {
            AppendJsonString(json,
                             time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString());
            return;
        }
        json += '"';
        json += std::to_string(date.year());
        json += '-';
        AppendTwoDigits(json, date.month());
        json += '-';
        AppendTwoDigits(json, date.day());
        json += 'T';
        AppendTwoDigits(json, clock.hour());
        json += ':';
        AppendTwoDigits(json, clock.minute());
        json += ':';
        AppendTwoDigits(json, clock.second());
        json += '"';
        return;
    }
    default: {
        // Any other type as Qt writes it: the value of a one-element array.
        QJsonArray one{QJsonValue::fromVariant(value)};
        QByteArray text = QJsonDocument(one).toJson(QJsonDocument::Compact);
        json.append(text.constData() + 1, static_cast<size_t>(text.size()) - 2);
    }
    }
}

// Where each key of a row's object takes its value from, in the order
// QJsonObject keeps its keys.
struct TJsonKey
{
    std::string Prefix; // indentation, quoted key, ": "
    // True when the value comes from a raw field. Index then counts into the raw fields; otherwise
    // it is a column.
    bool Raw = false;
    size_t Index = 0;
};

std::vector<TJsonKey> JsonKeys(const std::vector<std::string>& headers, const TRawFields& raw)
{
    // QJsonObject sorts its keys, and a raw field named like a header replaces it because it is
    // inserted later. Example: headers Name and Id with raw field Count give Count (raw 0), Id
    // (column 1), Name (column 0).
    QJsonObject order;
    // Values from rawBase up mark raw fields.
    const qint64 rawBase = static_cast<qint64>(headers.size());
    for (size_t i = 0; i < headers.size(); ++i)
        order.insert(QString::fromStdString(headers[i]), static_cast<qint64>(i));
    for (size_t i = 0; i < raw.size(); ++i)
        order.insert(QString::fromUtf8(raw[i].first), rawBase + static_cast<qint64>(i));
    std::vector<TJsonKey> keys;
    for (auto it = order.constBegin(); it != order.constEnd(); ++it) {
        TJsonKey key;
        key.Prefix = "        ";
        AppendJsonString(key.Prefix, it.key().toStdString());
        key.Prefix += ": ";
        const qint64 source = it.value().toInteger();
        key.Raw = source >= rawBase;
        key.Index = static_cast<size_t>(key.Raw ? source - rawBase : source);
        keys.push_back(std::move(key));
    }
    return keys;
}

bool SameNames(const TRawFields& a, const TRawFields& b)
{
    // Names are C strings, so they are compared by content rather than by pointer.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return std::strcmp(x.first, y.first) == 0;
           });
}

void WriteJson(const std::vector<std::string>& headers, TTableRows& rows, FILE* out)
{
    TOutBuffer buffer(out);
    std::string& json = buffer.Text;
    json += "[\n";
    TRawFields raw, keyedBy;
    std::vector<TJsonKey> keys;
    std::string cell;
    bool first = true;
    rows.Rewind();
    while (rows.Next()) {
        raw.clear();
        rows.Raw(raw);
        // Keys are rebuilt only when a row's raw field names differ from the previous row's.
        if (first || !SameNames(raw, keyedBy)) {
            keys = JsonKeys(headers, raw);
            keyedBy = raw;
        }
        json += first ? "    {\n" : ",\n    {\n";
        first = false;
        for (size_t k = 0; k < keys.size(); ++k) {
            const TJsonKey& key = keys[k];
            json += key.Prefix;
            if (key.Raw) {
                AppendJsonValue(json, raw[key.Index].second);
            } else {
                rows.Text(key.Index, cell);
                AppendJsonString(json, cell);
            }
            json += k + 1 < keys.size() ? ",\n" : "\n";
        }
        json += "    }";
        buffer.Written();
    }
    json += first ? "]\n" : "\n]\n";
}

// The rows of a TTable.
class TTableSource : public TTableRows
{
public:
    explicit TTableSource(const TTable& table) : FTable(table) {}
    void Rewind() override { FNext = 0; }
    bool Next() override
    {
        if (FNext >= FTable.Rows.size())
            return false;
        FRow = &FTable.Rows[FNext++];
        return true;
    }
    void Text(size_t column, std::string& text) override
    {
        // A row shorter than the headers gives empty cells.
        if (column < FRow->Texts.size())
            text = FRow->Texts[column];
        else
            text.clear();
    }
    void Raw(TRawFields& fields) override { fields = FRow->Raw; }

private:
    const TTable& FTable;
    size_t FNext = 0;
    const TTable::TRow* FRow = nullptr;
};

} // namespace

void AppendJsonString(std::string& json, std::string_view utf8)
{
    // Text that QString would not keep unchanged is converted by AsByQString first, so the escaped
    // output holds what a QString made from it would.
    if (Utf8KeptByQString(utf8))
        AppendEscaped(json, utf8);
    else
        AppendEscaped(json, AsByQString(std::string(utf8)));
}

// Unknown text leaves format unchanged and answers false.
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

void WriteTable(const std::vector<std::string>& headers, TTableRows& rows, TTableFormat format,
                FILE* out, char delimiter)
{
    switch (format) {
    case TTableFormat::Text:
        WriteText(headers, rows, out);
        break;
    case TTableFormat::Csv:
        WriteCsv(headers, rows, out, delimiter);
        break;
    case TTableFormat::Json:
        WriteJson(headers, rows, out);
        break;
    }
    // The flush makes everything that stdio buffered reach the underlying stream before the caller
    // goes on.
    std::fflush(out);
}

void WriteTable(const TTable& table, TTableFormat format, FILE* out, char delimiter)
{
    TTableSource rows(table);
    WriteTable(table.Headers, rows, format, out, delimiter);
}
