#include "ctl/CtlCommands.h"

#include "ctl/TableOutput.h"
#include "models/BookingTableModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Text.h"

#include <QDateTime>
#include <QJsonValue>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

// --- list ---

QJsonValue JsonValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        QDateTime time = value.toDateTime();
        if (!time.isValid())
            return QJsonValue(QJsonValue::Null);
        return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    return QJsonValue::fromVariant(value);
}

// The rows of a model as the view shows them: the visible columns in
// screen order with their headers and texts, plus the record's fields.
TTable TableOfModel(const TRecordTableModel& model)
{
    TTable table;
    const std::vector<int> columns = model.ViewColumnOrder();
    for (int column : columns)
        table.Headers.push_back(FromQ(model.headerData(column, Qt::Horizontal).toString()));
    table.Rows.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row) {
        TTable::TRow line;
        for (int column : columns)
            line.Texts.push_back(FromQ(model.index(row, column).data().toString()));
        for (const auto& [name, value] : model.RecordFields(row))
            line.Raw.emplace_back(name, JsonValue(value));
        table.Rows.push_back(std::move(line));
    }
    return table;
}

} // namespace

int CmdList(TContext& ctx)
{
    const std::string what = ctx.Options.Positional.at(0);
    TTableFormat format;
    if (!ParseTableFormat(ctx.Options.Format, format))
        UsageError("unbekanntes Format: " + ctx.Options.Format);
    if (what != "scans" && what != "bookings" && what != "archive" && what != "personal-scanners")
        UsageError("unbekannte Liste: " + what);
    const bool bookings = what == "bookings" || what == "archive";
    try {
        TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
        session.StartUp(StartOptions(false, what != "scans",
                                     bookings ? TzeSession::TDocumentLoad::Now
                                              : TzeSession::TDocumentLoad::None));
        if (bookings && !session.DocumentsError().empty())
            ctx.Ui.Message(TMsgType::Warning, session.DocumentsError(), TMsgButtons::Ok);
        TTable table;
        if (what == "scans") {
            TScanTableModel model(session);
            if (ctx.Options.All)
                model.SetValidScansOnly(false);
            table = TableOfModel(model);
        } else if (what == "personal-scanners") {
            table = TableOfModel(TPersonalScannerTableModel(session));
        } else {
            table = TableOfModel(TBookingTableModel(
                session, what == "archive" ? TBookingTableModel::TView::Archive
                                           : TBookingTableModel::TView::Current));
        }
        WriteTable(table, format, stdout);
    } catch (const std::exception& e) {
        ctx.Ui.Message(TMsgType::Error, e.what(), TMsgButtons::Ok);
        return ctlError;
    }
    return ctlOk;
}
