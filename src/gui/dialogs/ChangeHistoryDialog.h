#pragma once

#include "persist/Journal.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QStandardItemModel;
class QTableView;

// "Änderungsverlauf": the journal's entries about one booking, newest
// first, in a small table (time, user, computer, action, field, old, new,
// reason). Shown without blocking the window; deletes itself when closed.
class TChangeHistoryDialog final : public QDialog
{
    Q_OBJECT
public:
    TChangeHistoryDialog(const QString& booking, const std::vector<TJournalEntry>& entries,
                         QWidget* parent = nullptr);

    QTableView* Table() const { return FTable; }
    QStandardItemModel* Model() const { return FModel; }
    QPushButton* CloseButton() const { return FClose; }

private:
    QTableView* FTable;
    QStandardItemModel* FModel;
    QPushButton* FClose;
};
