#pragma once

#include "models/RecordTableModel.h"

#include <vector>

class TVordaDoc;
class TVordaDocList;

// The ERP documents of a list (the project chooser): "Projektnummer",
// "Betreff", "Kunde", in list order until sorted. Refers to the documents;
// the list must outlive the model.
class TDocumentTableModel final : public TSortingTableModel
{
    Q_OBJECT
public:
    enum TColumn
    {
        colProjektnummer = 0,
        colBetreff = 1,
        colKunde = 2,
        ColumnCount
    };

    explicit TDocumentTableModel(const TVordaDocList* docs, QObject* parent = nullptr);

    const TVordaDoc* DocumentAt(int row) const { return FRows[static_cast<size_t>(row)]; }
    // The row of the document whose ERP name is exactly name, or -1.
    int RowOfName(const std::string& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // By the column's text, letter case ignored, by the collation of the
    // user's locale. Stable.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<const TVordaDoc*> FRows;
};
