// The page bar's item delegate: its two buttons on each thumbnail.

#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/PageItemDelegate.h"

#include <QtTest>

#include <QImage>
#include <QListView>
#include <QPainter>

#include <memory>

namespace {

/// The pages a signal carried, in order.
template <typename Sender, typename Signal>
std::shared_ptr<QVector<PagePtr>> recordPages(Sender *sender, Signal signal)
{
    auto pages = std::make_shared<QVector<PagePtr>>();
    QObject::connect(sender, signal, [pages](PagePtr page) { pages->append(page); });
    return pages;
}

} // namespace

class TestPageItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void buttonsSitAtTheTopRightCorner();
    void pressOnARow_data();
    void pressOnARow();
    void paintsWhiteButtonsOverTheThumbnail();
};

void TestPageItemDelegate::buttonsSitAtTheTopRightCorner()
{
    const QRect item(10, 100, 257, 150);
    // QRect::right() is the last pixel column (266).
    QCOMPARE(PageItemDelegate::removeButtonRect(item), QRect(234, 100, 32, 32));
    QCOMPARE(PageItemDelegate::duplicateButtonRect(item), QRect(234, 132, 32, 32));
}

void TestPageItemDelegate::pressOnARow_data()
{
    QTest::addColumn<bool>("framed");
    QTest::addColumn<int>("button"); // Qt::MouseButton
    // Where in the second row, relative to its rectangle's top-right pixel.
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QString>("expected"); // "remove", "duplicate" or "select"

    QTest::newRow("remove button") << false << int(Qt::LeftButton) << QPoint(-16, 16) << "remove";
    QTest::newRow("duplicate button") << false << int(Qt::LeftButton) << QPoint(-16, 48) << "duplicate";
    QTest::newRow("right button on remove") << false << int(Qt::RightButton) << QPoint(-16, 16) << "select";
    QTest::newRow("just below the duplicate button") << false << int(Qt::LeftButton) << QPoint(-16, 64) << "select";
    QTest::newRow("left of the buttons") << false << int(Qt::LeftButton) << QPoint(-60, 16) << "select";
    // The item rectangle is in viewport pixels; a framed view must not shift
    // the buttons by its frame width.
    QTest::newRow("regression: framed view, last pixel of duplicate")
        << true << int(Qt::LeftButton) << QPoint(-1, 63) << "duplicate";
    QTest::newRow("regression: framed view, first pixel of remove")
        << true << int(Qt::LeftButton) << QPoint(-32, 0) << "remove";
}

void TestPageItemDelegate::pressOnARow()
{
    QFETCH(bool, framed);
    QFETCH(int, button);
    QFETCH(QPoint, offset);
    QFETCH(QString, expected);

    Document document;
    document.appendPage(std::make_shared<Page>(&document));
    document.appendPage(std::make_shared<Page>(&document));
    QListView view;
    if (!framed)
        view.setFrameStyle(QFrame::NoFrame);
    view.setModel(&document);
    auto *delegate = new PageItemDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(300, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (framed)
        QVERIFY(view.frameWidth() > 0);

    const auto removed = recordPages(delegate, &PageItemDelegate::removePage);
    const auto duplicated = recordPages(delegate, &PageItemDelegate::duplicatePage);
    const QModelIndex row = document.index(1, 0);
    const QRect item = view.visualRect(row);
    QVERIFY(item.height() > 64);
    QTest::mousePress(view.viewport(), Qt::MouseButton(button), Qt::NoModifier, item.topRight() + offset);

    const QVector<PagePtr> second{document.pageAt(1)};
    QCOMPARE(*removed, expected == "remove" ? second : QVector<PagePtr>{});
    QCOMPARE(*duplicated, expected == "duplicate" ? second : QVector<PagePtr>{});
    // A press on a button is consumed: it does not select the row.
    QCOMPARE(view.selectionModel()->isSelected(row), expected == "select");
}

void TestPageItemDelegate::paintsWhiteButtonsOverTheThumbnail()
{
    Document document;
    document.pageAt(0)->setBackground(QColor(0, 0, 255));
    PageItemDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 150);
    option.state = QStyle::State_Enabled;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignLeft | Qt::AlignTop;

    QImage image(200, 150, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, document.index(0, 0));
    }

    auto whitePixels = [&](const QRect &rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        return count;
    };
    // The thumbnail itself (blue) is drawn under the buttons.
    QCOMPARE(image.pixelColor(20, 120), QColor(0, 0, 255));
    QVERIFY(whitePixels(PageItemDelegate::removeButtonRect(option.rect)) > 50);
    QVERIFY(whitePixels(PageItemDelegate::duplicateButtonRect(option.rect)) > 50);
    QCOMPARE(whitePixels(QRect(0, 70, 150, 80)), 0);
}

QTEST_MAIN(TestPageItemDelegate)
#include "TestPageItemDelegate.moc"
