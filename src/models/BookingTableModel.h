#pragma once

#include "models/RecordTableModel.h"

#include <unordered_map>

class TzeProjektBuchung;
class TzeSession;
enum class TzeListKind;

// The bookings of a session as one of the two booking views shows them:
// "Projektbuchungen" (not exported yet, with a check box per row) or
// "Archiv" (exported), each in list order until sorted.
class TBookingTableModel final : public TRecordTableModel
{
    Q_OBJECT
public:
    enum class TView
    {
        Current,
        Archive
    };
    enum TColumn
    {
        colMitarbeiter = 0,
        colProjekt = 1,
        colDatum = 2,
        colBeginn = 3,
        colEnde = 4,
        colExportiertAm = 5, // hidden in "Projektbuchungen"
        colBuchungstext = 6,
        colKostenstelle = 7,
        colBetreff = 8,
        colKunde = 9,
        colKostenart = 10,
        colLohnart = 11,
        CurrentColumnCount = 12,
        ArchiveColumnCount = 6
    };

    // Where the check boxes of "Projektbuchungen" come from.
    enum class TCheckStates
    {
        // Taken at the fill and kept (the views; see FChecked).
        Stored,
        // Read from the records at each question: no state per row, for a
        // one-pass listing of many rows that shows no check boxes.
        FromRecords
    };

    TBookingTableModel(TzeSession& session, TView view, QObject* parent = nullptr);
    TBookingTableModel(TzeSession& session, TView view, TCheckStates checks,
                       QObject* parent = nullptr);

    TView View() const { return FView; }
    // The rows again from the list, in list order.
    void Fill();

    TzeProjektBuchung* BookingAt(int row) const;
    const TNoxPersistent* RecordAt(int row) const override;
    std::string DisplayText(int row, int column) const override;
    std::vector<std::pair<const char*, QVariant>> RecordFields(int row) const override;
    std::vector<int> ViewColumnOrder() const override;

    // Columns 0 to 7 of "Projektbuchungen" (but 5); none in the archive.
    std::optional<TColumnEditor> ColumnEditor(const QModelIndex& index) const override;
    // Employee by name (first of that name, letter case ignored; an unknown
    // name changes nothing), project (answers the check's message), date
    // (begin and end move to it), begin and end times (the end always on
    // the day of the begin), booking text, cost centre. A date or time text
    // that cannot be read changes nothing.
    std::string SetCellText(const QModelIndex& index, const std::string& text) override;

    // The check box of a row of "Projektbuchungen" as shown, and setting it
    // without touching the booking (an undo step, inside the session's edit
    // that restores ManuallyValid).
    bool IsChecked(const TzeProjektBuchung& booking) const;
    void SetStoredCheck(const TzeProjektBuchung& booking, bool checked);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Besides the texts, the check state and the row state: in
    // "Projektbuchungen" Qt::ToolTipRole tells, for a row the export holds
    // back, why ("unvollständig: Ende fehlt"); no tooltip otherwise.
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // "Datum" by the full begin, "Beginn" and "Ende" by the time of day
    // only, every other column by its text, letter case ignored, by the
    // collation of the user's locale. Stable.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool Shows(const TzeProjektBuchung& booking) const;
    void CollectRows();
    void OnAboutToBeReset(TzeListKind kind);
    void OnReset(TzeListKind kind);
    std::string CellText(const TzeProjektBuchung& booking, int column) const;

    TzeSession& FSession;
    TView FView;
    bool FStoreChecks = true;
    // The check box of each row of "Projektbuchungen": set from IsValid when
    // the row is filled, then toggled by the user (which sets the booking's
    // ManuallyValid). An unchecked box therefore stays unchecked even where
    // the booking counts as valid without the hand check.
    std::unordered_map<const TNoxPersistent*, bool> FChecked;
};
