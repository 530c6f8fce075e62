#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

/// The folders a test reads, taken at run time from the environment that ctest
/// gives every test (kl_add_test in cmake/KlTesting.cmake): the test's own folder
/// in tests/ (its data and fixtures) and the folder of the built programs
/// (KelpaLumo, Whirlo and the helper programs). No path is compiled into a test,
/// so its object file is the same in every clone of the project. A test started
/// without these variables stops with a message that names the missing one.
namespace TestFolders {

/// The folder in the environment variable `name`.
inline QString fromEnvironment(const char *name)
{
    const QString folder = qEnvironmentVariable(name);
    if (folder.isEmpty())
        qFatal("%s is not set: run the test through ctest, which sets it", name);
    return folder;
}

/// The file at `relative` (such as "data/recolor.svg") in the test's own folder.
inline QString source(const QString &relative)
{
    return fromEnvironment("KL_TEST_SOURCE_DIR") + QLatin1Char('/') + relative;
}

/// The built program `name` (such as "Whirlo").
inline QString program(const QString &name)
{
    return fromEnvironment("KL_BIN_DIR") + QLatin1Char('/') + name;
}

} // namespace TestFolders
