// The background chooser over a temporary "backgrounds" folder: its cells,
// what it reports and in which order, what it refuses, and its 4:3 cells.
#include "canvas/BackgroundDialog.h"
#include "ui/ColorSpectrum.h"
#include "ui/DraggableListView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

// Runs the chooser on real files in a temporary directory and judges it by its model, its signals
// and the sizes of its strip. Qt Test calls initTestCase once before the tests, which then read
// that folder without changing it, so rows 0, 1 and 2 stand for the same files throughout. A test
// builds its own dialog and drives it by direct calls. The file chooser is set on the class and
// not on one dialog, so the test that replaces it clears it again.
class TestBackgroundDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellsInNameOrder();
    void noFolderGivesAnEmptyStrip();
    void stripClickThenWheelColourInOrder();
    void cancelledOrNonPictureEmitsNothing();
    void resizeGivesFourThirdsCells();

private:
    QTemporaryDir m_dir;
};

// The prefixes a_ to d_ fix the order by name, and red is written before blue, so the order of
// creation cannot pass for the order of names. Four entries give three cells, because the folder
// must not show up.
void TestBackgroundDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_dir.filePath(QStringLiteral("b_red.png"))));
    QImage blue(800, 600, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(m_dir.filePath(QStringLiteral("a_blue.jpg"))));
    QFile text(m_dir.filePath(QStringLiteral("c_notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("d_folder")));
}

void TestBackgroundDialog::cellsInNameOrder()
{
    BackgroundDialog dialog(nullptr, m_dir.path());
    QCOMPARE(dialog.model()->rowCount(), 3);
    QCOMPARE(dialog.files(), (QStringList{m_dir.filePath(QStringLiteral("a_blue.jpg")),
                                          m_dir.filePath(QStringLiteral("b_red.png")),
                                          m_dir.filePath(QStringLiteral("c_notes.txt"))}));
    const QPixmap first = dialog.model()->item(0)->data(Qt::DecorationRole).value<QPixmap>();
    QVERIFY(!first.isNull());
    // Read at the cell's size, not whole.
    QVERIFY(first.width() <= 140);
    // The text file keeps its cell, with no picture in it, so a row in the model still matches the
    // same index in files().
    QVERIFY(dialog.model()->item(2)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Background"));
    QVERIFY(!dialog.allPagesChecked());
}

void TestBackgroundDialog::noFolderGivesAnEmptyStrip()
{
    BackgroundDialog dialog(nullptr, m_dir.filePath(QStringLiteral("missing")));
    QCOMPARE(dialog.model()->rowCount(), 0);
    QSignalSpy colours(&dialog, &BackgroundDialog::colorChanged);
    dialog.colorWheel()->setColor(QColor(Qt::green));
    QCOMPARE(colours.count(), 1);
}

void TestBackgroundDialog::stripClickThenWheelColourInOrder()
{
    BackgroundDialog dialog(nullptr, m_dir.path());
    QStringList order;
    QPixmap picture;
    connect(&dialog, &BackgroundDialog::imageSelected, this, [&](QPixmap image) {
        order << QStringLiteral("image");
        picture = image;
    });
    connect(&dialog, &BackgroundDialog::colorChanged, this, [&](QColor) { order << QStringLiteral("colour"); });
    dialog.setColor(QColor(Qt::yellow)); // shown, not reported
    // Row 0 is a_blue.jpg. Its cell holds a picture at most 140 wide, so the size compared below
    // proves that the signal carries the file's own picture and not the one in the cell.
    dialog.imageClicked(dialog.model()->index(0, 0));
    dialog.colorWheel()->setColor(QColor(Qt::magenta));
    QCOMPARE(order, (QStringList{QStringLiteral("image"), QStringLiteral("colour")}));
    QCOMPARE(picture.size(), QSize(800, 600)); // the full-size picture
}

void TestBackgroundDialog::cancelledOrNonPictureEmitsNothing()
{
    BackgroundDialog dialog(nullptr, m_dir.path());
    QSignalSpy images(&dialog, &BackgroundDialog::imageSelected);
    QString chosen;
    // The lambda refers to the local string, so chooseImage gets whatever it holds at that moment:
    // nothing chosen, then the text file, then a real picture.
    BackgroundDialog::setFileChooser([&] { return chosen; });
    dialog.chooseImage();
    chosen = m_dir.filePath(QStringLiteral("c_notes.txt"));
    dialog.chooseImage();
    dialog.imageClicked(dialog.model()->index(2, 0));
    QCOMPARE(images.count(), 0);
    // A picture through the same chooser and the same spy shows that the zero above does not come
    // from a signal that cannot arrive.
    chosen = m_dir.filePath(QStringLiteral("b_red.png"));
    dialog.chooseImage();
    QCOMPARE(images.count(), 1);
    BackgroundDialog::setFileChooser({});
}

void TestBackgroundDialog::resizeGivesFourThirdsCells()
{
    BackgroundDialog dialog(nullptr, m_dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(900, 700);
    QTRY_VERIFY(dialog.strip()->height() > 0);
    QCoreApplication::processEvents();
    const int h = dialog.strip()->height();
    // Multiplying before dividing matters in whole numbers: a height of 100 gives 400 / 3 = 133,
    // while 4 / 3 taken first is 1 and would make the cells square.
    QCOMPARE(dialog.strip()->gridSize(), QSize(h * 4 / 3, h));
    QCOMPARE(dialog.strip()->iconSize(), QSize(h * 4 / 3, h));
}

QTEST_MAIN(TestBackgroundDialog)
#include "TestBackgroundDialog.moc"
