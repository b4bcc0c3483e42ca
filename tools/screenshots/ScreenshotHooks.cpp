/*
 * Builds the hooks that quarnel-screenshots hands to ProgramMain: InstallTestHooks runs once the
 * application object exists, InstallWindowHooks once the main window is open. Each window hook
 * reads its environment variables once and, when they are set, starts a 100 ms timer owned by the
 * application. That timer polls until the session has finished loading documents, stops itself and
 * then drives the window. The screenshot and reports hooks wait another 500 ms so the views can
 * repaint, then save pictures and close the windows, while the test edit hook leaves the window
 * open. EditForScreenshot is shared by the screenshot and test edit hooks.
 */
#include "ScreenshotHooks.h"

#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/main/Zeiterfassung_mainU.h"
#include "gui/pages/BookingPage.h"
#include "gui/reports/ReportsForm.h"
#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// An unset variable gives an empty text, which every caller treats as "hook off".
QString EnvText(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

void InstallTestHooks(QApplication& app)
{
    // The timer repeats, and a value that is not a number gives an interval of 0.
    if (QByteArray ms = qgetenv("QUARNEL_AUTOCLOSE_MS"); !ms.isEmpty()) {
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, &app, [] {
            // Each timeout closes only the topmost modal dialog, so stacked dialogs close one per
            // interval before the windows are closed.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            else
                QApplication::closeAllWindows();
        });
        timer->start(ms.toInt());
    }
    if (qgetenv("QUARNEL_TEST_FAULT") == "event-throw")
        QTimer::singleShot(0, &app, [] {
            throw EQuarnelError("ETestFault", "Fehler in einem Ereignis (Testauslöser)");
        });
}

void EditForScreenshot(TZeiterfassung_Mainform& form, const QString& edit)
{
    // For "3:2=8,5" this gives row 3, column 2 and the text "8,5". A row needs text before the
    // colon, and a column needs an '=' after the colon.
    const qsizetype colon = edit.indexOf(QLatin1Char(':'));
    const qsizetype equals = edit.indexOf(QLatin1Char('='));
    bool rowOk = false, columnOk = false;
    const int row = colon > 0 ? edit.left(colon).toInt(&rowOk) : -1;
    const int column =
        equals > colon ? edit.mid(colon + 1, equals - colon - 1).toInt(&columnOk) : -1;
    TRecordView* view = form.BookingPage()->View();
    TRecordTableModel* model = view->RecordModel();
    // The row and column are model coordinates; an index out of range is invalid and is rejected
    // below.
    const QModelIndex index = model->index(row, column);
    if (!rowOk || !columnOk || !index.isValid()) {
        Log("QUARNEL_SCREENSHOT_EDIT ungültig: " + FromQ(edit), ltInfo);
        return;
    }
    // A non-empty result means the model refused the text; the row is still selected and scrolled
    // to.
    const std::string refused = model->SetCellText(index, FromQ(edit.mid(equals + 1)));
    if (!refused.empty())
        Log("QUARNEL_SCREENSHOT_EDIT abgelehnt: " + refused, ltInfo);
    // The model index is mapped to the view's position (it may be sorted or filtered) before the
    // row is selected.
    const QModelIndex shown = view->ViewIndex(index);
    view->selectRow(shown.row());
    view->scrollTo(shown);
}

void InstallScreenshotHook(QApplication& app, TZeiterfassung_Mainform& form)
{
    const QString file = EnvText("QUARNEL_SCREENSHOT");
    const QString previewFile = EnvText("QUARNEL_SCREENSHOT_PREVIEW");
    if (file.isEmpty() && previewFile.isEmpty())
        return;
    QString page = EnvText("QUARNEL_SCREENSHOT_PAGE");
    if (page.isEmpty())
        page = QStringLiteral("Projektbuchungen");
    const QString edit = EnvText("QUARNEL_SCREENSHOT_EDIT");

    auto save = [](QWidget& widget, const QString& to) {
        if (!widget.grab().save(to, "PNG"))
            Log("Bildschirmfoto nicht gespeichert: " + FromQ(to), ltInfo);
    };
    // The timer is a child of the application, so it is deleted with it; the connection uses the
    // form as context and ends if the form goes away.
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &form, [=, &form] {
        if (form.Session().DocumentsLoading())
            return;
        poll->stop();
        // Chosen after the start-up, so that a settings page shows the
        // settings loaded.
        QTabWidget* pages = form.PageControl1();
        bool found = false;
        // The first tab whose caption equals the name exactly is chosen.
        for (int i = 0; i < pages->count() && !found; ++i)
            if (pages->tabText(i) == page) {
                pages->setCurrentIndex(i);
                found = true;
            }
        if (!found)
            Log("QUARNEL_SCREENSHOT_PAGE: keine Seite " + FromQ(page), ltInfo);
        if (!edit.isEmpty())
            EditForScreenshot(form, edit);
        // Let the views repaint with the documents' texts first.
        QTimer::singleShot(500, &form, [=, &form] {
            if (!file.isEmpty())
                save(form, file);
            // Without a preview picture the window closes right after the main screenshot.
            if (previewFile.isEmpty()) {
                form.close();
                return;
            }
            auto* preview = new TExportPreviewForm(form.Session(), QtFileDialogs(), &form);
            // With WA_DeleteOnClose, preview->close() also deletes the dialog.
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
            // The preview is the timer's context, so the callback is dropped if the dialog is
            // already gone.
            QTimer::singleShot(500, preview, [=, &form] {
                save(*preview, previewFile);
                preview->close();
                form.close();
            });
        });
    });
    poll->start(100);
}

// QUARNEL_TEST_EDIT="ROW:COLUMN=TEXT": once the documents are in, TEXT is
// typed into that cell as for a screenshot and "Testbearbeitung
// ausgeführt" logged; the window stays open (for tests that end the
// program from outside).
void InstallEditHook(QApplication& app, TZeiterfassung_Mainform& form)
{
    const QString edit = EnvText("QUARNEL_TEST_EDIT");
    if (edit.isEmpty())
        return;
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &form, [=, &form] {
        if (form.Session().DocumentsLoading())
            return;
        poll->stop();
        EditForScreenshot(form, edit);
        Log("Testbearbeitung ausgeführt", ltInfo);
    });
    poll->start(100);
}

// QUARNEL_SCREENSHOT_REPORTS=<png>: once the documents are in, the window
// "Auswertungen" opens on the month QUARNEL_SCREENSHOT_MONTH ("yyyy-MM";
// unset: the window's own default), its picture is saved and the program
// closes.
void InstallReportsHook(QApplication& app, TZeiterfassung_Mainform& form)
{
    const QString file = EnvText("QUARNEL_SCREENSHOT_REPORTS");
    if (file.isEmpty())
        return;
    const QString monthText = EnvText("QUARNEL_SCREENSHOT_MONTH");
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &form, [=, &form] {
        if (form.Session().DocumentsLoading())
            return;
        poll->stop();
        // The button is clicked as a user would click it, so the main form's own handler opens the
        // reports window before ReportsForm() is read.
        form.btnReports()->click();
        TReportsForm* reports = form.ReportsForm();
        if (!monthText.isEmpty()) {
            // A text without a day yields the first day of that month; an impossible month gives
            // an invalid date, which is logged and leaves the window's default.
            const QDate month = QDate::fromString(monthText, QStringLiteral("yyyy-MM"));
            if (month.isValid()) {
                reports->RbMonth()->setChecked(true);
                reports->DeMonth()->setDate(month);
            } else {
                Log("QUARNEL_SCREENSHOT_MONTH ungültig: " + FromQ(monthText), ltInfo);
            }
        }
        QTimer::singleShot(500, reports, [=, &form] {
            if (!reports->grab().save(file, "PNG"))
                Log("Bildschirmfoto nicht gespeichert: " + FromQ(file), ltInfo);
            reports->close();
            form.close();
        });
    });
    poll->start(100);
}

// The three hooks are independent: each checks only its own variables and runs its own poll, so
// several can be active in one run.
void InstallWindowHooks(QApplication& app, TZeiterfassung_Mainform& form)
{
    InstallScreenshotHook(app, form);
    InstallReportsHook(app, form);
    InstallEditHook(app, form);
}

} // namespace

// The application-level hook is installed before the window exists, so the autoclose timer also
// covers dialogs shown during start-up.
TProgramHooks ScreenshotHooks()
{
    TProgramHooks hooks;
    hooks.ApplicationCreated = InstallTestHooks;
    hooks.WindowOpened = InstallWindowHooks;
    return hooks;
}
