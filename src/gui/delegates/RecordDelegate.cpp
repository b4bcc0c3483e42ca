#include "gui/delegates/RecordDelegate.h"

#include "gui/widgets/TimeEdit.h"
#include "models/RecordTableModel.h"
#include "persist/DateTime.h"
#include "persist/Text.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// The editor's text when it was opened: an edit that ends with the same
// text is no change.
const char* const StartTextProperty = "quarnelStartText";

QString DateText(const QDate& date)
{
    return UserLocale().toString(date, UserShortDateFormat());
}

QString TimeText(const QTime& time)
{
    return UserLocale().toString(time, UserLongTimeFormat());
}

// The text an editor holds now; a null string when it holds no choice.
QString EditorText(const QWidget* editor)
{
    // A typed text that is no time is no choice: the cell keeps its time.
    if (auto* time = qobject_cast<const TTimeEdit*>(editor))
        return time->HoldsTime() ? TimeText(time->time()) : QString();
    if (auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    if (auto* list = qobject_cast<const QComboBox*>(editor))
        return list->currentIndex() < 0 ? QString() : list->currentText();
    if (auto* date = qobject_cast<const QDateEdit*>(editor))
        return DateText(date->date());
    return {};
}

struct TBrushes
{
    QBrush White{QColor(255, 255, 255)};
    QBrush Cream{QColor(248, 244, 228)};
    QBrush ErrorRow{QColor(246, 128, 136)};
    QBrush NotValidRow{QColor(255, 255, 0)};
    QBrush ErrorCell{QColor(255, 0, 0)};
};

// Built once: painting copies these (a reference count), it never builds a
// brush per cell.
const TBrushes& Brushes()
{
    static const TBrushes brushes;
    return brushes;
}

// The background of a cell, NoBrush for the style's own.
QBrush CellBackground(TRowColours colours, const QModelIndex& index)
{
    if (colours == TRowColours::Default || !index.isValid())
        return {};
    const TBrushes& brushes = Brushes();
    // Alternating grids (scans) answer the same roles for their faulty rows.
    {
        if (index.data(QuarnelRole::CellError).toBool())
            return brushes.ErrorCell;
        switch (static_cast<TRowState>(index.data(QuarnelRole::RowState).toInt())) {
        case TRowState::Incomplete:
            return brushes.ErrorRow;
        case TRowState::NotValid:
            return brushes.NotValidRow;
        case TRowState::Normal:
            break;
        }
    }
    return index.row() % 2 ? brushes.Cream : brushes.White;
}

// The record model's index behind a view's index: the views show their
// models through a filter proxy, and editors and edits are the records'.
QModelIndex RecordIndex(QModelIndex index)
{
    while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        index = proxy->mapToSource(index);
    return index;
}

} // namespace

TRecordDelegate::TRecordDelegate(TRowColours colours, QObject* parent)
    : QStyledItemDelegate(parent), FColours(colours)
{}

void TRecordDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QBrush background = CellBackground(FColours, index);
    if (background.style() != Qt::NoBrush)
        option->backgroundBrush = background;
    // An error cell stays red when its row is selected (a new booking is):
    // the clerk must see what is missing.
    if (FColours == TRowColours::Bookings && index.data(QuarnelRole::CellError).toBool())
        option->palette.setBrush(QPalette::Highlight, Brushes().ErrorCell);
}

QWidget* TRecordDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& viewIndex) const
{
    const QModelIndex index = RecordIndex(viewIndex);
    auto* model = qobject_cast<const TRecordTableModel*>(index.model());
    std::optional<TColumnEditor> spec = model ? model->ColumnEditor(index) : std::nullopt;
    if (!spec)
        return nullptr;
    QWidget* editor = nullptr;
    switch (spec->Kind) {
    case TColumnEditor::TKind::Text: {
        auto* line = new QLineEdit(ToQ(spec->Text), parent);
        line->setFrame(false);
        editor = line;
        break;
    }
    case TColumnEditor::TKind::DropDownList: {
        auto* list = new QComboBox(parent);
        list->setEditable(false);
        for (const std::string& choice : spec->Choices)
            list->addItem(ToQ(choice));
        // A text that is no choice (an unknown employee) selects nothing
        // and stays to be seen, red where the cell is.
        list->setCurrentIndex(list->findText(ToQ(spec->Text), Qt::MatchExactly));
        list->setPlaceholderText(ToQ(spec->Text));
        if (index.data(QuarnelRole::CellError).toBool()) {
            QPalette palette = list->palette();
            palette.setBrush(QPalette::Button, Brushes().ErrorCell);
            palette.setBrush(QPalette::Base, Brushes().ErrorCell);
            list->setPalette(palette);
        }
        editor = list;
        break;
    }
    case TColumnEditor::TKind::Date: {
        auto* date = new QDateEdit(ToQDateTime(spec->Value).date(), parent);
        date->setDisplayFormat(UserShortDateFormat());
        date->setCalendarPopup(true);
        editor = date;
        break;
    }
    case TColumnEditor::TKind::Time: {
        // Scanned times carry seconds; they are shown where a value has them.
        auto* time = new TTimeEdit(TTimeEdit::TSeconds::WhenSet, parent);
        time->setFrame(false);
        time->setTime(ToQDateTime(spec->Value).time());
        editor = time;
        break;
    }
    }
    editor->setProperty(StartTextProperty, EditorText(editor));
    editor->setAccessibleName(
        model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
    return editor;
}

void TRecordDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

void TRecordDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                   const QModelIndex& viewIndex) const
{
    const QModelIndex index = RecordIndex(viewIndex);
    auto* records =
        qobject_cast<TRecordTableModel*>(const_cast<QAbstractItemModel*>(index.model()));
    const QString text = EditorText(editor);
    if (!records || text.isNull() || text == editor->property(StartTextProperty).toString())
        return;
    // Committed once: a second commit of the same editor (focus loss after
    // Enter) must not store or check again.
    editor->setProperty(StartTextProperty, text);
    std::string message = records->SetCellText(index, FromQ(text));
    if (!message.empty())
        emit EditRejected(viewIndex, message);
}
