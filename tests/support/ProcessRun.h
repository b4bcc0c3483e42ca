#pragma once

// Running one of Quarnel's programs from a test, as a user would start it;
// header-only (QtCore's QProcess), so the core test support does not need it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

struct TProcessRun
{
    int Code = -1; // -1: crashed, or did not end within a minute
    std::string Out, Err;
};

// The variables by which the programs find an installation or the scanners:
// a test's run must not take them over from whoever runs the tests.
inline const char* const QuarnelVariables[] = {"QUARNEL_DIR", "QUARNEL_CSP2_LIBRARY",
                                               "QUARNEL_SCANNER_SIM", "QUARNEL_SCANNER_REGISTRY",
                                               "QUARNEL_SCANNER_TRACE"};

// Runs program with args in the test's environment without QuarnelVariables
// and unset, plus env; in workDir when one is given.
inline TProcessRun RunProcess(const QString& program, const QStringList& args,
                              const std::map<QString, QString>& env = {},
                              const QStringList& unset = {},
                              const std::filesystem::path& workDir = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : QuarnelVariables)
        environment.remove(QString::fromLatin1(name));
    for (const QString& name : unset)
        environment.remove(name);
    for (const auto& [name, value] : env)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    if (!workDir.empty())
        process.setWorkingDirectory(QString::fromStdString(workDir.string()));
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    TProcessRun r;
    r.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.Out = process.readAllStandardOutput().toStdString();
    r.Err = process.readAllStandardError().toStdString();
    return r;
}
