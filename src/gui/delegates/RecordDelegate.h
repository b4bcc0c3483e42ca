#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class IUserDialogs;
class TRecordView;

// Draws and edits the cells of a record view.
//
// Drawing: the view's CellBackground gives each cell its background.
//
// Editing: the model's ColumnEditor describes the editor of a cell and the
// delegate builds it: a line edit, a drop-down list without free typing, a
// date field or a time field; cells without one are not edited. A confirmed
// edit that changed the text goes to the model's SetCellText. When that
// answers a message (a project code the check rejects) the message is shown
// in an error box whose only button is Retry, and the editor opens again on
// the same cell; the entered text stays stored meanwhile.
class TRecordDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TRecordDelegate(TRecordView& view, IUserDialogs& ui);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The editor is filled when it is created. A later change of the cell
    // must not overwrite what the user is typing, so this does nothing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // The editor open now, or none.
    QWidget* OpenEditor() const { return FEditor; }
    // Off: a rejected edit is stored without the box and without a new
    // editor (edits confirmed while the window closes).
    void SetRetryOnReject(bool retry) { FRetryOnReject = retry; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void RejectedEdit(const QModelIndex& index, const std::string& message) const;

    TRecordView& FView;
    IUserDialogs& FUi;
    bool FRetryOnReject = true;
    mutable QPointer<QWidget> FEditor;
};
