// The magnifier's picture through OpenGL (Mesa, Xvfb): only the inside of the
// circle shows what lies in its clip item (the opacity mask), and the blue rim
// runs round it. A red patch in the clip item stands for the video picture.
#include "instruments/VideoMagnifier.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

class TestVideoMagnifierPicture : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheCircleShows();
};

namespace {

bool near(QColor a, QColor b, int tolerance = 50)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

void TestVideoMagnifierPicture::onlyTheCircleShows()
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick.resize(800, 600);
    quick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&quick));
    canvas.setDocument(&document);
    canvas.setQuickWidget(&quick);
    canvas.resize(800, 600);
    canvas.setPage(page);

    auto magnifier = std::make_shared<VideoMagnifier>(&canvas);
    magnifier->setChildShape(false);
    magnifier->moveCenterTo(QPointF(300, 300));
    page->addShape(magnifier);
    QQuickItem *item = magnifier->quickItem();
    QVERIFY(item);
    QVERIFY(magnifier->isInScene());
    auto *clip = item->findChild<QQuickItem *>(QStringLiteral("clip"));
    QVERIFY(clip);
    QQmlComponent patch(canvas.rootContext()->engine());
    patch.setData("import QtQuick 2.0\nRectangle { color: \"red\"; anchors.fill: parent }", QUrl());
    auto *red = qobject_cast<QQuickItem *>(patch.create());
    QVERIFY(red);
    red->setParentItem(clip);

    // The item spans 220..380 on both axes.
    QTRY_VERIFY(near(quick.grabFramebuffer().pixelColor(300, 300), Qt::red));
    const QImage frame = quick.grabFramebuffer();
    QVERIFY(near(frame.pixelColor(340, 260), Qt::red));
    // Outside the circle, inside the square: masked away.
    QVERIFY(!near(frame.pixelColor(226, 226), Qt::red));
    QVERIFY(!near(frame.pixelColor(374, 374), Qt::red));
    // The rim.
    QVERIFY(near(frame.pixelColor(300, 222), Qt::blue));
    QVERIFY(near(frame.pixelColor(378, 300), Qt::blue));
    delete red;
}

QTEST_MAIN(TestVideoMagnifierPicture)
#include "TestVideoMagnifierPicture.moc"
