/*
 * Runs one process from start to exit. ProgramMain opens the log streams, registers the domain
 * classes and calls RunProgram. RunProgram creates the application, installs LastChanceErrorWriter
 * as the terminate handler and loads Qt's German texts. It then builds TProgram and enters the
 * event loop only when a main window exists. ReportProgramException logs and shows a stack report,
 * writes recovery copies and exits with code 1, while anything reaching std::terminate is printed
 * to standard output before abort.
 */
#include "gui/main/ProgramEntry.h"

#include "booking/DomainData.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/main/Program.h"
#include "gui/main/QuarnelApplication.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"
#include "persist/Text.h"
#include "session/Session.h"
#include "session/SignalWatcher.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::vector<void*> FramesOf(const std::exception* error)
{
    // Frames an EQuarnelError recorded itself are preferred; otherwise the stack is captured here.
    if (auto own = dynamic_cast<const EQuarnelError*>(error); own && !own->StackFrames().empty())
        return own->StackFrames();
    return CaptureStackFrames(2);
}

} // namespace

bool InstallGermanTranslations(QCoreApplication& app)
{
    // Parented to app, so it lives as long as the application. If Qt's German catalog cannot be
    // loaded from Qt's translations folder, it is deleted, false is returned and the texts stay
    // untranslated.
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
    // A null error gives only the heading and the stack lines.
    if (error)
        text += "Exception class: " + ExceptionClassName(*error) + "\r\n" +
                "Message: " + error->what() + "\r\n";
    std::vector<std::string> lines = SymbolizeStackFrames(FramesOf(error));
    // Lines are joined by CRLF, with none after the last.
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

void ReportProgramException(const std::exception* error)
{
    std::string report = ProgramExceptionReport(error);
    // Logged before the box, so the report exists even if the box is never answered.
    Log(report, ltInfo);
    // What the lists hold now survives the end of the process.
    TzeSession::WriteEmergencyRecoveryCopies();
    // The box wants plain line breaks.
    QString shown = ToQ(report).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::NoIcon, MessageTitle("Programmfehler"), shown, QMessageBox::Ok);
    box.exec();
    std::fflush(stdout);
    // _Exit runs no destructors, atexit handlers or stream flushes, hence the explicit flush
    // above.
    std::_Exit(1);
}

void LastChanceErrorWriter()
{
    std::vector<void*> frames = CaptureStackFrames(1);
    std::string className = "unknown", message;
    bool isException = false;
    // Null when terminate was reached without an active exception; then the class stays "unknown".
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrown only to learn its type and text; a non-std exception leaves isException
            // false.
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
    // The address of the first frame, or 0 when no frames were captured.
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

int RunProgram(int argc, char** argv, const std::filesystem::path& dir, const TProgramHooks& hooks)
{
    Log("Application initialization", ltInfo);
    TQuarnelApplication app(argc, argv);
    std::set_terminate(LastChanceErrorWriter);
    InstallGermanTranslations(app);
    if (hooks.ApplicationCreated)
        hooks.ApplicationCreated(app);
    // Logout, shutdown and Ctrl+C close the window as its close button does.
    TSignalWatcher signalWatcher;
    Log("creating TZeiterfassung_Mainform", ltInfo);
    try {
        TProgramOptions options;
        options.Dir = dir;
        options.Signals = &signalWatcher;
        for (int i = 1; i < argc; ++i)
            options.Args.emplace_back(argv[i]);
        TProgram program(std::move(options));
        TZeiterfassung_Mainform* form = program.Window();
        // No window (a terminal run mode has already run to its end): exit code 0, without an
        // event loop.
        if (!form)
            return 0;
        if (hooks.WindowOpened)
            hooks.WindowOpened(app, *form);
        form->show();
        return app.exec();
    } catch (const std::exception& e) {
        Log("Exception \"" + std::string(e.what()) + "\", Klasse \"" + ExceptionClassName(e) + "\"",
            ltInfo);
        // An error escaping start-up or the event loop is logged and gives exit code 1.
        return 1;
    }
}

int ProgramMain(int argc, char** argv, const std::filesystem::path& dir, const TProgramHooks& hooks)
{
    try {
        NoxStreamsInitialize();
    } catch (const std::exception& e) {
        // No log file (a read-only installation): say why on standard error
        // instead of ending in an uncaught error.
        std::fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    // Runs only once the log streams are open.
    RegisterDomainClasses();
    int exitCode;
    {
        Log("initializing Zeiterfassung_mainU", ltInfo);
        exitCode = RunProgram(argc, argv, dir, hooks);
        Log("finalizing Zeiterfassung_mainU", ltInfo);
    }
    // After the last Log call, since the streams close here.
    NoxStreamsFinalize();
    return exitCode;
}
