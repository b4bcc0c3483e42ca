#include "gui/main/Zeiterfassung_mainU.h"

#include "gui/dialogs/GuiDialogs.h"
#include "persist/DateTime.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "gui/terminals/Terminals.h"
#include "session/Session.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

namespace {

const char* const BuildDate = "2014/12/12";

} // namespace

std::string BuildDateText()
{
    QDate date = QDate::fromString(QString::fromLatin1(BuildDate), QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        return BuildDate;
    return FromQ(UserLocale().toString(date, UserShortDateFormat()));
}

TZeiterfassung_Mainform::TZeiterfassung_Mainform(const std::vector<std::string>& args)
    : FArgs(args), FDialogs(std::make_unique<TGuiDialogs>(this)),
      FSession(std::make_unique<TzeSession>(InstallationDir(), *FDialogs))
{
    setWindowTitle(QStringLiteral("Quarnel"));
    resize(900, 600);
    setCentralWidget(new QLabel(QStringLiteral("Quarnel")));
    FormCreate();
}

TZeiterfassung_Mainform::~TZeiterfassung_Mainform() = default;

void TZeiterfassung_Mainform::FormCreate()
{
    Log("TZeiterfassung_Mainform.FormCreate", ltInfo);
    TzeSession::TStartOptions options;
    options.Args = FArgs;
    options.ProcessEvents = [] { QCoreApplication::processEvents(); };
    FSession->StartUp(options);
    FRunMode = FSession->RunMode();
    TGuiDialogs& dialogs = *FDialogs;
    switch (FRunMode) {
    case rmReadOnly: {
        ShowInformation(dialogs, FSession->ReadOnlyMessage());
        break;
    }
    case rmInputTerminal:
    case rmManualScan:
        // The terminal window takes over; the main window is never shown and
        // nothing of it is saved.
        RunTerminal(*FSession, *FDialogs);
        FEndsAtOnce = true;
        break;
    case rmNormal:
        break;
    }
    Log("TZeiterfassung_Mainform.Formcreate done", ltInfo);
}

void TZeiterfassung_Mainform::FormClose()
{
    FSession->ShutDown({});
}

void TZeiterfassung_Mainform::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}
