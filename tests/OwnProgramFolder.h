#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/// Folders of a test's own for built programs: the program looks up files
/// beside itself (installation.ini, languages/), so a test that writes such a
/// file runs as a copy of itself in a temporary folder, where no other test
/// program (ctest runs them side by side) finds what it wrote. And a program
/// that another user must start is placed in a folder that user can reach,
/// wherever the build tree lies.
namespace OwnProgramFolder {

/// Set in the copy: the folder it runs from.
constexpr const char *folderVariable = "KL_OWN_PROGRAM_FOLDER";

/// Puts `source` at `target`: a hard link (same file, same permissions), or a
/// copy with the source's permissions where the two are on different file
/// systems.
inline bool place(const QString &source, const QString &target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(source, target) && QFile::setPermissions(target, QFile::permissions(source));
}

/// The folder the copy runs from; empty outside runAsCopy().
inline QString folder()
{
    return qEnvironmentVariable(folderVariable);
}

/// Called first in main(): outside the copy, places this program in a new
/// temporary folder, runs it there with the same arguments (and this
/// environment), removes the folder and gives the copy's exit status. Inside
/// the copy it returns nothing and the test runs.
inline std::optional<int> runAsCopy(char **argv)
{
    if (qEnvironmentVariableIsSet(folderVariable))
        return std::nullopt;
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/kl-own-program-XXXXXX";
    const char *made = ::mkdtemp(pattern.data());
    if (!made) {
        std::fprintf(stderr, "no folder of its own for the test program: %s\n", std::strerror(errno));
        return 1;
    }
    const QString folder = QFile::decodeName(made);
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString copy = folder + QLatin1Char('/') + QFileInfo(self).fileName();
    if (self.isEmpty() || !place(self, copy)) {
        std::fprintf(stderr, "the test program could not be placed in %s\n", made);
        QDir(folder).removeRecursively();
        return 1;
    }
    ::setenv(folderVariable, made, 1);
    const QByteArray program = QFile::encodeName(copy);
    const pid_t child = ::fork();
    if (child == 0) {
        // The copy ends with this process (a ctest time-out ends this one).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execv(program.constData(), argv);
        std::perror("execv");
        ::_exit(127);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QDir(folder).removeRecursively();
    if (child < 0)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace OwnProgramFolder
