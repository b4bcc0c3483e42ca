/*
 * Sets up the main window: building it fixes the run mode from the arguments and installation
 * folder, then loads the scan list and personal scanners. Closing the window saves both and
 * releases the data file lock, but only in normal mode. BuildDateText shows the fixed build date
 * in the user's short date format.
 */
#include "Zeiterfassung_mainU.h"

#include "DateTime.h"
#include "DomainData.h"
#include "GuiDialogs.h"
#include "InstallDir.h"
#include "Log.h"
#include "Text.h"

#include <QCloseEvent>
#include <QLabel>

namespace {

const char* const BuildDate = "2014/12/12";

} // namespace

std::string BuildDateText()
{
    // The format must match the literal's slashes. If parsing fails, the raw literal is returned
    // unchanged.
    QDate date = QDate::fromString(QString::fromLatin1(BuildDate), QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return BuildDate;
    return FromQ(UserLocale().toString(date, UserShortDateFormat()));
}

// FArgs is set in the initializer list before FormCreate runs, because DetermineRunMode reads it.
TZeiterfassung_Mainform::TZeiterfassung_Mainform(const std::vector<std::string>& args) : FArgs(args)
{
    setWindowTitle(QStringLiteral("Quarnel"));
    resize(900, 600);
    setCentralWidget(new QLabel(QStringLiteral("Quarnel")));
    FormCreate();
}

void TZeiterfassung_Mainform::FormCreate()
{
    Log("TZeiterfassung_Mainform.FormCreate", ltInfo);
    // The run mode is fixed before anything is loaded, and FormClose later relies on it to decide
    // whether to save.
    FRunMode = DetermineRunMode(FArgs, InstallationDir());
    Log("determined RunMode", ltInfo);
    LoadScanList();
    Log("Scanlist loaded", ltInfo);
    LoadPersonalScanners();
    Log("Personalscannerlist loaded", ltInfo);
    switch (FRunMode) {
    case rmReadOnly: {
        TGuiDialogs dialogs(this);
        // In read-only mode the data is still loaded, but FormClose returns early, so nothing is
        // written back.
        ShowInformation(dialogs, "Das Programm wurde bereits früher an einem anderen PC "
                                 "gestartet!\r\nSie können daher keine Änderungen durchführen!");
        break;
    }
    case rmInputTerminal:
    case rmManualScan:
        // The terminal windows take over in these modes; until they exist
        // the process ends without touching anything.
        FEndsAtOnce = true;
        break;
    case rmNormal:
        break;
    }
    Log("TZeiterfassung_Mainform.Formcreate done", ltInfo);
}

void TZeiterfassung_Mainform::FormClose()
{
    // Only normal mode releases the lock and saves. Every other mode leaves the files as they were
    // found.
    if (FRunMode != rmNormal)
        return;
    ReleaseDataFileLock(InstallationDir());
    SaveScanList();
    SavePersonalScanners();
}

void TZeiterfassung_Mainform::closeEvent(QCloseEvent* event)
{
    // FormClose runs on every close of the window, and the close is then accepted.
    FormClose();
    event->accept();
}
