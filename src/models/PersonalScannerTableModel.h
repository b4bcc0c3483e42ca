#pragma once

#include "models/RecordTableModel.h"

class TzePersonalScanner;
class TzeSession;
enum class TzeListKind;

// The personal scanners of a session: "Scanner ID" and "Mitarbeiter", both
// editable in place.
class TPersonalScannerTableModel final : public TRecordTableModel
{
    Q_OBJECT
public:
    enum TColumn
    {
        colScannerId = 0,
        colMitarbeiter = 1,
        ColumnCount
    };

    explicit TPersonalScannerTableModel(TzeSession& session, QObject* parent = nullptr);

    void Fill();

    TzePersonalScanner* ScannerAt(int row) const;
    const TNoxPersistent* RecordAt(int row) const override;
    std::string DisplayText(int row, int column) const override;
    std::vector<std::pair<const char*, QVariant>> RecordFields(int row) const override;

    std::optional<TColumnEditor> ColumnEditor(const QModelIndex& index) const override;
    // "Scanner ID" takes the text; "Mitarbeiter" the number of the first
    // employee of that name (letter case ignored; an unknown name changes
    // nothing).
    std::string SetCellText(const QModelIndex& index, const std::string& text) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void CollectRows();

    TzeSession& FSession;
};
