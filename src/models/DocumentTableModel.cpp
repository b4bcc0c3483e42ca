/*
 * Presents a list of ERP documents as a flat, read-only table of three columns. The constructor
 * takes the document pointers once. data and sort read each document's GetColumnText, and sort
 * reorders only the vector of pointers.
 */
#include "models/DocumentTableModel.h"

#include "erp/VordaDocs.h"
#include "persist/Text.h"

TDocumentTableModel::TDocumentTableModel(const TVordaDocList* docs, QObject* parent)
    : TSortingTableModel(parent)
{
    // A null list gives a model with no rows. The rows are taken here only, so they keep the list
    // order the list had at construction.
    if (docs)
        for (int i = 0; i < docs->Count(); ++i)
            FRows.push_back(docs->Item(i));
}

int TDocumentTableModel::RowOfName(const std::string& name) const
{
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

int TDocumentTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDocumentTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDocumentTableModel::data(const QModelIndex& index, int role) const
{
    // QuarnelRole::Raw answers the same text as DisplayRole; every other role gets nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != QuarnelRole::Raw))
        return {};
    return ToQ(DocumentAt(index.row())->GetColumnText(index.column()));
}

QVariant TDocumentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[ColumnCount] = {"Projektnummer", "Betreff", "Kunde"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return QString::fromUtf8(headers[section]);
}

void TDocumentTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || FRows.empty())
        return;
    // Each text is read once per row, not once per comparison. Texts that collate equal share a
    // rank and keep their list order; for example "beta", "Alpha", "BETA" rank 1, 0, 1 and sort
    // ascending to Alpha, beta, BETA.
    std::vector<std::string> texts(FRows.size());
    for (size_t i = 0; i < FRows.size(); ++i)
        texts[i] = FRows[i]->GetColumnText(column);
    ApplyOrder(FRows, TableSort::StableOrder(TableSort::CollationRanks(texts), order));
}
