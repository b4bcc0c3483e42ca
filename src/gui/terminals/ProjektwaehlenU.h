#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QPushButton;
class QTreeView;
class TDocumentTableModel;
class TVordaDocList;

// "Projek twählen": the ERP documents (project number, subject, customer) to
// pick one from. One dialog per use: the caller creates it, calls Choose and
// destroys it. The rows refer to the documents of the list, which must
// outlive the dialog.
class TProjektwaehlenform final : public QDialog
{
    Q_OBJECT
public:
    explicit TProjektwaehlenform(const TVordaDocList& docs, QWidget* parent = nullptr);
    ~TProjektwaehlenform() override;

    // Shows the documents in list order, the one whose ERP name is exactly
    // projectCode focused, selected and scrolled to the middle, and runs the
    // dialog. True when it was closed with OK while a row was focused; then
    // projectCode is that row's project number. Otherwise false and
    // projectCode stays.
    bool Choose(std::string& projectCode);

    // The steps of Choose before and after the dialog runs.
    void Fill(const std::string& preselect);
    bool TakeResult(int dialogResult, std::string& projectCode) const;

    // Sorts by the column: a click on the sort column reverses the
    // direction, any other column becomes the sort column in the direction
    // as it was.
    void TreeHeaderClick(int column);

    QTreeView* Tree() const { return FTree; }
    TDocumentTableModel* Model() const { return FModel.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const TVordaDocList& FDocs;
    std::string FPreselect;
    std::unique_ptr<TDocumentTableModel> FModel;
    QTreeView* FTree = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
