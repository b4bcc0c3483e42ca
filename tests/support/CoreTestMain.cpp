#include "booking/DomainData.h"
#include "persist/Log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    RegisterDomainClasses();
    // The code under test logs; the log goes to a file of this run. Tests of
    // the document loader and the session need a QCoreApplication to deliver
    // queued hand-overs.
    std::filesystem::path log = std::filesystem::temp_directory_path() /
                                ("quarnel-tests-" + std::to_string(::getpid()) + ".log");
    SetLogFilePath(log);
    CreateLogFile();
    int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove(log, ec);
    return result;
}
