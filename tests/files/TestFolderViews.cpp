// The navigation trees: which tree shows its selection, the row arrows, the
// recoloured icons and the drive and folder pictures of the folder model.

#include "files/FolderView.h"
#include "files/FolderViewDelegate.h"
#include "files/ReplaceIconsModel.h"
#include "ui/IconSet.h"
#include "ui/SvgPainting.h"

#include <QtTest>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

// probe() compares a grabbed pixel with this value exactly, so a change of the bar's colour, or
// any blending over it, fails the tests that use it.
const QColor barColor(0x00, 0xA7, 0xC9);

// A tree of two rows, the first with one child.
QStandardItemModel *makeModel(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    auto *first = new QStandardItem(QStringLiteral("Documents"));
    first->appendRow(new QStandardItem(QStringLiteral("Lessons")));
    model->appendRow(first);
    model->appendRow(new QStandardItem(QStringLiteral("Pictures")));
    return model;
}

// Grabs the viewport afresh and reads the pixel at x = 2, halfway down the given top-level row.
// The bar is expected there, at the left edge, clear of the icon and text.
QColor probe(FolderView *view, int row)
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    const QImage image = view->viewport()->grab().toImage();
    return image.pixelColor(2, rect.center().y());
}

// The delegate's picture of one row, painted over black.
QImage paintRow(FolderView *view, const QModelIndex &index, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // referenceArrow() starts from the same black, so antialiased edges blend to equal pixels in
    // both pictures.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // initFrom() also copies the widget's own rectangle, so the row rectangle has to be set after
    // it.
    option.initFrom(view);
    option.rect = QRect(QPoint(0, 0), size);
    view->itemDelegate()->paint(&painter, option, index);
    return image;
}

// Cuts out the 16 by 16 square where the arrow belongs, centred vertically and ending 10 pixels
// before the right edge. For a row of 300 by 45 that is x = 300 - 26 = 274 and y = 29 / 2 = 14.
QImage arrowOf(const QImage &row)
{
    const int dy = (row.height() - 16) / 2;
    return row.copy(row.width() - 26, dy, 16, 16);
}

// Draws the icon with the size, image format and background that arrowOf() yields, so that the two
// images can be compared pixel by pixel.
QImage referenceArrow(const IconRendererSlot &slot)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawIcon(&painter, slot, QRectF(0, 0, 16, 16));
    return image;
}

} // namespace

class TestFolderViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recolourRule_data();
    void recolourRule();
    void barOnlyOnTheLastClickedView();
    void chevronFollowsExpansion();
    void driveAndFolderPictures();
};

void TestFolderViews::initTestCase()
{
    initIcons();
    // The other tests dereference these icons. When a check fails in initTestCase(), Qt Test skips
    // the remaining test functions.
    QVERIFY(chevronUpWhiteIcon && chevronDownWhiteIcon && filebrowserDriveWhiteIcon);
}

void TestFolderViews::recolourRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("drive") << ":/icons/svg/filebrowser_drive.svg" << "fill";
    QTest::newRow("safety drive") << ":/icons/svg/filebrowser_safety_drive.svg" << "fill";
    QTest::newRow("favourite") << ":/icons/svg/filebrowser_favorite.svg" << "fill";
    QTest::newRow("documents") << ":/icons/svg/filebrowser_documents.svg" << "stroke";
    // With its capitals this path falls to "stroke", while the first row's lower-case one gives
    // "fill": matching heeds case.
    QTest::newRow("case-sensitive") << ":/icons/svg/filebrowser_DRIVE.svg" << "stroke";
    // The attribute follows from the path alone, so a file that cannot be read still gets one.
    QTest::newRow("unreadable file") << "/nonexistent/x_favorite.svg" << "fill";
}

// Checks the rule directly, then through painting: the first grab must leave a picture in the
// shared cache under "white:" and the path, and the second must leave that entry alone. An equal
// cacheKey() shows that the pixmap was not replaced by a newly rendered one.
void TestFolderViews::recolourRule()
{
    QFETCH(QString, path);
    QFETCH(QString, attribute);
    QCOMPARE(FolderViewDelegate::recolorAttribute(path), attribute);

    FolderView view;
    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("Row"));
    // The delegate takes the icon's path from this role of the item.
    item->setData(path, Qt::WhatsThisRole);
    model.appendRow(item);
    view.setModel(&model);
    view.resize(300, 100);
    view.viewport()->grab();
    const QString key = QStringLiteral("white:") + path;
    QCOMPARE(FolderViewDelegate::iconCacheKey(QStringLiteral("white"), path), key);
    QVERIFY(folderViewIconCache.contains(key));
    const qint64 cached = folderViewIconCache.value(key).cacheKey();
    view.viewport()->grab();
    QCOMPARE(folderViewIconCache.value(key).cacheKey(), cached);
}

void TestFolderViews::barOnlyOnTheLastClickedView()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *quickAccess = new FolderView(&window);
    auto *folders = new FolderView(&window);
    for (FolderView *view : {quickAccess, folders}) {
        view->setModel(makeModel(view));
        view->setHeaderHidden(true);
        layout->addWidget(view);
    }
    window.resize(700, 300);
    window.show();
    // The clicks and probes below use row rectangles, which need the window shown and its layout
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Both trees have row 1 selected; neither was clicked yet.
    for (FolderView *view : {quickAccess, folders})
        view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select);
    QVERIFY(probe(quickAccess, 1) != barColor);
    QVERIFY(probe(folders, 1) != barColor);

    // The row is already selected, so this click changes which view was clicked last rather than
    // what is selected.
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                      folders->visualRect(folders->model()->index(1, 0)).center());
    QCOMPARE(lastClickedFolderView, folders);
    QCOMPARE(probe(folders, 1), barColor);
    QVERIFY(probe(quickAccess, 1) != barColor);

    QTest::mouseClick(quickAccess->viewport(), Qt::LeftButton, {},
                      quickAccess->visualRect(quickAccess->model()->index(1, 0)).center());
    QCOMPARE(lastClickedFolderView, quickAccess);
    QCOMPARE(probe(quickAccess, 1), barColor);
    QVERIFY(probe(folders, 1) != barColor);
    // Losing the bar is a matter of painting only: the tree keeps its selection.
    QVERIFY(folders->selectionModel()->isSelected(folders->model()->index(1, 0)));
}

void TestFolderViews::chevronFollowsExpansion()
{
    FolderView view;
    view.setModel(makeModel(&view));
    view.resize(300, 200);
    const QModelIndex parentRow = view.model()->index(0, 0);
    const QSize rowSize(300, 45);

    QCOMPARE(arrowOf(paintRow(&view, parentRow, rowSize)), referenceArrow(chevronDownWhiteIcon));
    view.toggleExpanded(parentRow);
    QVERIFY(view.isExpanded(parentRow));
    QCOMPARE(arrowOf(paintRow(&view, parentRow, rowSize)), referenceArrow(chevronUpWhiteIcon));
    // Rows without children get the arrow too.
    QCOMPARE(arrowOf(paintRow(&view, view.model()->index(1, 0), rowSize)), referenceArrow(chevronDownWhiteIcon));
    view.toggleExpanded(parentRow);
    QVERIFY(!view.isExpanded(parentRow));
    // No mouse click happens in this test, so toggleExpanded() itself has to record the view.
    QCOMPARE(lastClickedFolderView, &view);
}

void TestFolderViews::driveAndFolderPictures()
{
    QTemporaryDir dir;
    FolderView view;
    auto *model = new ReplaceIconsModel(&view);
    model->setRootPath(QStringLiteral("/"));
    view.setModel(model);
    const QImage drive = svgToPixmap(filebrowserDriveWhiteIcon.get(), 20).toImage();
    const QImage folder = svgToPixmap(filebrowserFolderWhiteIcon.get(), 20).toImage();
    // Were the two pictures alike, the comparisons below could not tell a drive from a folder.
    QVERIFY(drive != folder);
    const auto picture = [model](const QString &path) {
        return qvariant_cast<QPixmap>(model->data(model->index(path), Qt::DecorationRole)).toImage();
    };
    QCOMPARE(picture(QStringLiteral("/")), drive);
    QCOMPARE(picture(dir.path()), folder);
    QCOMPARE(picture(QStringLiteral("/tmp")), folder);
    // Replacing the pictures must leave the displayed names as they are.
    QCOMPARE(model->data(model->index(dir.path()), Qt::DisplayRole).toString(), QFileInfo(dir.path()).fileName());
}

QTEST_MAIN(TestFolderViews)
#include "TestFolderViews.moc"
