#include "tests/canvas/PointerFixture.h"

#include "sports/AnimationTimeline.h"
#include "sports/AnimationTool.h"
#include "sports/SportBall.h"
#include "sports/SportPlayer.h"
#include "sports/SportsField.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

AnimationFrames framesAt(const QList<double> &times)
{
    AnimationFrames frames;
    for (double t : times) {
        AnimationFrame frame;
        frame.time = t;
        frames.insert(t, frame);
    }
    return frames;
}

} // namespace

class TestAnimationTool : public QObject
{
    Q_OBJECT

private slots:
    void stepsAroundTheTime()
    {
        const AnimationFrames frames = framesAt({0});
        AnimationTool tool(&frames, nullptr);
        QSignalSpy started(&tool, &AnimationTool::animationStarted);
        QSignalSpy stopped(&tool, &AnimationTool::animationStopped);
        QSignalSpy changed(&tool, &AnimationTool::currentTimeChanged);
        tool.movePrev(); // at 0: nothing
        QCOMPARE(started.count() + stopped.count() + changed.count(), 0);
        tool.setCurrentTime(2.5);
        tool.moveNext();
        QCOMPARE(tool.currentTime(), 3.5);
        tool.setCurrentTime(0.5);
        tool.movePrev();
        QCOMPARE(tool.currentTime(), 0.0);
        QCOMPARE(started.count(), 2);
        QCOMPARE(stopped.count(), 2);
        changed.clear();
        tool.setCurrentTime(0); // the same time tells nothing
        QCOMPARE(changed.count(), 0);
    }

    void dragPullsTheTape()
    {
        const AnimationFrames frames = framesAt({0});
        AnimationTool tool(&frames, nullptr);
        AnimationTimeline *line = tool.timeline();
        QSignalSpy started(&tool, &AnimationTool::animationStarted);
        QSignalSpy stopped(&tool, &AnimationTool::animationStopped);
        for (const auto &drag : {qMakePair(48, 1.0), qMakePair(200, 0.0)}) {
            tool.setCurrentTime(3);
            QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            QMouseEvent move(QEvent::MouseMove, QPointF(10 + drag.first, 10), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(line, &move);
            QTest::mouseRelease(line, Qt::LeftButton, Qt::NoModifier, QPoint(10 + drag.first, 10));
            QCOMPARE(tool.currentTime(), drag.second);
        }
        QCOMPARE(started.count(), 2);
        QCOMPARE(stopped.count(), 2);
    }

    void timelinePaintsTicksAndKeyFrames()
    {
        const AnimationFrames frames = framesAt({0});
        AnimationTimeline line;
        line.setFrames(&frames);
        line.resize(240, 60);
        QImage image(240, 60, QImage::Format_ARGB32);
        image.fill(Qt::black);
        line.render(&image);
        // Ticks at x = 24 k for k = -5 .. 4; the key frame at 0 is yellow
        // under the cursor's blue, which covers x 119 to 121.
        // An antialiased 1-pixel tick lightens the strip at its x.
        QVERIFY(qGray(image.pixel(24, 20)) > qGray(QColor(QStringLiteral("#383838")).rgb()) + 40);
        QCOMPARE(QColor(image.pixel(12, 20)), QColor(QStringLiteral("#383838")));
        QCOMPARE(QColor(image.pixel(120, 20)), QColor(QStringLiteral("#008ab8")));
    }

    void playFromTheEndStartsOver()
    {
        const AnimationFrames frames = framesAt({0, 4});
        AnimationTool tool(&frames, nullptr);
        tool.setCurrentTime(4);
        QSignalSpy started(&tool, &AnimationTool::animationStarted);
        QSignalSpy stopped(&tool, &AnimationTool::animationStopped);
        QSignalSpy changed(&tool, &AnimationTool::currentTimeChanged);
        tool.playOrPause();
        QVERIFY(tool.isPlaying());
        QCOMPARE(started.count(), 1);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(tool.currentTime(), 0.0);
        tool.playOrPause(); // pause where it is
        QVERIFY(!tool.isPlaying());
        QCOMPARE(stopped.count(), 1);
    }

    void playWithOnlyTheStartFrameEndsAtOnce()
    {
        const AnimationFrames frames = framesAt({0});
        AnimationTool tool(&frames, nullptr);
        QSignalSpy started(&tool, &AnimationTool::animationStarted);
        QSignalSpy stopped(&tool, &AnimationTool::animationStopped);
        tool.playOrPause();
        QTRY_VERIFY(!tool.isPlaying());
        QCOMPARE(started.count(), 1);
        QCOMPARE(stopped.count(), 1);
    }

    void aRunIsOneUndoStep()
    {
        PointerFixture f;
        auto field = std::make_shared<SportsField>(9, &f.canvas);
        field->setCenter(QPointF(400, 600));
        field->setSize(QSizeF(800, 1200));
        f.page->addShape(field);
        field->createPlayers(true);
        const auto player = field->players().at(0);
        const QPointF start = player->boundingRect().center();
        field->setAnimationTime(2);
        player->moveCenterTo(QPointF(100, 100));
        field->recordKeyPosition(player);
        field->showAnimationAt(0);
        QCOMPARE(player->boundingRect().center(), start);

        field->toggleAnimationTool();
        AnimationTool *tool = field->animationTool();
        QVERIFY(tool);
        const int history = f.document.historySize();
        tool->moveNext();
        QCOMPARE(field->animationTime(), 1.0);
        QCOMPARE(player->boundingRect().center(), (start + QPointF(100, 100)) / 2);
        QCOMPARE(f.document.historySize(), history + 1);
        f.document.undo();
        QCOMPARE(player->boundingRect().center(), start);
        QCOMPARE(field->animationTime(), 0.0);
        QCOMPARE(tool->currentTime(), 0.0);
        f.document.redo();
        QCOMPARE(field->animationTime(), 1.0);

        field->toggleAnimationTool();
        QVERIFY(!field->animationTool());
        QCOMPARE(f.document.historySize(), history + 1);
    }
};

QTEST_MAIN(TestAnimationTool)
#include "TestAnimationTool.moc"
