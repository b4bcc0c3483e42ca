/*
 * Holds a report's headers and text rows for display as a read-only table. SetRows swaps in all
 * data inside one model reset. data() reads the cells directly, and headerData() reads the stored
 * headers.
 */
#include "models/ReportTableModel.h"

#include "persist/Text.h"

TReportTableModel::TReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TReportTableModel::SetRows(std::vector<std::string> headers,
                                std::vector<std::vector<std::string>> rows,
                                std::vector<int> numberColumns)
{
    // Replacing every vector between begin and end of a reset means no view reads headers and rows
    // that disagree in length.
    beginResetModel();
    FHeaders = std::move(headers);
    FRows = std::move(rows);
    // FNumber always has one flag per header; a column number outside that range is silently
    // ignored, so data() can index it by any valid column.
    FNumber.assign(FHeaders.size(), false);
    for (int c : numberColumns)
        if (c >= 0 && static_cast<size_t>(c) < FNumber.size())
            FNumber[static_cast<size_t>(c)] = true;
    endResetModel();
}

int TReportTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FHeaders.size());
}

QVariant TReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const std::vector<std::string>& row = FRows[static_cast<size_t>(index.row())];
        // A row may be shorter than the headers; its missing cells show nothing. An empty cell
        // gives no tooltip instead of an empty one.
        if (column >= row.size() || (role == Qt::ToolTipRole && row[column].empty()))
            return {};
        return ToQ(row[column]);
    }
    case Qt::TextAlignmentRole:
        if (FNumber[column])
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return ToQ(FHeaders[static_cast<size_t>(section)]);
}
