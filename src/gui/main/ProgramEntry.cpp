#include "gui/main/ProgramEntry.h"

#include "gui/main/QuarnelApplication.h"
#include "gui/main/Zeiterfassung_mainU.h"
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

// QUARNEL_SCREENSHOT=file: once the ERP documents are in (or no load
// runs), shows the page "Projektbuchungen", saves a picture of the window
// as PNG to file and closes it (the README's screenshot).
void InstallScreenshotHook(QApplication& app, TZeiterfassung_Mainform& form)
{
    QString file = QString::fromLocal8Bit(qgetenv("QUARNEL_SCREENSHOT"));
    if (file.isEmpty())
        return;
    form.PageControl1->setCurrentWidget(form.TabSheet3);
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, file, &form] {
        if (form.Session().DocumentsLoading())
            return;
        poll->stop();
        // Let the views repaint with the documents' texts first.
        QTimer::singleShot(500, &form, [file, &form] {
            if (!form.grab().save(file, "PNG"))
                Log("Bildschirmfoto nicht gespeichert: " + FromQ(file), ltInfo);
            form.close();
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

int RunProgram(int argc, char** argv)
{
    Log("Application initialization", ltInfo);
    TQuarnelApplication app(argc, argv);
    std::set_terminate(LastChanceErrorWriter);
    InstallGermanTranslations(app);
    InstallTestHooks(app);
    Log("creating TZeiterfassung_Mainform", ltInfo);
    try {
        TZeiterfassung_Mainform::TOptions options;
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
