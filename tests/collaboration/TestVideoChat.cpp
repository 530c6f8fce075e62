// The video chat shape on a canvas: touch reaches the page as mouse input,
// the page's "connect" reaches the canvas, control buttons stay with the
// shape, and a lesson reads the shape back.

#include "collaboration/VideoChat.h"
#include "collaboration/VideoChatPage.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "tests/TestFolders.h"
#include "tests/collaboration/MouseRecorder.h"
#include "ui/IconSet.h"
#include "ui/PointerEvent.h"

#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QtQml>

// Drives a video chat shape on a real canvas and checks what comes out at the far end: mouse
// events recorded over the chat item's web view, canvas signals, painted pixels and saved JSON.
// Tests that need a canvas build a fresh Scene, so the frame, the full-screen state and the
// recorded events do not carry over between tests. Touch goes in either straight to the shape
// through Scene::send or by way of Canvas::deliverEvent. initTestCase has to come first, because
// it sets the addresses the chat items work with.
class TestVideoChat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fingersArriveAsLeftButtonMouse();
    void onlyTheFirstFingerCounts();
    void mouseInputIsNotForwarded();
    void fingersReachThePageThroughTheCanvasOnce();
    void withoutCanvasNothingHappens();
    void connectAsksTheCanvasForContacts();
    void controlButtonsStayWithTheShape();
    void narrowFrameDrawsNoButtons();
    void savedAndReadBack();
};

namespace {

/// A canvas over a QML scene at the same place on the screen, with a page.
struct Scene
{
    // Declared first so that it is destroyed last: the Quick widget and the canvas are its child
    // widgets but also members here, so they must be gone before the QWidget destructor deletes
    // the children it still has.
    QWidget host;
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml")), &host};
    Canvas canvas{&host};
    PagePtr page = std::make_shared<Page>();
    // Takes the canvas's address, so canvas has to stay declared above it.
    std::shared_ptr<VideoChat> chat = std::make_shared<VideoChat>(&canvas);
    // Stays null when the chat item or its "webView" child is missing, so tests that read it
    // verify it first.
    MouseRecorder *recorder = nullptr;
    QTouchDevice *device = QTest::createTouchDevice();

    // The Quick widget and the canvas get the same rectangle at the host's origin, so a point has
    // the same coordinates in all three. The frame is sized first and then placed by its centre:
    // 400 by 300 around (400, 300) covers x 200 to 600 and y 150 to 450.
    Scene()
    {
        host.resize(1000, 800);
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.setGeometry(0, 0, 1000, 800);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.setGeometry(0, 0, 1000, 800);
        canvas.setPage(page);
        host.show();
        chat->setBoundingRect(QRectF(0, 0, 400, 300));
        chat->moveCenterTo(400, 300);
        page->addShape(chat);
        // Asked for only once the shape is on the page of a canvas that has its Quick widget; a
        // shape without a canvas has no item.
        if (QQuickItem *item = chat->quickItem()) {
            if (auto *view = item->findChild<QQuickItem *>(QStringLiteral("webView"))) {
                recorder = new MouseRecorder(view);
                // Matches the view's size, so that points across the whole view also lie within
                // the recorder.
                recorder->setSize(view->size());
            }
        }
    }

    // Every finger gets the one state that fits the event type, and ids count up from 0 in list
    // order. Position and scene position are both the canvas point; the screen position is mapped
    // through the host. An empty list gives an event with no points and no state flags.
    QTouchEvent touch(QEvent::Type type, const QList<QPointF> &fingers)
    {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        // Any type other than begin and update, TouchCancel included, counts as released.
        const Qt::TouchPointState state = type == QEvent::TouchBegin ? Qt::TouchPointPressed
                                          : type == QEvent::TouchUpdate ? Qt::TouchPointMoved
                                                                        : Qt::TouchPointReleased;
        int id = 0;
        for (const QPointF &pos : fingers) {
            QTouchEvent::TouchPoint p(id++);
            p.setState(state);
            p.setPos(pos);
            p.setScenePos(pos);
            p.setScreenPos(host.mapToGlobal(pos.toPoint()));
            states |= state;
            points << p;
        }
        return QTouchEvent(type, device, Qt::NoModifier, states, points);
    }

    // Bypasses the canvas and returns the shape's own answer, true when it took the event. The
    // PointerEvent is built on a pointer to e, so both stay alive until the call returns.
    bool send(QEvent::Type type, const QList<QPointF> &fingers)
    {
        QTouchEvent e = touch(type, fingers);
        PointerEvent pe(&e);
        return chat->pointerEvent(&pe);
    }
};

} // namespace

void TestVideoChat::initTestCase()
{
    initIcons();
    // Both addresses are set on the class rather than on an object, so they hold for the chat
    // items of later tests too.
    VideoChatPage::setItemUrl(QUrl::fromLocalFile(TestFolders::source(QStringLiteral("fixtures/StandInVideoChat.qml"))));
    VideoChatPage::setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/ChatDisplay.html")));
}

void TestVideoChat::fingersArriveAsLeftButtonMouse()
{
    Scene s;
    QVERIFY(s.recorder);
    QCOMPARE(s.chat->quickItem()->property("pageUrl").toUrl(), VideoChatPage::pageUrl());
    // The frame's top-left corner is (200, 150) on the canvas.
    QVERIFY(s.send(QEvent::TouchBegin, {QPointF(250.4, 200.6)}));
    QVERIFY(s.send(QEvent::TouchUpdate, {QPointF(260, 210)}));
    QVERIFY(s.send(QEvent::TouchEnd, {QPointF(270, 220)}));
    const QVector<MouseRecorder::Received> &r = s.recorder->received;
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].type, QEvent::MouseButtonPress);
    QCOMPARE(r[0].buttons, Qt::MouseButtons(Qt::LeftButton));
    // Positions arrive relative to the frame and rounded to whole pixels: (250.4, 200.6) less
    // (200, 150) is (50.4, 50.6), which becomes (50, 51).
    QCOMPARE(r[0].pos, QPointF(50, 51));
    QCOMPARE(r[1].type, QEvent::MouseMove);
    QCOMPARE(r[1].buttons, Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(r[1].pos, QPointF(60, 60));
    QCOMPARE(r[2].type, QEvent::MouseButtonRelease);
    // Qt lists the buttons still held here, so the set is empty on release although button still
    // names the left one.
    QCOMPARE(r[2].buttons, Qt::MouseButtons(Qt::NoButton));
    QCOMPARE(r[2].pos, QPointF(70, 70));
    for (const MouseRecorder::Received &e : r) {
        QCOMPARE(e.button, Qt::LeftButton);
        QCOMPARE(e.modifiers, Qt::KeyboardModifiers(Qt::NoModifier));
    }
}

void TestVideoChat::onlyTheFirstFingerCounts()
{
    Scene s;
    QVERIFY(s.recorder);
    QVERIFY(s.send(QEvent::TouchBegin, {QPointF(300, 250)}));
    QVERIFY(s.send(QEvent::TouchUpdate, {QPointF(300, 250), QPointF(500, 400)}));
    // One move per touch event: the second finger, which would be at (300, 250) in the frame, adds
    // nothing.
    QCOMPARE(s.recorder->received.size(), 2);
    QCOMPARE(s.recorder->received[1].pos, QPointF(100, 100));
    // A touch event without points is not forwarded.
    QVERIFY(!s.send(QEvent::TouchUpdate, {}));
    QCOMPARE(s.recorder->received.size(), 2);
}

// Sends touch in through the canvas, so its routing is covered as well: a touch must not reach the
// page twice, nor drag the shape while the page is using it.
void TestVideoChat::fingersReachThePageThroughTheCanvasOnce()
{
    Scene s;
    QVERIFY(s.recorder);
    s.canvas.deselectAll();
    // Last position of each finger by id, kept between deliveries. A press records its own point
    // first, so a new finger starts without movement; later events carry the previous point as the
    // last position.
    QMap<int, QPointF> lasts;
    auto deliver = [&](QEvent::Type type, const QList<QPair<Qt::TouchPointState, QPointF>> &fingers) {
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        for (int id = 0; id < fingers.size(); ++id) {
            QTouchEvent::TouchPoint p(id);
            p.setState(fingers[id].first);
            if (fingers[id].first == Qt::TouchPointPressed)
                lasts[id] = fingers[id].second;
            p.setStartPos(lasts[id]);
            p.setLastPos(lasts[id]);
            p.setPos(fingers[id].second);
            p.setScenePos(fingers[id].second);
            p.setScreenPos(s.host.mapToGlobal(fingers[id].second.toPoint()));
            lasts[id] = fingers[id].second;
            states |= fingers[id].first;
            points << p;
        }
        QTouchEvent e(type, s.device, Qt::NoModifier, states, points);
        s.canvas.deliverEvent(&e);
    };
    // Two fingers on the page: each event reaches it once, at the first finger.
    deliver(QEvent::TouchBegin, {{Qt::TouchPointPressed, {300, 250}}});
    // The second finger's press belongs to a touch already under way, so it comes as an update and
    // the page sees a move, not a second press.
    deliver(QEvent::TouchUpdate, {{Qt::TouchPointStationary, {300, 250}}, {Qt::TouchPointPressed, {450, 400}}});
    deliver(QEvent::TouchUpdate, {{Qt::TouchPointMoved, {310, 260}}, {Qt::TouchPointMoved, {470, 400}}});
    deliver(QEvent::TouchEnd, {{Qt::TouchPointReleased, {310, 260}}, {Qt::TouchPointReleased, {470, 400}}});
    const QVector<MouseRecorder::Received> &r = s.recorder->received;
    QCOMPARE(r.size(), 4);
    QCOMPARE(r[0].type, QEvent::MouseButtonPress);
    QCOMPARE(r[0].pos, QPointF(100, 100));
    QCOMPARE(r[1].type, QEvent::MouseMove);
    QCOMPARE(r[2].type, QEvent::MouseMove);
    // The first finger's (310, 260) less the frame corner (200, 150).
    QCOMPARE(r[2].pos, QPointF(110, 110));
    QCOMPARE(r[3].type, QEvent::MouseButtonRelease);
    // The shape stays where it was.
    QCOMPARE(s.chat->boundingRect(), QRectF(200, 150, 400, 300));
}

// The shape refuses a left press at (300, 250), a point where onlyTheFirstFingerCounts has a touch
// accepted.
void TestVideoChat::mouseInputIsNotForwarded()
{
    Scene s;
    QVERIFY(s.recorder);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 250), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    PointerEvent pe(&press, MouseHistory(), false);
    QVERIFY(!s.chat->pointerEvent(&pe));
    QVERIFY(s.recorder->received.isEmpty());
}

// The owner is a plain QObject and not a Canvas, so there is no item to send input to. The shape
// must cope with that by refusing the touch and making no mouse event.
void TestVideoChat::withoutCanvasNothingHappens()
{
    QObject owner;
    VideoChat chat(&owner);
    chat.setBoundingRect(QRectF(0, 0, 400, 300));
    QVERIFY(!chat.quickItem());
    QTouchDevice *device = QTest::createTouchDevice();
    QTouchEvent::TouchPoint p(0);
    p.setState(Qt::TouchPointPressed);
    p.setPos(QPointF(10, 10));
    QTouchEvent e(QEvent::TouchBegin, device, Qt::NoModifier, Qt::TouchPointPressed, {p});
    PointerEvent pe(&e);
    QVERIFY(!chat.pointerEvent(&pe));
    QVERIFY(!chat.mouseEventFor(e));
}

void TestVideoChat::connectAsksTheCanvasForContacts()
{
    Scene s;
    QQuickItem *item = s.chat->quickItem();
    QVERIFY(item);
    QSignalSpy contacts(&s.canvas, &Canvas::requestContactList);
    for (const char *word : {"Connect", "disconnect", "peerjs_connected", "connect"})
        QVERIFY(QMetaObject::invokeMethod(item, "notifyQt", Q_ARG(QString, QString::fromLatin1(word))));
    // Four words give one request. The match is on the whole word and its case, so neither
    // "Connect" nor "disconnect" counts as "connect".
    QCOMPARE(contacts.count(), 1);
}

void TestVideoChat::controlButtonsStayWithTheShape()
{
    Scene s;
    // The full-screen button sits above the frame's right part.
    const QPointF button(s.chat->frameRect().right() - 48, s.chat->boundingRect().top() - 19);
    // The frame's top is at 150, which puts the point at y 131, outside the frame. A negative
    // index would mean that no button is there.
    QVERIFY(s.chat->controlButtonAt(button, s.chat->controlButtonCount()) >= 0);
    QVERIFY(!s.chat->handlesTouchAt(button));
    QVERIFY(s.chat->handlesTouchAt(QPointF(400, 300)));
    QVERIFY(!s.chat->isFullScreen());
    QVERIFY(s.chat->tap(button, s.chat));
    QVERIFY(s.chat->isFullScreen());
    // Goes back to the normal frame, because the points below are chosen for it.
    s.chat->toggleFullScreen();
    QVERIFY(!s.chat->tap(QPointF(400, 300), s.chat));
    // Right of the frame (where the control strip may lie) stays with the shape,
    // also when the shape is turned: the point is turned back first.
    QVERIFY(!s.chat->handlesTouchAt(QPointF(620, 300)));
    // After a quarter turn the 400 wide side runs vertically. (400, 200) is 100 from the centre
    // along it, within the half width of 200; (400, 520) is 220 away and so outside.
    s.chat->setAngle(90);
    QVERIFY(s.chat->handlesTouchAt(QPointF(400, 300)));
    QVERIFY(s.chat->handlesTouchAt(QPointF(400, 200)));
    QVERIFY(!s.chat->handlesTouchAt(QPointF(400, 520)));
}

void TestVideoChat::narrowFrameDrawsNoButtons()
{
    // Paints only the decorations onto a transparent image and counts the pixels that are no
    // longer fully transparent, so 0 means nothing was drawn.
    auto paintedPixels = [](QSizeF size) {
        Scene s;
        s.chat->setBoundingRect(QRectF(QPointF(0, 0), size));
        // Centred in the image, the 800 by 600 frame leaves 100 pixels free on each side, room for
        // buttons drawn above its top edge.
        s.chat->moveCenterTo(500, 400);
        QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        s.chat->paintDecorations(&painter);
        // Ends painting before the pixels are read.
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) != 0;
        return count;
    };
    // Either side being too small is enough to suppress the buttons: first the width, then the
    // height.
    QCOMPARE(paintedPixels(QSizeF(4, 600)), 0);
    QCOMPARE(paintedPixels(QSizeF(800, 4)), 0);
    QVERIFY(paintedPixels(QSizeF(800, 600)) > 0);
}

void TestVideoChat::savedAndReadBack()
{
    Scene s;
    s.chat->setOpacity(0.5);
    QJsonObject json;
    s.chat->save(json, nullptr);
    QCOMPARE(json.value(QStringLiteral("type")).toString(), QStringLiteral("videoChat"));
    // The saved x and y are the frame's centre, (400, 300), not its corner at (200, 150).
    QCOMPARE(json.value(QStringLiteral("x")).toDouble(), 400.0);
    QCOMPARE(json.value(QStringLiteral("y")).toDouble(), 300.0);
    QCOMPARE(json.value(QStringLiteral("width")).toDouble(), 400.0);
    QCOMPARE(json.value(QStringLiteral("height")).toDouble(), 300.0);

    // A lesson reads it back as the same record, the page not yet made.
    ShapeFactory::setCanvas(&s.canvas);
    ShapePtr read = createShapeOfType(QStringLiteral("videoChat"));
    QVERIFY(read);
    QCOMPARE(read->typeName(), QStringLiteral("videoChat"));
    read->load(json, nullptr);
    QJsonObject again;
    read->save(again, nullptr);
    // Comparing whole objects also covers keys not checked above, so a value lost or altered by
    // load or save shows up here.
    QCOMPARE(again, json);

    // Shown on the page, it makes the chat item with the page's address.
    s.page->addShape(read);
    QQuickItem *item = read->quickItem();
    QVERIFY(item);
    QCOMPARE(item->property("pageUrl").toUrl(), VideoChatPage::pageUrl());
    QCOMPARE(read->boundingRect(), s.chat->boundingRect());
    // The factory's canvas is shared state and this one dies with the Scene, so it must not stay
    // set.
    ShapeFactory::setCanvas(nullptr);

    // A copy is a video chat shape of the same frame.
    ShapePtr copy = s.chat->clone(false);
    QCOMPARE(copy->typeName(), QStringLiteral("videoChat"));
    QCOMPARE(copy->boundingRect(), s.chat->boundingRect());
}

QTEST_MAIN(TestVideoChat)
#include "TestVideoChat.moc"
