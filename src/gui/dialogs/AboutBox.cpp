/*
 * Builds the info dialog as a grid of caption and value labels for product, version and build
 * date, plus three rows about the decided installation when one was found, and an OK button that
 * accepts. The version and build date come from build-time macros, and the date is reformatted for
 * the user's locale. The size is set from the content, then KeepWindowSize applies the size the
 * user kept, and only then is the dialog centred, so the centring uses the final size.
 */
#include "gui/dialogs/AboutBox.h"

#include "gui/BuildInfo.h"
#include "gui/common/UserConfiguration.h"
#include "persist/DateTime.h"
#include "persist/Journal.h"
#include "persist/Text.h"
#include "session/InstallationLookup.h"

#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

std::string FileVersionText()
{
    return QUARNEL_FILE_VERSION;
}

// Parses the build date as year/month/day separated by slashes; any other text, or an impossible
// date, leaves QDate invalid, and the macro's text is returned as it stands.
std::string BuildDateText()
{
    QDate date =
        QDate::fromString(QString::fromLatin1(QUARNEL_BUILD_DATE), QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return QUARNEL_BUILD_DATE;
    return FromQ(UserLocale().toString(date, UserShortDateFormat()));
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setAccessibleName(QStringLiteral("Info"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // Adds one row at grid row at: a caption label whose buddy is the value, and a
    // mouse-selectable value label whose accessible name joins caption and value. It returns the
    // value label so the fixed rows can be kept as members.
    auto row = [&](int at, const char* name, const QString& caption, const char* valueName,
                   const QString& value) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(caption);
        auto* field = new QLabel(value, this);
        field->setObjectName(QString::fromLatin1(valueName));
        field->setAccessibleName(caption + QStringLiteral(": ") + value);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setBuddy(field);
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
        return field;
    };
    FProductName = row(0, "lbProdukt", QStringLiteral("Produkt"), "ProductName",
                       QStringLiteral("Zeiterfassung für Vorda"));
    FVersion = row(1, "lbVersion", QStringLiteral("Version"), "Version", ToQ(FileVersionText()));
    FBuildDate =
        row(2, "lbErstelltAm", QStringLiteral("Erstellt am"), "BuildDate", ToQ(BuildDateText()));
    // Which installation this window works on, and why that one.
    if (const TInstallationLookup& where = DecidedInstallation(); where.Found()) {
        // Rows 3 to 5 exist only for a found installation; otherwise the grid ends after the build
        // date.
        row(3, "lbInstallation", QStringLiteral("Installation"), "InstallationDir",
            ToQ(where.Dir.string()));
        row(4, "lbGefunden", QStringLiteral("Gefunden"), "InstallationReason", ToQ(where.Reason));
        row(5, "lbJournal", QStringLiteral("Journal"), "JournalEntries",
            QStringLiteral("%1 Einträge").arg(CountJournalEntries(where.Dir)));
    }

    FOKButton = new QPushButton(QStringLiteral("OK"), this);
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FOKButton->setAccessibleName(QStringLiteral("OK"));
    FOKButton->setDefault(true);
    connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addWidget(FOKButton, 0, Qt::AlignHCenter);

    // At least the size its content needs, at first no more (a long
    // installation path may widen it up to the screen); then as the user
    // left it. Centred on the screen.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(300, 0)));
    // The start size is what the content asks for, at least 300 wide and at most 1024×768. It must
    // be set before KeepWindowSize, which takes it as the default.
    resize(
        sizeHint().expandedTo(QSize(300, 0)).boundedTo(QSize(MaxDefaultWidth, MaxDefaultHeight)));
    KeepWindowSize(*this, objectName());
    // Uses the parent's screen, or the primary screen when there is no parent, and moves the
    // window's centre onto the centre of that screen's free area.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    move(screen->availableGeometry().center() - rect().center());
}
