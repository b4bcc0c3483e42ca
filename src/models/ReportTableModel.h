#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

// The rows of a report as a read-only table: the same texts its CSV file
// holds (TimesReportRows, OrdersReportRows), under its headers. The model
// keeps its own copy; SetRows replaces all at once (a reset).
class TReportTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TReportTableModel(QObject* parent = nullptr);

    // numberColumns are aligned to the right.
    void SetRows(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows,
                 std::vector<int> numberColumns = {});

    const std::vector<std::string>& Headers() const { return FHeaders; }
    const std::vector<std::vector<std::string>>& Rows() const { return FRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole and ToolTipRole: the cell's text (a long note is read in
    // the tooltip); TextAlignmentRole for the number columns.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> FHeaders;
    std::vector<std::vector<std::string>> FRows;
    std::vector<bool> FNumber; // per column
};
