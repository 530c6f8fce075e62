// The undo model of tests/canvas/UndoModel.h over many more seeds than the
// suite runs: random sequences of the canvas's operations, each checked
// against the saved lesson after every undo and redo and after a save and
// reopen. Prints the sequences run, those that broke a rule (with their
// seeds), and the time per sequence.
//   bench_undo_model [sequences, default 2000] [operations per sequence,
//                    default 20] [first seed, default 100000] [boards: 1 puts
//                    task boards and their cards among the operations]
// Exit status 1 when a sequence broke a rule. Runs offscreen by default, with
// Qt Quick's software renderer as the tests have it (offscreen has no OpenGL).

#include "tests/canvas/UndoModel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    const int sequences = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const int operations = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 20;
    const quint32 first = argc > 3 ? QString::fromLocal8Bit(argv[3]).toUInt() : 100000u;
    const bool boards = argc > 4 && QString::fromLocal8Bit(argv[4]).toInt() != 0;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    int broken = 0;
    for (int i = 0; i < sequences; ++i) {
        const QString failure = UndoModel::check(first + quint32(i), operations, folder.path(), boards);
        if (!failure.isEmpty()) {
            ++broken;
            if (broken <= 10)
                std::printf("%s\n", qPrintable(failure));
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("undo model: %d sequences of %d operations from seed %u%s: %d broke a rule\n", sequences, operations,
                first, boards ? " with boards" : "", broken);
    std::printf("%-62s %9.2f s\n", "whole run", seconds);
    std::printf("%-62s %9.2f ms\n", "per sequence", 1000 * seconds / sequences);
    return broken ? 1 : 0;
}
