/*
 * Shows the documents of the caller's list in a tree view over a TDocumentTableModel and lets one
 * be picked. Choose runs the steps in order: Fill builds the model and sets the current row from
 * the preselected name, the window is centred on its screen, exec runs it modally, and TakeResult
 * reads the project number of the current row. Header clicks sort through the model with a sort
 * column and direction kept in the form. A left double-click on a row accepts like OK. The result
 * depends on the current index only, never on the selection.
 */
#include "gui/terminals/ProjektwaehlenU.h"

#include "erp/VordaDocs.h"
#include "models/DocumentTableModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

TProjektwaehlenform::TProjektwaehlenform(const TVordaDocList& docs, QWidget* parent)
    : QDialog(parent), FDocs(docs)
{
    setObjectName(QStringLiteral("TProjektwaehlenform"));
    setWindowTitle(QStringLiteral("Projek twählen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("Tree"));
    FTree->setAccessibleName(QStringLiteral("Projekte"));
    FTree->setRootIsDecorated(false);
    FTree->setUniformRowHeights(true);
    FTree->setItemsExpandable(false);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setAllColumnsShowFocus(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = FTree->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, &TProjektwaehlenform::TreeHeaderClick);
    // The filter goes on the viewport, not the view, because the rows' mouse events arrive at the
    // viewport.
    FTree->viewport()->installEventFilter(this);
    layout->addWidget(FTree, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    FOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                          panel);
    FOk->setObjectName(QStringLiteral("BitBtn1"));
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    FCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Abbrechen"), panel);
    FCancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    layout->addWidget(panel);

    // Together with the fixed-size window hint, this keeps the dialog from being resized.
    setFixedSize(733, 446);
}

TProjektwaehlenform::~TProjektwaehlenform() = default;

void TProjektwaehlenform::Fill(const std::string& preselect)
{
    FPreselect = preselect;
    // Each Fill builds a new model over the caller's list, so no sort order is carried over from
    // an earlier fill.
    FModel = std::make_unique<TDocumentTableModel>(&FDocs);
    FTree->setModel(FModel.get());
    // The widths are set after setModel, because the header has its sections only once a model is
    // set.
    FTree->header()->resizeSection(TDocumentTableModel::colProjektnummer, 100);
    FTree->header()->resizeSection(TDocumentTableModel::colBetreff, 300);
    FTree->header()->resizeSection(TDocumentTableModel::colKunde, 300);
    // No sort column (-1) matches plain list order. A first header click then makes that column
    // the sort column, ascending.
    FSortColumn = -1;
    FSortOrder = Qt::AscendingOrder;
    FTree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Without a current index set once, the view would make the first row
    // current when it gets the focus, and OK would pick a row nobody chose.
    FTree->setCurrentIndex(QModelIndex());
    // A negative row means no document has that name. No row is then current, and OK gives false.
    const int row = FModel->RowOfName(FPreselect);
    if (row >= 0) {
        const QModelIndex index = FModel->index(row, 0);
        FTree->setCurrentIndex(index);
        FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

bool TProjektwaehlenform::TakeResult(int dialogResult, std::string& projectCode) const
{
    const QModelIndex current = FTree->currentIndex();
    // Cancel, closing the window, or OK without a current row all leave projectCode as it was.
    if (dialogResult != QDialog::Accepted || !current.isValid())
        return false;
    // The current index decides which document is taken, not the selection.
    projectCode = FModel->DocumentAt(current.row())->Projektnummer;
    return true;
}

bool TProjektwaehlenform::Choose(std::string& projectCode)
{
    Fill(projectCode);
    // screen() may be null; then the window keeps the position Qt gives it.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // exec blocks until accept or reject and returns the value that TakeResult checks.
    return TakeResult(exec(), projectCode);
}

void TProjektwaehlenform::TreeHeaderClick(int column)
{
    // Before Fill there is no model to sort, so the click is ignored.
    if (!FModel)
        return;
    // For example, with column 1 ascending, a click on 1 makes it descending. A later click on 2
    // keeps descending and sorts by 2.
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        FSortColumn = column;
    // The header may have moved its indicator by its own rule already.
    FTree->header()->setSortIndicator(FSortColumn, FSortOrder);
    FModel->sort(FSortColumn, FSortOrder);
    // Rows may have moved, so the view scrolls until the current row is visible again.
    if (FTree->currentIndex().isValid())
        FTree->scrollTo(FTree->currentIndex());
}

void TProjektwaehlenform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring needs the view's final size, known only now.
    if (FTree->currentIndex().isValid())
        FTree->scrollTo(FTree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool TProjektwaehlenform::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click accepts only when a row is current, so OK's result is always a real pick.
    if (watched == FTree->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        FTree->currentIndex().isValid())
        accept();
    // The event is not consumed, so the view still handles the double-click as usual.
    return QDialog::eventFilter(watched, event);
}
