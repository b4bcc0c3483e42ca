/*
 * Shows one booking's journal entries in a read-only table under a selectable caption naming the
 * booking. Each entry becomes one row of eight non-editable items, in the order the entries are
 * given; its time is reformatted and every other field is taken as text. The dialog deletes itself
 * when closed, so a pointer to it must not be used after that. Close accepts it.
 */
#include "gui/dialogs/ChangeHistoryDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Reads the std::string as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The entry's time as the offices read it; the stored text when it is no
// ISO time.
QString ShownTime(const std::string& zeit)
{
    // Parses with Qt::ISODate. A time with an offset or a UTC mark is converted to local time
    // before formatting, and a text that does not parse is shown unchanged.
    const QDateTime time = QDateTime::fromString(Q(zeit), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                          : Q(zeit);
}

} // namespace

TChangeHistoryDialog::TChangeHistoryDialog(const QString& booking,
                                           const std::vector<TJournalEntry>& entries,
                                           QWidget* parent)
    : QDialog(parent), FTable(new QTableView(this)), FModel(new QStandardItemModel(this)),
      FClose(new QPushButton(QStringLiteral("Schließen"), this))
{
    setObjectName(QStringLiteral("ChangeHistoryDialog"));
    setWindowTitle(QStringLiteral("Änderungsverlauf"));
    setAccessibleName(QStringLiteral("Änderungsverlauf"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* caption = new QLabel(booking, this);
    caption->setObjectName(QStringLiteral("lblChangeHistoryBooking"));
    caption->setAccessibleName(QStringLiteral("Buchung des Änderungsverlaufs"));
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FModel->setHorizontalHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Benutzer"),
                                       QStringLiteral("Rechner"), QStringLiteral("Aktion"),
                                       QStringLiteral("Feld"), QStringLiteral("Alt"),
                                       QStringLiteral("Neu"), QStringLiteral("Grund")});
    for (const TJournalEntry& e : entries) {
        QList<QStandardItem*> row;
        // The order of this list must match the eight header labels set above: time, user,
        // computer, action, field, old, new, reason.
        for (const QString& text : {ShownTime(e.Zeit), Q(e.Benutzer), Q(e.Rechner), Q(e.Aktion),
                                    Q(e.Feld), Q(e.Alt), Q(e.Neu), Q(e.Grund)}) {
            auto* item = new QStandardItem(text);
            item->setEditable(false);
            row.append(item);
        }
        FModel->appendRow(row);
    }
    FTable->setObjectName(QStringLiteral("ChangeHistoryTable"));
    FTable->setAccessibleName(QStringLiteral("Änderungen der Buchung"));
    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setStretchLastSection(true);
    // Column widths follow the content once, after all rows are in; the last column takes the
    // remaining width.
    FTable->resizeColumnsToContents();

    FClose->setObjectName(QStringLiteral("btnChangeHistoryClose"));
    FClose->setAccessibleName(QStringLiteral("Änderungsverlauf schließen"));
    FClose->setDefault(true);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(FTable);
    layout->addWidget(FClose, 0, Qt::AlignRight);
    resize(760, 320);
}
