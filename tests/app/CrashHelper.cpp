// Test helper: arms the crash handler for a folder, then dies the way its
// second argument says: "segv" (write through a bad pointer), "overflow"
// (endless recursion), "abort", or "fatal" (qFatal with the log writer
// running into the same folder).
#include "app/CrashHandler.h"
#include "app/Logger.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

volatile bool keepRecursing = true;

int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (!keepRecursing)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (!installCrashHandler(QString::fromLocal8Bit(argv[1])))
        return 4;
    if (std::strcmp(argv[2], "segv") == 0)
        *reinterpret_cast<volatile int *>(uintptr_t(64)) = 1;
    else if (std::strcmp(argv[2], "overflow") == 0)
        return recurse(0);
    else if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    else if (std::strcmp(argv[2], "fatal") == 0) {
        startLogger(QString::fromLocal8Bit(argv[1]));
        qFatal("cannot go on");
    }
    return 0;
}
