/*
 * Carries out the main window's toolbar commands on its session: the export, the reports window,
 * the reorganisation and the about box. Messages, questions and progress go through IUserDialogs,
 * file choices through IFileDialogs, and busy state through TCommandScope on IBusyGuard. When
 * exportPreview is set, it takes the place of the preview window. Each command checks and asks
 * first, and only then opens the command scope for the work itself.
 */
#include "gui/main/MainCommands.h"

#include "booking/Settings.h"
#include "gui/common/CommandScope.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/UserConfiguration.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/main/CommandResults.h"
#include "gui/main/StatusBar.h"
#include "gui/main/Zeiterfassung_mainU.h"
#include "gui/pages/BookingPage.h"
#include "gui/pages/ScanPage.h"
#include "gui/reports/ReportsForm.h"
#include "gui/views/RecordView.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <memory>
#include <vector>

// All four references are kept, not copied, so they must outlive this object.
TMainCommands::TMainCommands(TZeiterfassung_Mainform& window, IBusyGuard& busy, IUserDialogs& ui,
                             IFileDialogs& files,
                             std::function<bool(TzeSession&, QWidget*)> exportPreview)
    : FWindow(window), FBusy(busy), FUi(ui), FFiles(files), FExportPreview(std::move(exportPreview))
{}

void TMainCommands::btnExportClick()
{
    // Neither a preview nor a file dialog for nothing: the file the last
    // export wrote stays. Why a booking is held back its row's tooltip says.
    TDialogCommand dialogs(FUi, "Export");
    if (!FWindow.SettingsAcceptable())
        return;
    // With nothing exportable the user gets an information message, and neither the preview nor
    // the file dialog opens.
    if (FWindow.Session().ExportableBookings() == 0) {
        ShowInformation(FUi, TzeSession::NothingToExportText);
        return;
    }
    const bool go = FExportPreview ? FExportPreview(FWindow.Session(), &FWindow)
                                   : ShowExportPreview(FWindow.Session(), FFiles, &FWindow);
    if (!go)
        return;
    const std::filesystem::path file =
        FFiles.SaveExportFile(&FWindow, SuggestedExportFile(FWindow.Session()));
    // An empty path means the file dialog was cancelled.
    if (file.empty())
        return;
    // A file still there has not been fetched by the ERP: replacing it
    // unasked would lose bookings already marked exported.
    bool append = false;
    if (TzeSession::ExportFileStillThere(file)) {
        // Answer 0 appends and 1 replaces. Any other answer, Abbrechen included, ends the command
        // before the settings change.
        const int answer = FUi.AskButtons(
            TMsgType::Confirmation, TZeiterfassung_Mainform::ExportFileStillThereQuestion(file),
            {"Anhängen", "Ersetzen", "Abbrechen"}, 2);
        if (answer != 0 && answer != 1)
            return;
        append = answer == 0;
    }
    // The name is stored before the export runs, so it stays even when the export throws.
    FWindow.Session().Settings().LastExportName = file.string();

    TCommandScope command(FBusy);
    // The guard refills the booking views on every exit after this point, including the exception
    // return and a zero-line export.
    auto refill = qScopeGuard([this] { FWindow.FillBookingViews(); });
    int lines = 0, heldBack = 0;
    std::filesystem::path kept;
    try {
        // done and total are forwarded as they come. heldBack and kept are filled through the
        // pointers.
        lines = FWindow.Session().ExportBookings(
            file,
            [this](long long done, long long total) {
                FUi.Progress("Export der Projektbuchungen", done, total);
            },
            &heldBack, append, &kept);
    } catch (const std::exception& e) {
        // The export is one transaction: the file and the marks are as
        // before, so the run goes on.
        Log(e.what(), ltInfo);
        ShowError(FUi, e.what());
        return;
    }
    // With zero lines there is no status line or message, and the folder is not remembered.
    if (lines == 0)
        return;
    // The next export's dialog starts where this one wrote.
    SetLastExportFolder(ToQ(file.parent_path().string()));
    FWindow.Status()->ShowResult(ExportResult(file, lines, heldBack));
    std::string said = ExportResultMessage(file, lines, heldBack);
    // Only a replacing export names where the previous file went. On append it is not mentioned.
    if (!append && !kept.empty())
        said += "\r\nDie bisherige Exportdatei liegt jetzt in " + kept.string() + ".";
    ShowInformation(FUi, said);
}

void TMainCommands::btnReportsClick()
{
    if (!FWindow.SettingsAcceptable())
        return;
    // QPointer is null again once the form is deleted, and then a new one is built. An existing
    // form reloads the employees before its report is refreshed.
    if (FReportsForm) {
        FReportsForm->FillEmployees();
        FReportsForm->Refresh();
    } else {
        FReportsForm = new TReportsForm(FWindow.Session(), FUi, FFiles, &FWindow, &FBusy);
    }
    FReportsForm->show();
    FReportsForm->raise();
    FReportsForm->activateWindow();
}

void TMainCommands::btnReorganizeClick()
{
    TDialogCommand dialogs(FUi, "Daten reorganisieren");
    // Only Yes goes on. No, which is also the default, and Cancel both count as cancelled.
    if (FUi.Ask(TMsgType::Warning, TZeiterfassung_Mainform::ReorganizeWarning,
                TMsgButtons::YesNoCancel, TMsgResult::No) != TMsgResult::Yes) {
        FWindow.Status()->ShowResult(QStringLiteral("Daten reorganisieren abgebrochen"));
        return;
    }
    TCommandScope command(FBusy);
    std::vector<std::unique_ptr<TNoRepaint>> frozen;
    for (TRecordView* view : {FWindow.ScanPage()->View(), FWindow.BookingPage()->View(),
                              FWindow.ArchivePage()->View()}) {
        // Each view first finishes its current paint and ends any edit. Then its repaint stays
        // frozen until frozen is destroyed at return, after the status line is shown.
        while (view->IsPainting())
            QCoreApplication::processEvents();
        view->EndEdit();
        frozen.push_back(std::make_unique<TNoRepaint>(view));
    }
    // Counted before the rebuild, because afterwards the current list holds only the new bookings.
    const int replaced = CountLists(FWindow.Session()).Current;
    ReorganizeBookings(FWindow.Session());
    FWindow.ScanPage()->Fill();
    FWindow.FillBookingViews();
    FWindow.Status()->ShowResult(ReorganizeResult(replaced, CountLists(FWindow.Session()).Current,
                                                  FWindow.Session().Scans().Count()));
}

void TMainCommands::btnInfoClick()
{
    // Shown modal. The box is destroyed when the method returns.
    TAboutBox box(&FWindow);
    box.exec();
}
