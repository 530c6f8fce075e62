// The twelve-swatch colour picker: its default, setting without a signal,
// clicks that always signal, and the cell size of its view.

#include "sports/ColorListPicker.h"
#include "sports/ColorListView.h"

#include <QSignalSpy>
#include <QtTest>

class TestColorListPicker : public QObject
{
    Q_OBJECT

private slots:
    void untouchedPickerIsRed()
    {
        ColorListPicker picker;
        QCOMPARE(picker.currentColor(), QColor(QStringLiteral("#FE0000")));
        QCOMPARE(picker.findChild<QFrame *>(QStringLiteral("currentColor"))->styleSheet(),
                 QStringLiteral("background-color: #fe0000;"));
        QCOMPARE(picker.listView()->model()->rowCount(), 12);
    }

    void settingEmitsNothingClickingAlwaysEmits()
    {
        ColorListPicker picker;
        QSignalSpy changed(&picker, &ColorListPicker::colorChanged);
        const QColor outside(10, 20, 30, 100);
        picker.setCurrentColor(outside);
        QCOMPARE(picker.currentColor(), outside);
        QCOMPARE(picker.findChild<QFrame *>(QStringLiteral("currentColor"))->styleSheet(),
                 QStringLiteral("background-color: #0a141e;"));
        QCOMPARE(changed.count(), 0);
        const QModelIndex second = picker.listView()->model()->index(1, 0);
        picker.colorClicked(second);
        picker.colorClicked(second);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().value<QColor>(), QColor(QStringLiteral("#002157")));
        picker.colorClicked(QModelIndex());
        QCOMPARE(changed.count(), 2);
    }

    void cellsFollowTheWidth()
    {
        ColorListView view;
        view.resize(300, 100);
        view.show();
        QTRY_COMPARE(view.gridSize(), QSize(49, 49));
        QCOMPARE(view.iconSize(), QSize(49, 49));
    }
};

QTEST_MAIN(TestColorListPicker)
#include "TestColorListPicker.moc"
