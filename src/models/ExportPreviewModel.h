#pragma once

#include "booking/ExportPreview.h"

#include <QAbstractTableModel>

class TzeProjektBuchung;
class TzeSession;

// The export preview of a session's bookings: its settings, its project
// number format and its clock's "now", as the export would run right now.
TExportPreview ComputeExportPreview(const TzeSession& session);

// One part of an export preview (the lines, the totals per employee and
// day, the bookings held back, the break-law warnings) as a read-only
// table: the preview window shows one view per part. The texts are those
// of ExportPreviewTable, so the window, its CSV file and quarnelctl's dry
// run show the same. The model keeps its own copy of the texts; the
// bookings of BookingAt belong to the session's list.
class TExportPreviewModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    TExportPreviewModel(const TExportPreview& preview, TExportPreviewPart part,
                        const TzeSettings& settings, const TzeMasterData& data,
                        QObject* parent = nullptr);

    // Shows another preview (after "now" or the bookings changed).
    void SetPreview(const TExportPreview& preview, const TzeSettings& settings,
                    const TzeMasterData& data);

    TExportPreviewPart Part() const { return FPart; }
    // "Zu exportierende Buchungen", "Summen je Mitarbeiter und Tag",
    // "Zurückgehaltene Buchungen", "Hinweise zum Arbeitszeitgesetz".
    QString Title() const;
    // The booking of a row of the lines or of the held-back bookings; null
    // for the other parts.
    const TzeProjektBuchung* BookingAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole and ToolTipRole: the cell's text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TExportPreviewPart FPart;
    TExportPreviewTable FTable;
};
