#include "gui/main/ProgramEntry.h"

#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/main/QuarnelApplication.h"
#include "gui/main/Zeiterfassung_mainU.h"
#include "gui/views/RecordView.h"
#include "models/RecordTableModel.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::vector<void*> FramesOf(const std::exception* error)
{
    if (auto own = dynamic_cast<const EQuarnelError*>(error); own && !own->StackFrames().empty())
        return own->StackFrames();
    return CaptureStackFrames(2);
}

// Test hooks, read once at start. QUARNEL_AUTOCLOSE_MS closes, after the
// given time, an open modal dialog or else the main window (unattended runs
// of the real executable); QUARNEL_TEST_FAULT=event-throw raises an error in
// an event handler. Neither is set in normal use.
// Installed before the main window is created, so that dialogs shown during
// its creation are closed too.
void InstallTestHooks(QApplication& app)
{
    if (QByteArray ms = qgetenv("QUARNEL_AUTOCLOSE_MS"); !ms.isEmpty()) {
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, &app, [] {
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

QString EnvText(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// QUARNEL_SCREENSHOT_EDIT="ROW:COLUMN=TEXT": TEXT typed into that cell of
// BuchTree (row of the view, column of the model) as a user would, the row
// selected. A malformed value or a refused text is logged.
void EditForScreenshot(TZeiterfassung_Mainform& form, const QString& edit)
{
    const qsizetype colon = edit.indexOf(QLatin1Char(':'));
    const qsizetype equals = edit.indexOf(QLatin1Char('='));
    bool rowOk = false, columnOk = false;
    const int row = colon > 0 ? edit.left(colon).toInt(&rowOk) : -1;
    const int column =
        equals > colon ? edit.mid(colon + 1, equals - colon - 1).toInt(&columnOk) : -1;
    TRecordTableModel* model = form.BuchTree->RecordModel();
    const QModelIndex index = model->index(row, column);
    if (!rowOk || !columnOk || !index.isValid()) {
        Log("QUARNEL_SCREENSHOT_EDIT ungültig: " + FromQ(edit), ltInfo);
        return;
    }
    const std::string refused = model->SetCellText(index, FromQ(edit.mid(equals + 1)));
    if (!refused.empty())
        Log("QUARNEL_SCREENSHOT_EDIT abgelehnt: " + refused, ltInfo);
    form.BuchTree->selectRow(row);
    form.BuchTree->scrollTo(index);
}

// The README's screenshots, made by scripts/screenshots.sh; nothing
// happens unless QUARNEL_SCREENSHOT or QUARNEL_SCREENSHOT_PREVIEW is set.
// Once the ERP documents are in (or no load runs): the page whose caption
// QUARNEL_SCREENSHOT_PAGE names is shown ("Projektbuchungen" when unset),
// QUARNEL_SCREENSHOT_EDIT is applied, a picture of the window is saved as
// PNG to QUARNEL_SCREENSHOT; then QUARNEL_SCREENSHOT_PREVIEW opens the
// export preview and saves its picture there. Then the window closes as
// the user would close it (lists saved).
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
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &form, [=, &form] {
        if (form.Session().DocumentsLoading())
            return;
        poll->stop();
        // Chosen after the start-up, so that a settings page shows the
        // settings loaded.
        bool found = false;
        for (int i = 0; i < form.PageControl1->count() && !found; ++i)
            if (form.PageControl1->tabText(i) == page) {
                form.PageControl1->setCurrentIndex(i);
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
            if (previewFile.isEmpty()) {
                form.close();
                return;
            }
            auto* preview = new TExportPreviewForm(form.Session(), &form);
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
            QTimer::singleShot(500, preview, [=, &form] {
                save(*preview, previewFile);
                preview->close();
                form.close();
            });
        });
    });
    poll->start(100);
}

} // namespace

bool InstallGermanTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::string ProgramExceptionReport(const std::exception* error)
{
    std::string text = "Program exception! \r\nStacktrace:\r\n\r\n";
    if (error)
        text += "Exception class: " + ExceptionClassName(*error) + "\r\n" +
                "Message: " + error->what() + "\r\n";
    std::vector<std::string> lines = SymbolizeStackFrames(FramesOf(error));
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

void ReportProgramException(const std::exception* error)
{
    std::string report = ProgramExceptionReport(error);
    Log(report, ltInfo);
    // What the lists hold now survives the end of the process.
    TzeSession::WriteEmergencyRecoveryCopies();
    QString shown = ToQ(report).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quarnel"), shown, QMessageBox::Ok);
    box.exec();
    std::fflush(stdout);
    std::_Exit(1);
}

void LastChanceErrorWriter()
{
    std::vector<void*> frames = CaptureStackFrames(1);
    std::string className = "unknown", message;
    bool isException = false;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            isException = true;
            className = ExceptionClassName(e);
            message = e.what();
            if (auto own = dynamic_cast<const EQuarnelError*>(&e);
                own && !own->StackFrames().empty())
                frames = own->StackFrames();
        } catch (...) {
        }
    }
    std::vector<std::string> lines = SymbolizeStackFrames(frames);
    std::printf("An unhandled exception occurred at $%016llX :\n",
                frames.empty()
                    ? 0ULL
                    : static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames.front())));
    if (isException)
        std::printf("%s : %s\n", className.c_str(), message.c_str());
    else
        std::printf("Exception object %s is not of class Exception.\n", className.c_str());
    for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
    std::printf("\n");
    std::fflush(stdout);
    std::abort();
}

int RunProgram(int argc, char** argv, const std::filesystem::path& dir)
{
    Log("Application initialization", ltInfo);
    TQuarnelApplication app(argc, argv);
    std::set_terminate(LastChanceErrorWriter);
    InstallGermanTranslations(app);
    InstallTestHooks(app);
    Log("creating TZeiterfassung_Mainform", ltInfo);
    try {
        TZeiterfassung_Mainform::TOptions options;
        options.Dir = dir;
        for (int i = 1; i < argc; ++i)
            options.Args.emplace_back(argv[i]);
        TZeiterfassung_Mainform form(std::move(options));
        if (form.EndsAtOnce())
            return 0;
        InstallScreenshotHook(app, form);
        form.show();
        return app.exec();
    } catch (const std::exception& e) {
        Log("Exception \"" + std::string(e.what()) + "\", Klasse \"" + ExceptionClassName(e) + "\"",
            ltInfo);
        return 1;
    }
}
