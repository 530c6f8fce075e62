// The lesson window's screen category: screen recording to MP4 and the
// screenshot of the board.

#include "mainwindow/MainWindow.h"

#include "app/GStreamerSetup.h"
#include "canvas/Canvas.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/ScreenRecorder.h"
#include "ui/Notification.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
constexpr int kNoticeMs = 2000;
}

void MainWindow::addScreenCategory()
{
    CommandBarButton *screen =
        m_commandBar->addButton(QStringLiteral("screen"), QStringLiteral(":/icons/svg/screen_draw.svg"));
    m_screenVideoButton = makeButton(QStringLiteral("screen_video"), &MainWindow::screenToVideo);
    m_screenVideoButton->hide();
    screen->setButtonsFactory([this] {
        // The recording button is near: GStreamer is set up meanwhile.
        startGStreamer();
        return QList<CommandBarButton *>{makeButton(QStringLiteral("screen_still"), &MainWindow::screenshot),
                                         m_screenVideoButton,
                                         makeButton(QStringLiteral("screen"), &MainWindow::drawOnDesktop)};
    });
}

void MainWindow::showRecordingNotice(const QString &text, bool isError)
{
    QWidget *parent = m_canvas ? static_cast<QWidget *>(m_canvas.data()) : this;
    (new Notification(text, parent, isError))->showFor(kNoticeMs);
}

void MainWindow::screenToVideo()
{
    if (m_screenRecorder) {
        stopRecording(true);
        return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (windowHandle() && windowHandle()->screen())
        screen = windowHandle()->screen();
    const int monitor = QGuiApplication::screens().indexOf(screen);
    m_screenRecorder = new ScreenRecorder(monitor, this);
    if (m_screenRecorder->start()) {
        connect(m_screenRecorder, &ScreenRecorder::failed, this, &MainWindow::recordingFailed);
        showRecordingNotice(tr("Recording Desktop/%1").arg(m_screenRecorder->fileName()), false);
        if (m_screenVideoButton)
            m_screenVideoButton->setRecording(true);
        if (m_commandBar)
            m_commandBar->update();
        return;
    }
    showRecordingNotice(tr("Could not start recording"), false);
    delete m_screenRecorder;
    m_screenRecorder = nullptr;
}

void MainWindow::stopRecording(bool notify)
{
    if (!m_screenRecorder)
        return;
    m_screenRecorder->stop();
    m_screenRecorder->deleteLater();
    m_screenRecorder = nullptr;
    if (!notify)
        return;
    showRecordingNotice(tr("Stopped recording"), false);
    if (m_screenVideoButton)
        m_screenVideoButton->setRecording(false);
    if (m_commandBar)
        m_commandBar->update();
}

void MainWindow::recordingFailed()
{
    // The recorder has already released its pipeline and deleted the file.
    if (!m_screenRecorder)
        return;
    m_screenRecorder->deleteLater();
    m_screenRecorder = nullptr;
    showRecordingNotice(tr("Stopped recording"), true);
    if (m_screenVideoButton)
        m_screenVideoButton->setRecording(false);
    if (m_commandBar)
        m_commandBar->update();
}

void MainWindow::screenshot()
{
    if (m_canvas)
        m_canvas->insertScreenshot();
}
