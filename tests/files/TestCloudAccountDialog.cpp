/*
 * Checks the dialog that edits a cloud account's settings and the delegate that paints such
 * accounts as list rows. The dialog tests find child widgets by object name, change a value
 * through a setter or a widget, and compare what the dialog reads back. The delegate tests go
 * through paintRow(), which paints one row into an image, and judge the pixels inside rectangles
 * that repeat the delegate's row layout. No test leaves state for the next one, as each builds its
 * own dialog, view or images.
 */
#include "files/CloudAccountDelegate.h"
#include "files/CloudAccountDialog.h"

#include "tests/HangLimit.h"
#include "ui/Dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Serves both as the fill behind a row and as the reference for unpainted pixels. It is far enough
// from white, dark grey and the selection colour for the tolerances used below.
const QColor kBackground(0x20, 0x20, 0x20);

// Filled by brace lists, so the order of the members counts: {"School", true, true, 0, true} is a
// selected row with both marks on and no hours.
struct RowValues
{
    QString name;
    bool show = true;
    bool autoLogOut = false;
    int hours = 0;
    bool selected = false;
};

QImage paintRow(const RowValues &values, int width)
{
    QStandardItemModel model;
    // appendRow() below hands the item to the model, which deletes it.
    auto *item = new QStandardItem(values.name);
    item->setData(QIcon(QStringLiteral(":/icons/svg/filebrowser_google_drive.svg")), Qt::DecorationRole);
    item->setData(values.show ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    item->setData(1, Qt::UserRole);
    // The role numbers have to agree with those CloudAccountDelegate reads; a shifted role would
    // show up as a wrong mark or a wrong stopwatch.
    item->setData(values.autoLogOut, Qt::UserRole + 2);
    item->setData(values.hours, Qt::UserRole + 3);
    model.appendRow(item);

    QImage image(width, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    CloudAccountDelegate delegate;
    // The option is filled by hand without a view, so the delegate must manage with a rectangle
    // and state flags alone.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 40);
    option.state = QStyle::State_Enabled;
    if (values.selected)
        option.state |= QStyle::State_Selected;
    delegate.paint(&painter, option, model.index(0, 0));
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

// Compares channel by channel and ignores alpha. With the default tolerance of 12, a channel of 32
// matches values from 20 to 44.
bool near(QRgb pixel, const QColor &color, int tolerance = 12)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
           && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

int countNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    // QImage::pixel() is valid only inside the image, so a rectangle that reaches past a narrow
    // row is cut off first.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += near(image.pixel(x, y), color, 6) ? 1 : 0;
    return count;
}

// Returns the highest value of any colour channel in the area, or 0 if the area lies outside the
// image.
int brightest(const QImage &image, const QRect &rect)
{
    int value = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            value = qMax(value, qMax(qRed(image.pixel(x, y)), qMax(qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y)))));
    return value;
}

// Pixels that differ from the fill colour behind the row.
QRect paintedBounds(const QImage &image, const QRect &rect, const QColor &fill)
{
    // Starts as a null rectangle; uniting it with the first differing pixel gives just that pixel,
    // and later ones widen it. It stays empty when nothing was painted, which the tests use as
    // their sign for that.
    QRect bounds;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!near(image.pixel(x, y), fill, 20))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Row geometry of a 40 px row: W = 30.
const int W = 30;
// The name spans x 40 to 224. After a gap of 5 the first mark covers 230 to 259, and after another
// its caption covers 265 to 481.
const QRect nameRect(40, 5, W + 155, W);
const QRect showMark(230, 5, W, W);
const QRect showCaption(265, 5, W + 187, W);
// right() is the last column inside the rectangle, hence the + 1 before the gap: 481 + 1 + 5 =
// 487.
const QRect autoMark(showCaption.right() + 1 + 5, 5, W, W);
// Moved by 35 to x 522 and widened from 30 to 217, the width of the first caption, it ends at 738.
const QRect autoCaption = autoMark.translated(W + 5, 0).adjusted(0, 0, W + 187 - W, 0);

} // namespace

class TestCloudAccountDialog : public QObject
{
    Q_OBJECT

private slots:
    void tumblerLoadsOnTheDisplay()
    {
        CloudAccountDialog dialog;
        auto *tumbler = dialog.findChild<QQuickWidget *>(QStringLiteral("hoursTumbler"));
        QVERIFY(tumbler);
        // The status is read right after construction without waiting, so the QML has to be loaded
        // synchronously.
        QCOMPARE(tumbler->status(), QQuickWidget::Ready);
        QVERIFY(dialog.tumblerRoot());
        // isHidden() tells whether the widget itself was hidden. isVisible() would be false here
        // in any case, since the dialog is not shown yet.
        QVERIFY(tumbler->isHidden());
        // Defaults after construction.
        QCOMPARE(dialog.driveName(), QString());
        QCOMPARE(dialog.driveType(), 1);
        QVERIFY(dialog.showInContentBrowser());
        QVERIFY(!dialog.autoLogOut());
        QCOMPARE(dialog.inactiveHoursLogOut(), 0);
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("driveTypeCombo"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Google Drive"));
        QCOMPARE(combo->itemText(1), QStringLiteral("OneDrive"));

        // The software backend draws the tumbler: its centre row is not black.
        dialog.setInactiveHoursLogOut(3);
        // The three hours just set have ticked the box, which is what lets the tumbler appear
        // together with the dialog.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        QTRY_VERIFY(tumbler->isVisible());
        QImage frame;
        // The comma expression grabs a fresh frame on each retry, because the first ones may be
        // taken before the QML scene has been drawn.
        QTRY_VERIFY((frame = tumbler->grabFramebuffer(), !paintedBounds(frame, frame.rect(), Qt::black).isEmpty()));
    }

    void driveType()
    {
        CloudAccountDialog dialog;
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("driveTypeCombo"));
        // The type is the combo index plus one: type 2 selects index 1.
        dialog.setDriveType(2);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(dialog.driveType(), 2);
        // No entry belongs to type 3, so the selection stays as it was.
        dialog.setDriveType(3);
        QCOMPARE(combo->currentIndex(), 1);
        dialog.setDriveType(1);
        QCOMPARE(dialog.driveType(), 1);
        // With nothing selected, index plus one would give 0; the dialog has to answer 1 instead.
        combo->setCurrentIndex(-1);
        QCOMPARE(dialog.driveType(), 1);
    }

    void inactivityHours_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("readBack");
        QTest::newRow("0") << 0 << false << 0;
        QTest::newRow("-4") << -4 << false << 0;
        QTest::newRow("1") << 1 << true << 1;
        QTest::newRow("5") << 5 << true << 5;
        QTest::newRow("12") << 12 << true << 12;
        // The tumbler ends at 12, so 30 hours are cut to 12 and not refused.
        QTest::newRow("above the tumbler") << 30 << true << 12;
    }

    void inactivityHours()
    {
        QFETCH(int, hours);
        QFETCH(bool, checked);
        QFETCH(int, readBack);
        CloudAccountDialog dialog;
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("inactiveHoursLogOutCheck"));
        auto *tumbler = dialog.findChild<QQuickWidget *>(QStringLiteral("hoursTumbler"));
        dialog.setInactiveHoursLogOut(7); // a value from before
        // The second call has to replace the 7 completely: for 0 and -4 it must untick the box and
        // hide the tumbler again.
        dialog.setInactiveHoursLogOut(hours);
        QCOMPARE(box->isChecked(), checked);
        QCOMPARE(tumbler->isHidden(), !checked);
        QCOMPARE(dialog.inactiveHoursLogOut(), readBack);
        if (checked) {
            QVariant row;
            // Functions of a QML object are called by name and return a QVariant. The rows count
            // from 0, so 12 hours are row 11.
            QVERIFY(QMetaObject::invokeMethod(dialog.tumblerRoot(), "getValue", Q_RETURN_ARG(QVariant, row)));
            QCOMPARE(row.toInt(), readBack - 1);
        }
    }

    void uncheckedReadsZeroWhateverTheTumblerShows()
    {
        CloudAccountDialog dialog;
        dialog.setInactiveHoursLogOut(5);
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("inactiveHoursLogOutCheck"));
        box->setChecked(false);
        QVERIFY(dialog.findChild<QQuickWidget *>(QStringLiteral("hoursTumbler"))->isHidden());
        QCOMPARE(dialog.inactiveHoursLogOut(), 0);
        // Unticking only hides the tumbler and makes the dialog read 0. The row is kept, so
        // ticking the box again brings the 5 back.
        box->setChecked(true);
        QCOMPARE(dialog.inactiveHoursLogOut(), 5);
    }

    void withoutTheQmlRootACheckedBoxReadsOneHour()
    {
        CloudAccountDialog dialog;
        // Puts the dialog in the state where the QML gave no root object. tumblerRoot() must then
        // return null, not a dangling pointer.
        delete dialog.tumblerRoot();
        QVERIFY(!dialog.tumblerRoot());
        dialog.setInactiveHoursLogOut(5);
        // The box is still ticked but no row can be read, so the result is 1, the same as for the
        // tumbler's first row.
        QCOMPARE(dialog.inactiveHoursLogOut(), 1);
    }

    void keyboardOnlyForTheNameBox()
    {
        CloudAccountDialog dialog;
        QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QLineEdit *>(QStringLiteral("driveNameBox"))), 1);
        QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QComboBox *>(QStringLiteral("driveTypeCombo"))), 3);
        QCOMPARE(dialog.keyboardPlacement(dialog.findChild<QCheckBox *>(QStringLiteral("autoLogOutCheck"))), 3);
        // A line edit that is not the dialog's own child (the combo's editor) gets none.
        QLineEdit nested(dialog.findChild<QComboBox *>(QStringLiteral("driveTypeCombo")));
        QCOMPARE(dialog.keyboardPlacement(&nested), 3);
    }

    void buttonsAcceptAndReject()
    {
        CloudAccountDialog dialog;
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The first click closed the dialog, so it is shown again. Its result is still Accepted at
        // this point, and only the second click can turn it into Rejected.
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void delegateSelectionFill()
    {
        const QImage selected = paintRow({QStringLiteral("School"), true, true, 0, true}, 900);
        const QImage plain = paintRow({QStringLiteral("School"), true, true, 0, false}, 900);
        QVERIFY(near(selected.pixel(2, 2), QColor(QStringLiteral("#00A7C9")), 1));
        // This is the last pixel of the 900 x 40 image, so the fill must reach the far corner of
        // the row.
        QVERIFY(near(selected.pixel(899, 39), QColor(QStringLiteral("#00A7C9")), 1));
        QVERIFY(near(plain.pixel(2, 2), kBackground, 1));
    }

    void delegateMarksAndCaptions()
    {
        const QImage on = paintRow({QStringLiteral("School"), true, true, 0}, 900);
        const QImage off = paintRow({QStringLiteral("School"), false, false, 0}, 900);
        for (const QRect &caption : {showCaption, autoCaption}) {
            // Antialiased edges blend into the background, so the
            // brightest pixels tell the caption's colour.
            QVERIFY2(countNear(on, caption, Qt::white) > 20, "white caption when on");
            QVERIFY2(countNear(off, caption, Qt::darkGray) > 20, "dark grey caption when off");
            QCOMPARE(countNear(off, caption, Qt::white), 0);
            // Qt's dark grey is 128 in each channel, so no channel in the caption may exceed 134.
            QVERIFY(brightest(off, caption) <= QColor(Qt::darkGray).red() + 6);
        }
        for (const QRect &mark : {showMark, autoMark}) {
            // The marks are compared by the box around their painted pixels, not by their shape.
            const QRect tick = paintedBounds(on, mark, kBackground);
            const QRect cross = paintedBounds(off, mark, kBackground);
            QVERIFY(!tick.isEmpty());
            QVERIFY(!cross.isEmpty());
            // The cross is inset by 5 on every side.
            QVERIFY(mark.adjusted(5, 5, -5, -5).contains(cross));
            // Inside a 30 px mark the inset leaves the cross at most 20 x 20, and the tick must be
            // larger in at least one direction.
            QVERIFY(tick.width() > cross.width() || tick.height() > cross.height());
        }
    }

    void delegateStopwatchAtTheRightEnd_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("400") << 400;
        QTest::newRow("900") << 900;
    }

    void delegateStopwatchAtTheRightEnd()
    {
        QFETCH(int, width);
        // Leaves 5 px free at the right: x 865 to 894 in a row of 900, 365 to 394 in a row of 400.
        const QRect square(width - (W + 5), 5, W, W);
        const QImage with = paintRow({QStringLiteral("School"), true, false, 3}, width);
        const QImage without = paintRow({QStringLiteral("School"), true, false, 0}, width);
        // At 900 the captions end at 738 and the square is bare without a stopwatch. At 400 the
        // first caption runs through it, so there the two images are compared with each other.
        if (width >= 900) {
            QVERIFY(!paintedBounds(with, square, kBackground).isEmpty());
            QVERIFY(paintedBounds(without, square, kBackground).isEmpty());
        } else {
            // Narrow rows: the stopwatch is drawn over the captions at the right end.
            QVERIFY(with != without);
            // Left of the square, the hours must not change the extent of what is painted.
            QVERIFY(paintedBounds(with, QRect(0, 0, width - (W + 5), 40), kBackground)
                    == paintedBounds(without, QRect(0, 0, width - (W + 5), 40), kBackground));
        }
    }

    void delegateRowWithoutName()
    {
        const QImage named = paintRow({QStringLiteral("School"), true, false, 0}, 900);
        const QImage unnamed = paintRow({QString(), true, false, 0}, 900);
        QVERIFY(!paintedBounds(named, nameRect, kBackground).isEmpty());
        QVERIFY(paintedBounds(unnamed, nameRect, kBackground).isEmpty());
        // Everything from the first mark to the right end has to match pixel for pixel, so an
        // empty name must not shift the marks and captions.
        const QRect rest(showMark.left(), 0, 900 - showMark.left(), 40);
        QCOMPARE(unnamed.copy(rest), named.copy(rest));
    }

    void delegateSizeHint()
    {
        QListView view;
        view.resize(500, 300);
        CloudAccountDelegate withView(&view);
        CloudAccountDelegate alone;
        // With a view as parent the hint follows the view's width, 500 - 30 = 470; without one it
        // falls back to 300. The empty option and invalid index show that neither is needed.
        QCOMPARE(withView.sizeHint({}, {}), QSize(470, 40));
        QCOMPARE(alone.sizeHint({}, {}), QSize(300, 40));
    }
};

QTEST_MAIN(TestCloudAccountDialog)
#include "TestCloudAccountDialog.moc"
