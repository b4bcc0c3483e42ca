#include "booking/DomainData.h"
#include "persist/Log.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The build runs this program to list its tests, without the test
    // environment and without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    RegisterDomainClasses();
    std::filesystem::path log = std::filesystem::temp_directory_path() /
                                ("quarnel-terminal-tests-" + std::to_string(::getpid()) + ".log");
    SetLogFilePath(log);
    CreateLogFile();
    int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove(log, ec);
    return result;
}
