// The animated page turn on a real X server: the snapshot of the old page
// over the new one, its three animations, and its removal when they end.
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "tests/HangLimit.h"
#include "ui/ImageItem.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QTest>

// Takes one lesson window through two animated turns: from the first page to the second, then once
// more on the last page. The test finds the snapshot in the QML scene by its z value, reads its
// pixels, and checks the target, length, curve and end values of the three animations. It then
// moves the group to its end by hand and waits until snapshot and group are deleted before it
// starts the second turn.
class TestPageTurn : public QObject
{
    Q_OBJECT

private slots:
    void snapshotTurnsOverTheNextPage();
};

namespace {

QQuickItem *snapshotItem(QQuickItem *root)
{
    // Looks at direct children alone and tells the snapshot by its z. Without a match the result
    // is null, so the lookup also serves as a check that a snapshot exists.
    for (QQuickItem *child : root->childItems()) {
        if (qFuzzyCompare(child->z(), 19998.0))
            return child;
    }
    return nullptr;
}

} // namespace

void TestPageTurn::snapshotTurnsOverTheNextPage()
{
    MainWindow window;
    Document *lesson = window.document();
    while (lesson->pageCount() < 2)
        lesson->appendNewPage();
    // Pages of their own colours: the snapshot must show the page it leaves.
    lesson->pageAt(0)->setBackground(QColor(224, 80, 80));
    lesson->pageAt(1)->setBackground(QColor(80, 192, 80));
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, HangLimit::kMs));
    window.changePage(0);
    auto *scene = window.findChild<QuickWidget *>(QStringLiteral("quickScene"));
    QVERIFY(scene);
    QQuickItem *root = scene->rootObject();
    QVERIFY(root);

    window.nextPageAnimated();
    QTRY_VERIFY_WITH_TIMEOUT(window.pageTurnAnimation(), 10000);
    // The canvas is on the new page as soon as the animation exists; the old page lives on in the
    // snapshot.
    QCOMPARE(lesson->indexOf(window.canvas()->page()), 1);
    // A QPointer turns null when the item is deleted, which the wait for its removal relies on.
    QPointer<QQuickItem> item = snapshotItem(root);
    QVERIFY(item);
    QCOMPARE(item->size(), QSizeF(window.canvas()->size()));
    auto *image = dynamic_cast<ImageItem *>(item.data());
    QVERIFY(image);
    const QImage snapshot = image->pixmap().toImage();
    QVERIFY(!snapshot.isNull());
    QCOMPARE(snapshot.pixelColor(snapshot.width() / 2, snapshot.height() / 2).rgb(), QColor(224, 80, 80).rgb());

    QPointer<QParallelAnimationGroup> group = window.pageTurnAnimation();
    QCOMPARE(group->animationCount(), 3);
    QStringList properties;
    for (int i = 0; i < group->animationCount(); ++i) {
        auto *animation = qobject_cast<QPropertyAnimation *>(group->animationAt(i));
        QVERIFY(animation);
        QCOMPARE(animation->targetObject(), static_cast<QObject *>(item.data()));
        QCOMPARE(animation->duration(), 2500);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::InCubic);
        // Gives one string per animation, such as "scale 1>0.1", so a single comparison covers
        // names, values and order.
        properties << QString::fromLatin1(animation->propertyName()) + QLatin1Char(' ')
                          + animation->startValue().toString() + QLatin1Char('>')
                          + animation->endValue().toString();
    }
    QCOMPARE(properties, (QStringList{QStringLiteral("opacity 1>0"), QStringLiteral("scale 1>0.1"),
                                      QStringLiteral("rotation 0>360")}));

    // Reaching the full duration ends the group at once instead of after 2.5 seconds.
    group->setCurrentTime(2500);
    QTRY_VERIFY(item.isNull());
    QTRY_VERIFY(group.isNull());

    // On the last page the snapshot still plays, over the same page.
    window.nextPageAnimated();
    QTRY_VERIFY_WITH_TIMEOUT(window.pageTurnAnimation(), 10000);
    QCOMPARE(lesson->indexOf(window.canvas()->page()), 1);
    QVERIFY(snapshotItem(root));
}

QTEST_MAIN(TestPageTurn)
#include "TestPageTurn.moc"
