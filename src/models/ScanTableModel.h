#pragma once

#include "models/RecordTableModel.h"

class TzeScan;
class TzeSession;
enum class TzeListKind;

// The scans of a session as the scan view shows them: list order, by
// default only the "Code 128" scans.
class TScanTableModel final : public TRecordTableModel
{
    Q_OBJECT
public:
    enum TColumn
    {
        colScanner = 0,
        colScantyp = 1,
        colZeit = 2,
        colScan = 3,
        colBuchungstext = 4,
        ColumnCount
    };

    explicit TScanTableModel(TzeSession& session, QObject* parent = nullptr);

    // "Nur gültige Scans zeigen": leaves out scans of any other code type
    // than "Code 128". Changing it fills the rows again.
    void SetValidScansOnly(bool validOnly);
    bool ValidScansOnly() const { return FValidOnly; }

    // The rows again from the list, in list order.
    void Fill();

    const TzeScan* ScanAt(int row) const;
    const TNoxPersistent* RecordAt(int row) const override;
    std::string DisplayText(int row, int column) const override;
    std::vector<std::pair<const char*, QVariant>> RecordFields(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // "Zeit" by the scan time, every other column by its text, letter case
    // ignored, by the collation of the user's locale. Stable.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void OnAboutToBeReset(TzeListKind kind);
    void OnReset(TzeListKind kind);
    void CollectRows();

    TzeSession& FSession;
    bool FValidOnly = true;
};
