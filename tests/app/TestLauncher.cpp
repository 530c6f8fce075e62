#include "app/CurrentWindow.h"
#include "app/Launcher.h"
#include "app/RunHooks.h"
#include "document/Document.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/StartScreen.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    // The launcher opens the real windows, as in the run.
    void initTestCase() { RunHooks::installAll(); }

    void cleanup()
    {
        // Windows close themselves with deleteLater.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!currentWindow);
    }

    void lessonPath_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");

        m_dir.reset(new QTemporaryDir);
        const QString root = m_dir->path();
        QDir(root).mkpath(QStringLiteral("sub/folder"));
        QFile lesson(root + QStringLiteral("/sub/lesson.klp"));
        lesson.open(QIODevice::WriteOnly);
        lesson.write("x");
        lesson.close();
        const QString lessonPath = root + QStringLiteral("/sub/lesson.klp");
        QString backslashed = lessonPath;
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));

        QTest::newRow("no argument") << QStringList{"KelpaLumo"} << QString();
        QTest::newRow("empty argument") << QStringList{"KelpaLumo", ""} << QString();
        QTest::newRow("missing file") << QStringList{"KelpaLumo", root + "/none.klp"} << QString();
        QTest::newRow("existing file") << QStringList{"KelpaLumo", lessonPath} << lessonPath;
        QTest::newRow("folder counts as existing") << QStringList{"KelpaLumo", root + "/sub/folder"}
                                                   << root + "/sub/folder";
        QTest::newRow("backslashes become slashes") << QStringList{"KelpaLumo", backslashed} << lessonPath;
        QTest::newRow("only the first of two arguments")
            << QStringList{"KelpaLumo", lessonPath, root + "/sub/folder"} << lessonPath;
        QTest::newRow("missing first of two arguments")
            << QStringList{"KelpaLumo", root + "/none.klp", lessonPath} << QString();
    }

    void lessonPath()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(Launcher::lessonPath(arguments), expected);
    }

    void startsOnStartScreenWithoutFile()
    {
        Launcher launcher;
        QSignalSpy done(&launcher, &Launcher::done);
        QByteArray program("KelpaLumo");
        char *argv[] = {program.data()};
        launcher.start(1, argv);

        QCOMPARE(done.count(), 1);
        QVERIFY(qobject_cast<StartScreen *>(currentWindow));
        QVERIFY(currentWindow->isVisible());
        QCOMPARE(currentScreen(), currentWindow->windowHandle()->screen());
    }

    void unreadableLessonFallsBackToStartScreen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.klp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a lesson");
        file.close();
        QStringList messages;
        LessonWindowServices::instance().showMessage = [&](const QString &title, const QString &, QWidget *) {
            messages.append(title);
        };

        Launcher launcher;
        QSignalSpy done(&launcher, &Launcher::done);
        QByteArray program("KelpaLumo");
        QByteArray argument = QFile::encodeName(path);
        char *argv[] = {program.data(), argument.data()};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot open the lesson")));
        launcher.start(2, argv);
        LessonWindowServices::instance().reset();

        // The lesson window showed first (and ended the splash), told what
        // went wrong, then made way.
        QVERIFY(done.count() >= 1);
        QCOMPARE(messages, QStringList{QStringLiteral("File Corrupt")});
        QVERIFY(qobject_cast<StartScreen *>(currentWindow));
        QVERIFY(currentWindow->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int lessonWindows = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            lessonWindows += qobject_cast<MainWindow *>(window) ? 1 : 0;
        QCOMPARE(lessonWindows, 0);
    }

    void lessonOnTheCommandLineOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("good.klp"));
        {
            Document lesson;
            lesson.appendNewPage();
            QVERIFY(lesson.save(path, QPixmap()));
        }
        Launcher launcher;
        QByteArray program("KelpaLumo");
        QByteArray argument = QFile::encodeName(path);
        char *argv[] = {program.data(), argument.data()};
        launcher.start(2, argv);

        auto *window = qobject_cast<MainWindow *>(currentWindow);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->filePath(), path);
        QCOMPARE(window->document()->pageCount(), 2);
        QVERIFY(!window->canvas()->isModified());
    }

    void windowsForgetThemselves()
    {
        QPointer<MainWindow> window = new MainWindow;
        window->showWindow(false);
        QCOMPARE(currentWindow, window.data());
        QCOMPARE(MainWindow::current, window.data());
        delete window;
        QVERIFY(!currentWindow);
        QVERIFY(!MainWindow::current);
        QCOMPARE(currentScreen(), QGuiApplication::primaryScreen());
    }

    void fadeInEndsWithTransitionDone()
    {
        auto *screen = new StartScreen;
        QSignalSpy shown(screen, &StartScreen::hasShown);
        QSignalSpy transition(screen, &StartScreen::transitionDone);
        screen->showWindow(true);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(transition.count(), 0);
        QVERIFY(transition.wait(3000));
        QCOMPARE(screen->windowOpacity(), 1.0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestLauncher)
#include "TestLauncher.moc"
