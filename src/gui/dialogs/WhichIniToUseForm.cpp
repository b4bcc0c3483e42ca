/*
 * Builds the dialog that asks which of several named INI files to take. It shows a bold
 * explanation, then a labelled list with the first entry preselected, then an OK button. A
 * double-click or OK accepts, and Chosen reads the selected row only after acceptance. The window
 * starts at its preferred size, bounded by MaxDefaultWidth and MaxDefaultHeight, before
 * KeepWindowSize is called with its object name. showEvent centres the dialog on the primary
 * screen at every show.
 */
#include "gui/dialogs/WhichIniToUseForm.h"

#include "gui/common/UserConfiguration.h"
#include "persist/Text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Turns Windows line ends into "\n", so that "a\r\nb" shows as two lines without a stray carriage
// return.
QString LineBreaks(const std::string& text)
{
    return ToQ(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

TwhichIniToUseForm::TwhichIniToUseForm(const std::string& caption, const std::string& text,
                                       const std::string& listLabel,
                                       const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent)
{
    // Set before KeepWindowSize, which receives this object name.
    setObjectName(QStringLiteral("TwhichIniToUseForm"));
    setWindowTitle(ToQ(caption));
    auto* layout = new QVBoxLayout(this);

    FLabel1 = new QLabel(LineBreaks(text), this);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    QFont bold = FLabel1->font();
    bold.setBold(true);
    FLabel1->setFont(bold);
    layout->addWidget(FLabel1);

    FLabel2 = new QLabel(LineBreaks(listLabel), this);
    FLabel2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(FLabel2);

    FListBox1 = new QListWidget(this);
    FListBox1->setObjectName(QStringLiteral("ListBox1"));
    FListBox1->setAccessibleName(LineBreaks(listLabel));
    for (const std::string& name : names)
        FListBox1->addItem(ToQ(name));
    // With no names nothing is selected, so currentRow stays -1 and Chosen answers -1 even after
    // OK.
    if (FListBox1->count() > 0)
        FListBox1->setCurrentRow(0);
    // The label's mnemonic moves the focus to the list.
    FLabel2->setBuddy(FListBox1);
    layout->addWidget(FListBox1);
    connect(FListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    FBitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    FBitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    FBitBtn1->setDefault(true);
    connect(FBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBitBtn1);
    layout->addLayout(buttons);

    // The list may be made larger for long names; the size is kept.
    setMinimumSize(minimumSizeHint());
    // The preferred size is capped only. A smaller hint is kept as it is, and the minimum size set
    // just above stays the lower bound.
    resize(sizeHint().boundedTo(QSize(MaxDefaultWidth, MaxDefaultHeight)));
    KeepWindowSize(*this, objectName());
}

int TwhichIniToUseForm::Chosen() const
{
    // A dialog closed by its frame is rejected, so it gives -1 whatever row is selected.
    return result() == QDialog::Accepted ? FListBox1->currentRow() : -1;
}

void TwhichIniToUseForm::showEvent(QShowEvent* event)
{
    // Without a primary screen the dialog stays where Qt placed it. Example: available 1920×1040
    // has centre (959,519), a 400×300 dialog has rect centre (199,149), so the top-left goes to
    // (760,370).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
