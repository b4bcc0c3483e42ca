#pragma once

#include "gui/common/ViewLayout.h"

#include <QStyledItemDelegate>

#include <string>

// Draws and edits the cells of a record view.
//
// Drawing: the colours say the background of each cell, read from the
// model's roles (QuarnelRole::RowState, QuarnelRole::CellError).
//
// Editing: the model's ColumnEditor describes the editor of a cell and the
// delegate builds it: a line edit, a drop-down list without free typing, a
// date field or a time field; cells without one are not edited. A confirmed
// edit that changed the text goes to the model's SetCellText. When that
// answers a message (a project code the check rejects) the delegate reports
// it with EditRejected; the entered text stays stored.
class TRecordDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TRecordDelegate(TRowColours colours, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The editor is filled when it is created. A later change of the cell
    // must not overwrite what the user is typing, so this does nothing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    // The model refused the text of an edit of index (the view's) with message.
    void EditRejected(const QModelIndex& index, const std::string& message) const;

protected:
    // Part of the paint of a cell: the background of the colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TRowColours FColours;
};
