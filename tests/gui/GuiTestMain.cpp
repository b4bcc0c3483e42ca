// main() of the GUI test programs: a QApplication on the offscreen platform
// (also when gtest_discover_tests runs the program at build time without
// the test environment), Qt's German texts as the program loads them, and a
// log file of this run, and a user configuration of its own.

#include "booking/DomainData.h"
#include "gui/main/ProgramEntry.h"
#include "persist/Log.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallGermanTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    RegisterDomainClasses();
    std::filesystem::path log = std::filesystem::temp_directory_path() /
                                ("quarnel-gui-tests-" + std::to_string(::getpid()) + ".log");
    SetLogFilePath(log);
    CreateLogFile();
    // The user's own settings stay untouched: this run keeps its own.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("quarnel-gui-tests-" + std::to_string(::getpid()) + "-config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.string()));
    int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove(log, ec);
    std::filesystem::remove_all(config, ec);
    return result;
}
