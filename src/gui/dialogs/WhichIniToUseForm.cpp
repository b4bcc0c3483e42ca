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
    setObjectName(QStringLiteral("TwhichIniToUseForm"));
    setWindowTitle(ToQ(caption));
    auto* layout = new QVBoxLayout(this);

    Label1 = new QLabel(LineBreaks(text), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    layout->addWidget(Label1);

    Label2 = new QLabel(LineBreaks(listLabel), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(LineBreaks(listLabel));
    for (const std::string& name : names)
        ListBox1->addItem(ToQ(name));
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    Label2->setBuddy(ListBox1);
    layout->addWidget(ListBox1);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    // The list may be made larger for long names; the size is kept.
    setMinimumSize(minimumSizeHint());
    resize(sizeHint().boundedTo(QSize(MaxDefaultWidth, MaxDefaultHeight)));
    KeepWindowSize(*this, objectName());
}

int TwhichIniToUseForm::Chosen() const
{
    return result() == QDialog::Accepted ? ListBox1->currentRow() : -1;
}

void TwhichIniToUseForm::showEvent(QShowEvent* event)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
