/*
 * Checks the order in which nested commands run and how a document keeps its undo history.
 * LoggingCommand writes each run into a list that the tests compare: redo takes a command's own
 * step and then its children, undo goes back the opposite way. The document tests put commands in
 * with execute or push and then step back and forth.
 */
#include "document/Command.h"
#include "document/Document.h"
#include "document/LambdaCommand.h"

#include <QtTest>

#include <memory>

namespace {

/// Records its runs into a shared log as "<name>+" (redo) and "<name>-" (undo).
class LoggingCommand : public Command
{
public:
    // The log is borrowed, so it has to live until the last redo or undo.
    LoggingCommand(QString name, QStringList *log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void redo() override
    {
        *m_log << m_name + QLatin1Char('+');
        // The base class runs the children, so logging first puts the parent's entry before
        // theirs; undo takes the two steps the other way round.
        Command::redo();
    }
    void undo() override
    {
        Command::undo();
        *m_log << m_name + QLatin1Char('-');
    }

private:
    QString m_name;
    QStringList *m_log;
};

} // namespace

class TestCommand : public QObject
{
    Q_OBJECT

private slots:
    void compositeRedoForwardUndoReverse();
    void lambdaRunsOwnStepBeforeChildrenOnRedo();
    void undoRedoAlternatesBetweenTwoStates();
    void newPushDropsRedoTail();
};

void TestCommand::compositeRedoForwardUndoReverse()
{
    QStringList log;
    Command parent;
    parent.append(std::make_shared<LoggingCommand>(QStringLiteral("A"), &log));
    parent.append(std::make_shared<LoggingCommand>(QStringLiteral("B"), &log));
    auto c = std::make_shared<LoggingCommand>(QStringLiteral("C"), &log);
    c->append(std::make_shared<LoggingCommand>(QStringLiteral("C1"), &log));
    parent.append(c);
    // A null child is ignored: neither list below has a trace of it.
    parent.append(nullptr);

    parent.redo();
    QCOMPARE(log, (QStringList{"A+", "B+", "C+", "C1+"}));
    log.clear();
    parent.undo();
    QCOMPARE(log, (QStringList{"C1-", "C-", "B-", "A-"}));
}

void TestCommand::lambdaRunsOwnStepBeforeChildrenOnRedo()
{
    QStringList log;
    auto command = std::make_shared<LambdaCommand>([&log] { log << "own+"; }, [&log] { log << "own-"; }, nullptr,
                                                   QString(), QString());
    command->append(std::make_shared<LoggingCommand>(QStringLiteral("child"), &log));
    command->redo();
    command->undo();
    QCOMPARE(log, (QStringList{"own+", "child+", "child-", "own-"}));
}

void TestCommand::undoRedoAlternatesBetweenTwoStates()
{
    // Commands put recorded values back, so any number of undo/redo rounds
    // lands on exactly the same two states.
    Document document;
    int value = 10;
    const int before = value;
    document.execute(std::make_shared<LambdaCommand>([&value] { value = 25; }, [&value, before] { value = before; },
                                                     nullptr, QString(), QString()));
    QCOMPARE(value, 25);
    for (int i = 0; i < 50; ++i) {
        document.undo();
        QCOMPARE(value, 10);
        // With one command in the history, the second undo finds nothing left and changes nothing;
        // the second redo below does the same at the other end.
        document.undo();
        QCOMPARE(value, 10);
        document.redo();
        QCOMPARE(value, 25);
        document.redo();
        QCOMPARE(value, 25);
    }
    QCOMPARE(document.historySize(), 1);
}

void TestCommand::newPushDropsRedoTail()
{
    Document document;
    QStringList log;
    document.execute(std::make_shared<LoggingCommand>(QStringLiteral("A"), &log));
    document.execute(std::make_shared<LoggingCommand>(QStringLiteral("B"), &log));
    document.undo();
    document.push(std::make_shared<LoggingCommand>(QStringLiteral("C"), &log));
    // A and B were recorded, B was undone and then displaced by C, so A and C are left.
    QCOMPARE(document.historySize(), 2);
    QVERIFY(!document.canRedo());
    // Forgets the earlier runs, so the list below holds the two undos alone.
    log.clear();
    document.undo();
    document.undo();
    QCOMPARE(log, (QStringList{"C-", "A-"}));
}

QTEST_MAIN(TestCommand)
#include "TestCommand.moc"
