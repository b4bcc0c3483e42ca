/*
 * Turns one part of an export preview into a read-only Qt table. ExportPreviewTable builds all
 * titles, headers, cell texts and row bookings into FTable, at construction and on each
 * SetPreview. Every query answers from that stored table. The free ComputeExportPreview gathers
 * the session's bookings, settings, number format and clock time for the preview that goes in.
 */
#include "models/ExportPreviewModel.h"

#include "persist/Text.h"
#include "session/Session.h"

TExportPreview ComputeExportPreview(const TzeSession& session)
{
    // "Now" comes from the session's clock, so the preview follows whatever time the session
    // reports.
    return ComputeExportPreview(session.Bookings(), session.Settings(),
                                session.Settings().ProjectNumberFormat, session.Clock().Now());
}

TExportPreviewModel::TExportPreviewModel(const TExportPreview& preview, TExportPreviewPart part,
                                         const TzeSettings& settings, const TzeMasterData& data,
                                         QObject* parent)
    : QAbstractTableModel(parent), FPart(part),
      FTable(ExportPreviewTable(preview, part, settings, data))
{}

void TExportPreviewModel::SetPreview(const TExportPreview& preview, const TzeSettings& settings,
                                     const TzeMasterData& data)
{
    // A full reset, because the new table may differ in rows, columns and title all at once.
    beginResetModel();
    FTable = ExportPreviewTable(preview, FPart, settings, data);
    endResetModel();
}

QString TExportPreviewModel::Title() const
{
    return ToQ(FTable.Title);
}

const TzeProjektBuchung* TExportPreviewModel::BookingAt(int row) const
{
    // A row outside the table gives null instead of an index into Bookings.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return FTable.Bookings[static_cast<size_t>(row)];
}

int TExportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FTable.Rows.size());
}

int TExportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FTable.Headers.size());
}

QVariant TExportPreviewModel::data(const QModelIndex& index, int role) const
{
    // ToolTipRole gives the same text, so a cell cut short by its column width can still be read
    // in full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return ToQ(FTable.Rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
}

QVariant TExportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount())
        return {};
    return ToQ(FTable.Headers[static_cast<size_t>(section)]);
}
