// Thumbnail delegates and the podcast and picture-strip list views.
#include "app/StyleConstants.h"
#include "tests/HangLimit.h"
#include "ui/DraggableListView.h"
#include "ui/ExpandingListView.h"
#include "ui/FileViewDelegate.h"
#include "ui/ImageViewDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The delegates are painted into black images and judged by the pixels they leave, while the list
// views are shown with a model and judged by their size hints and scroll bar values. Every test
// builds its own model and its own delegate or view, so nothing carries over from one test to the
// next. The small helpers supply pictures of one colour, find near-white text pixels and deliver
// mouse events straight to a widget; the Strip fixture sets up the scrolled view for both drag
// tests.
bool isWhite(QRgb pixel)
{
    // Antialiased text has few pure white pixels, so each channel only has to exceed 200: (201,
    // 201, 201) counts, (200, 255, 255) does not.
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

// Columns of `image` in which some pixel is (nearly) white.
QVector<int> whiteColumns(const QImage &image)
{
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (isWhite(image.pixel(x, y))) {
                columns << x;
                // One hit is enough, so each x is added once and in ascending order. The caption
                // test relies on this when it takes last() as the rightmost painted column.
                break;
            }
        }
    }
    return columns;
}

// One flat colour means that a single sampled pixel tells which picture was painted, however it
// was scaled.
QPixmap solid(const QColor &color, int w = 40, int h = 40)
{
    QPixmap pixmap(w, h);
    pixmap.fill(color);
    return pixmap;
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // A move is caused by no button, hence NoButton there; `buttons` holds what is still down
    // after the event, so callers pass NoButton for a release.
    QMouseEvent event(type, pos, target->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // sendEvent returns only after the widget has handled the event, so a caller can read the
    // scroll bar on its next line.
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestListViews : public QObject
{
    Q_OBJECT

private slots:
    void fileDelegateCellAndBlankText();
    void fileDelegateCaption_data();
    void fileDelegateCaption();
    void imageDelegatePaintsFromCacheUntilCleared();
    void imageDelegateCaptionShrinksPicture();
    void expandingViewGrowsWithRows();
    void draggableViewScrollsWithMouse();
    void draggableViewPressAtOriginDoesNotScroll();
};

void TestListViews::fileDelegateCellAndBlankText()
{
    FileViewDelegate delegate;
    QStyleOptionViewItem option;
    // The index is invalid, so this cell size has to come without any item data. The caption test
    // paints into a cell of the same size.
    QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(140, 100));
    const QString text = delegate.displayText(QStringLiteral("lesson.klp"), QLocale());
    // The text handed to the view is thirty blanks, not the file name; the visible caption is
    // tested through paint() in fileDelegateCaption.
    QCOMPARE(text, QString(30, QLatin1Char(' ')));

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("lesson.klp"));
    QStyleOptionViewItem styled;
    styled.rect = QRect(0, 0, 140, 100);
    // initStyleOption is protected; paint() goes through it, so read it back
    // through a tiny subclass.
    struct Probe : FileViewDelegate {
        using FileViewDelegate::initStyleOption;
    } probe;
    probe.initStyleOption(&styled, model.index(0, 0));
    QCOMPARE(styled.displayAlignment, Qt::AlignHCenter | Qt::AlignBottom);
    QCOMPARE(styled.decorationAlignment, Qt::AlignHCenter | Qt::AlignVCenter);
}

void TestListViews::fileDelegateCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("captionShown");
    QTest::newRow("empty name: icon only") << QString() << false;
    QTest::newRow("short name") << QStringLiteral("Maths") << true;
    QTest::newRow("long name stays in its cell")
        << QStringLiteral("A very long lesson name that will never fit into one cell.klp") << true;
}

void TestListViews::fileDelegateCaption()
{
    QFETCH(QString, name);
    QFETCH(bool, captionShown);

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), name);
    FileViewDelegate delegate;
    // The image is much wider than the 140 px cell, so a caption that runs over leaves white
    // pixels in columns 140 to 399 instead of being cut off by the image edge.
    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 140, 100);
    option.font = QFont(uiFontFamily, 10);
    option.state = QStyle::State_Enabled;
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    const QVector<int> columns = whiteColumns(image);
    QCOMPARE(!columns.isEmpty(), captionShown);
    // last() must not be called on an empty vector, which is what the empty name produces.
    if (captionShown)
        QVERIFY2(columns.last() < 140, "the caption spills out of its 140 px cell");
}

void TestListViews::imageDelegatePaintsFromCacheUntilCleared()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), solid(Qt::red), Qt::DecorationRole);
    ImageViewDelegate delegate(nullptr, Qt::IgnoreAspectRatio);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 60);

    // Each call paints into a fresh black image, so the colour returned comes from this paint
    // alone.
    auto centreColour = [&]() {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        return QColor(image.pixel(30, 30));
    };

    QCOMPARE(centreColour(), QColor(Qt::red));
    // The model now holds blue, yet the next paint must still give red: the delegate keeps its
    // prepared picture until clearCache() is called, even when the item's data changes.
    model.setData(model.index(0, 0), solid(Qt::blue), Qt::DecorationRole);
    QCOMPARE(centreColour(), QColor(Qt::red));
    delegate.clearCache();
    QCOMPARE(centreColour(), QColor(Qt::blue));
}

void TestListViews::imageDelegateCaptionShrinksPicture()
{
    const QString caption = QStringLiteral("Sea");
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), solid(Qt::red), Qt::DecorationRole);
    model.setData(model.index(1, 0), solid(Qt::red), Qt::DecorationRole);
    model.setData(model.index(1, 0), caption);
    // Ignoring the aspect ratio keeps the picture at full cell width when the caption takes some
    // height, so the column sampled below still meets it.
    ImageViewDelegate delegate(nullptr, Qt::IgnoreAspectRatio);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 80, 80);

    auto lowestRedRow = [&](int row) {
        QImage image(80, 80, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(row, 0));
        painter.end();
        // Going up from the bottom, the first pure red pixel marks the picture's lower edge; -1
        // means that no red was found.
        for (int y = 79; y >= 0; --y) {
            if (QColor(image.pixel(70, y)) == QColor(Qt::red))
                return y;
        }
        return -1;
    };

    QFont font(uiFontFamily);
    // The expected edge is computed from this font, so the size has to agree with the one the
    // delegate uses for captions.
    font.setPointSize(8);
    const qreal captionHeight =
        QFontMetricsF(font).boundingRect(QRectF(option.rect), Qt::AlignLeft | Qt::AlignBottom, caption).height();
    QCOMPARE(lowestRedRow(0), 79);
    // A caption 13.6 px high, for example, gives int(17.6) = 17, so the picture should end at row
    // 62. The check allows one row either way for rounding.
    const int expected = 79 - int(captionHeight + 4);
    QVERIFY2(qAbs(lowestRedRow(1) - expected) <= 1,
             qPrintable(QStringLiteral("picture ends at %1, expected about %2").arg(lowestRedRow(1)).arg(expected)));
}

void TestListViews::expandingViewGrowsWithRows()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new ExpandingListView(&window);
    layout->addWidget(view);
    // The stretch takes the spare height of the 1200 px window, so the view's height reflects its
    // own size hint.
    layout->addStretch(1);
    QStandardItemModel model;
    view->setModel(&model);
    for (int i = 0; i < 3; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Episode %1").arg(i)));
    window.resize(300, 1200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets pending layout work finish, so that the three-row hint is a settled value to compare
    // against.
    QCoreApplication::processEvents();
    const int threeRows = view->sizeHint().height();

    for (int i = 3; i < 20; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Episode %1").arg(i)));
    QTRY_VERIFY(view->sizeHint().height() > threeRows);
    const int rowHeight = view->sizeHintForRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(view->height() >= 20 * rowHeight, HangLimit::kMs);
    // A maximum of 0 means that all rows fit and nothing is left to scroll.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    // With equal hints a layout cannot squeeze the view below the height of its rows.
    QCOMPARE(view->minimumSizeHint(), view->sizeHint());
}

namespace {

// Fifty items of 80 px make 4000 px of content in a 300 px view, and the bar starts at 200,
// leaving room to scroll both ways. The view is declared after the model and so is destroyed
// before it.
struct Strip {
    QStandardItemModel model;
    DraggableListView view;
    Strip()
    {
        view.setFlow(QListView::LeftToRight);
        view.setWrapping(false);
        view.setUniformItemSizes(true);
        // Scrolling per pixel makes the bar's value a pixel count, which lets the tests compare it
        // with mouse distances.
        view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setAutoScroll(false);
        for (int i = 0; i < 50; ++i) {
            auto *item = new QStandardItem(QStringLiteral("Background %1").arg(i));
            item->setSizeHint(QSize(80, 60));
            model.appendRow(item);
        }
        view.setModel(&model);
        view.resize(300, 90);
        view.show();
        // The scroll range exists only after the items are laid out; without this step
        // setValue(200) could be clamped to a smaller value.
        QCoreApplication::processEvents();
        view.horizontalScrollBar()->setValue(200);
    }
};

} // namespace

void TestListViews::draggableViewScrollsWithMouse()
{
    Strip strip;
    QWidget *viewport = strip.view.viewport();
    QVERIFY(strip.view.horizontalScrollBar()->maximum() > 300);
    const int start = strip.view.horizontalScrollBar()->value();
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(150, 30), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, QPoint(140, 30), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, QPoint(120, 30), Qt::LeftButton);
    // Dragging left from 150 to 120 in steps of 10 and 20 moves the content along with the
    // pointer, so the bar grows by the sum, 30.
    QCOMPARE(strip.view.horizontalScrollBar()->value(), start + 30);
    sendMouse(viewport, QEvent::MouseButtonRelease, QPoint(120, 30), Qt::NoButton);
    // After the release, moves no longer scroll.
    sendMouse(viewport, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton);
    QCOMPARE(strip.view.horizontalScrollBar()->value(), start + 30);
}

void TestListViews::draggableViewPressAtOriginDoesNotScroll()
{
    Strip strip;
    QWidget *viewport = strip.view.viewport();
    const int start = strip.view.horizontalScrollBar()->value();
    // A press at exactly (0, 0) does not start a drag, so the 20 px move that follows leaves the
    // bar where it was.
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, QPoint(-20, 0), Qt::LeftButton);
    QCOMPARE(strip.view.horizontalScrollBar()->value(), start);
}

QTEST_MAIN(TestListViews)
#include "TestListViews.moc"
