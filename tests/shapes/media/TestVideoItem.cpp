// The QML video player shows a playing medium: "qrc:/VideoPlayer.qml" loads
// with its VlcVideoOutput, the picture changes while it plays, and two items
// can show one source.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "tests/HangLimit.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

// Plays one generated clip in two QML player items at once and judges the result by pixels grabbed
// from the window. The setup creates the clip and the VLC instance and registers the output's QML
// type before an item is loaded. The test then connects both outputs to one source, opens the
// medium, waits for frames and compares grabs.
class TestVideoItem : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_moving;

    // Returns null, after printing the QML errors, when the component does not yield an item.
    static QQuickItem *makePlayer(QQuickView &view, QPointF at)
    {
        QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/VideoPlayer.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // A created item has no visual parent yet; without one it would not be drawn in the view.
        item->setParentItem(view.contentItem());
        item->setPosition(at);
        item->setSize(QSizeF(320, 240));
        return item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_moving = m_folder.filePath(QStringLiteral("moving.mp4"));
        QVERIFY(MediaFixtures::makeMovingMp4(m_moving, 320, 240, 4));
        QVERIFY(makeTestVlcInstance());
        VlcQmlVideoOutput::registerQmlType();
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void playingPictureChangesInTwoItems()
    {
        QQuickView view;
        view.resize(660, 260);
        QQuickItem *first = makePlayer(view, QPointF(0, 0));
        QQuickItem *second = makePlayer(view, QPointF(330, 0));
        QVERIFY(first && second);
        auto *firstOutput = first->property("output").value<VlcQmlVideoOutput *>();
        auto *secondOutput = second->property("output").value<VlcQmlVideoOutput *>();
        QVERIFY(firstOutput && secondOutput);
        view.show();
        // Grabs and frame counts need a window that is really being rendered.
        QVERIFY(QTest::qWaitForWindowExposed(&view, HangLimit::kMs));

        VlcMediaPlayer player(vlcInstance);
        VlcMedia media(m_moving, true, vlcInstance);
        VlcQmlSource source;
        // Player, source and both outputs are joined before open(), so the outputs are already in
        // place when the first frames arrive.
        source.setPlayer(&player);
        firstOutput->setSource(&source);
        secondOutput->setSource(&source);
        player.open(&media);
        QTRY_VERIFY_WITH_TIMEOUT(firstOutput->framesShown() > 3 && secondOutput->framesShown() > 3, HangLimit::kMs);

        const QImage before = view.grabWindow();
        QVERIFY(!before.isNull());
        // The next frames change the picture.
        QImage after;
        // The condition is evaluated again on each try, so every try grabs anew and `after` keeps
        // the latest grab.
        QTRY_VERIFY_WITH_TIMEOUT((after = view.grabWindow()) != before, HangLimit::kMs);
        // Both halves show a picture (not the empty background), the same one.
        const QImage left = after.copy(0, 0, 320, 240);
        // The second item starts at x = 330, 10 pixels after the first one ends.
        const QImage right = after.copy(330, 0, 320, 240);
        // One point may be white in the picture itself, so it is enough that either differs from
        // the background.
        QVERIFY(left.pixelColor(160, 120) != QColor(Qt::white) || left.pixelColor(10, 10) != QColor(Qt::white));
        int differing = 0;
        // Every 8th pixel both ways gives 40 x 30 = 1200 samples; fewer than 40 of them may
        // differ.
        for (int y = 0; y < 240; y += 8)
            for (int x = 0; x < 320; x += 8)
                differing += left.pixel(x, y) != right.pixel(x, y);
        QVERIFY2(differing < 40, qPrintable(QString::number(differing)));

        // The error panel covers the picture with the message.
        first->setProperty("errorMessage", QStringLiteral("YouTube downloader is missing."));
        // The point lies near the bottom right corner of the first item, which spans 320 x 240.
        // Grabbing is repeated until the panel has been drawn.
        QTRY_COMPARE_WITH_TIMEOUT(view.grabWindow().pixelColor(300, 230), QColor(Qt::black), HangLimit::kMs);
        player.stop();
    }
};

QTEST_MAIN(TestVideoItem)
#include "TestVideoItem.moc"
