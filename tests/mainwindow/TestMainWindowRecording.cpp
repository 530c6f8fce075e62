// The lesson window's recording toggle: its notices, the red look of the
// "screen_video" button, and the stops when the lesson closes or the window
// goes. Test sources replace the screen and the audio input.

#include <gst/gst.h>

#include "app/GStreamerSetup.h"
#include "app/Settings.h"
#include "mainwindow/CommandBarButton.h"
#include "LessonWindowFixture.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ScreenRecorder.h"
#include "tests/mainwindow/EncodedFrames.h"
#include "ui/Notification.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Walks each widget in the process, parented or not, so a notice left by an earlier step still
// turns up here. Tests therefore drop the old ones before they compare.
QStringList notices()
{
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *notice = qobject_cast<Notification *>(widget))
            texts << notice->text();
    }
    return texts;
}

// Deletes outright instead of with deleteLater(), so the next notices() call no longer finds them.
void dropNotices()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *notice = qobject_cast<Notification *>(widget))
            delete notice;
    }
}

} // namespace

class TestMainWindowRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void secondPressStops();
    void failedStartSaysSo();
    void errorWhileRecordingClearsTheButton();
    void closingTheLessonStopsWithNotice();
    void destroyingTheWindowStopsSilently();

private:
    QStringList recordings() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("kelpa-*.mp4")}, QDir::Files);
    }
    // Polls for up to 15 s, because the file may still be in the making when the stop call
    // returns. A failed check leaves this helper, not the test that called it.
    void waitForFiles(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(recordings().size(), count, 15000);
    }
    // Records until frames come through: a recording without any leaves no file.
    static bool waitForFrames(ScreenRecorder *recorder)
    {
        // An empty counter gives false at once; otherwise the event loop runs until three encoded
        // frames are counted or 30 s have passed.
        const EncodedFrames frames = countEncodedFrames(recorder->pipeline());
        return frames && QTest::qWaitFor([&frames] { return *frames >= 3; }, 30000);
    }
    QTemporaryDir m_folder;
};

void TestMainWindowRecording::initTestCase()
{
    // The test source is built with gst_element_factory_make, which needs GStreamer initialised
    // first.
    QVERIFY(initGStreamer());
    setDefaultRecordingSize(QSize(320, 240));
}

void TestMainWindowRecording::init()
{
    // The environment is static, so it has to be set before a window starts its recorder. The
    // failed-start test replaces this one with its own.
    ScreenRecorder::Environment environment;
    environment.videoSource = [](const QRect &) {
        // The element name matters: errorWhileRecordingClearsTheButton looks it up in the
        // pipeline. A live videotestsrc delivers frames at clock pace, as a screen would.
        GstElement *source = gst_element_factory_make("videotestsrc", "source");
        g_object_set(source, "is-live", TRUE, nullptr);
        return source;
    };
    environment.hasAudioInput = [] { return false; };
    environment.folder = m_folder.path();
    ScreenRecorder::setEnvironment(environment);
}

void TestMainWindowRecording::cleanup()
{
    // A default environment goes back in and the folder is emptied, so the next test counts its
    // files from zero.
    ScreenRecorder::setEnvironment({});
    dropNotices();
    for (const QString &name : recordings())
        QFile::remove(m_folder.filePath(name));
}

void TestMainWindowRecording::secondPressStops()
{
    MainWindow window;
    CommandBarButton *button = window.screenVideoButton();
    QVERIFY(button);
    // The window is never shown, so no child is visible; isHidden() is true only for a button that
    // was hidden explicitly.
    QVERIFY(button->isHidden());

    window.screenToVideo();
    QVERIFY(window.screenRecorder());
    // Read while the recorder exists, since screenRecorder() is null after the stop and the name
    // is compared with the file at the end.
    const QString name = window.screenRecorder()->fileName();
    QCOMPARE(notices(), QStringList{QStringLiteral("Recording Desktop/%1").arg(name)});
    QVERIFY(button->isRecording());

    QVERIFY(waitForFrames(window.screenRecorder()));
    dropNotices();
    window.screenToVideo();
    QVERIFY(!window.screenRecorder());
    QCOMPARE(notices(), QStringList{QStringLiteral("Stopped recording")});
    QVERIFY(!button->isRecording());
    waitForFiles(1);
    QCOMPARE(recordings(), QStringList{name});
}

void TestMainWindowRecording::failedStartSaysSo()
{
    ScreenRecorder::Environment environment;
    // A source callback that returns null leaves nothing to build a pipeline from, which forces
    // the start to fail.
    environment.videoSource = [](const QRect &) { return static_cast<GstElement *>(nullptr); };
    environment.folder = m_folder.path();
    ScreenRecorder::setEnvironment(environment);
    MainWindow window;
    // Registered before the call that logs it; the test also fails if this message never comes.
    QTest::ignoreMessage(QtInfoMsg, "Failed to create GStreamer pipeline");
    window.screenToVideo();
    QVERIFY(!window.screenRecorder());
    QCOMPARE(notices(), QStringList{QStringLiteral("Could not start recording")});
    QVERIFY(!window.screenVideoButton()->isRecording());
    QVERIFY(recordings().isEmpty());
}

void TestMainWindowRecording::errorWhileRecordingClearsTheButton()
{
    MainWindow window;
    window.screenToVideo();
    ScreenRecorder *recorder = window.screenRecorder();
    QVERIFY(recorder);
    QVERIFY(waitForFrames(recorder));
    dropNotices();
    // gst_bin_get_by_name hands over a reference, which the gst_object_unref below gives back.
    GstElement *source = gst_bin_get_by_name(GST_BIN(recorder->pipeline()), "source");
    GError *error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "screen gone");
    // Fakes a failing element by posting to the bus. The message copies the error, so the test
    // still frees its own. The recorder is expected to react while QTRY_VERIFY runs the event
    // loop, so the log expectation can follow the post.
    gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, nullptr));
    g_error_free(error);
    gst_object_unref(source);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Screen recording failed: screen gone"));
    QTRY_VERIFY(!window.screenRecorder());
    QVERIFY(!window.screenVideoButton()->isRecording());
    QCOMPARE(notices(), QStringList{QStringLiteral("Stopped recording")});
    // Unlike an ordinary stop, a failed recording leaves no file, even though frames had been
    // encoded.
    QVERIFY(recordings().isEmpty());
}

void TestMainWindowRecording::closingTheLessonStopsWithNotice()
{
    Answers answers;
    // Closing the lesson may delete the window, so it is held by a QPointer that turns null, and
    // the checks below accept both outcomes.
    QPointer<MainWindow> window = new MainWindow;
    window->screenToVideo();
    QVERIFY(window->screenRecorder());
    QVERIFY(waitForFrames(window->screenRecorder()));
    dropNotices();
    QCOMPARE(window->closeLesson(false, false), 1);
    QVERIFY(!window || !window->screenRecorder());
    QVERIFY(notices().contains(QStringLiteral("Stopped recording")));
    if (window)
        delete window.data();
    waitForFiles(1);
}

void TestMainWindowRecording::destroyingTheWindowStopsSilently()
{
    auto *window = new MainWindow;
    window->screenToVideo();
    QVERIFY(window->screenRecorder());
    QVERIFY(waitForFrames(window->screenRecorder()));
    dropNotices();
    // Deletes the window with no closeLesson() before it, so the destructor alone has to end the
    // recording.
    delete window;
    QVERIFY(notices().isEmpty());
    // The recording is still finished, not lost.
    waitForFiles(1);
}

// The class with Q_OBJECT lives in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestMainWindowRecording)
#include "TestMainWindowRecording.moc"
