// The page list's drag: a page dropped elsewhere in the list is one reorder
// step that keeps every page.
#include "document/Document.h"
#include "mainwindow/OverrideDragListView.h"

#include <QDrag>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace {

// Stands in for the window system's drag loop: optionally does what a drop
// does to the model, then reports.
class ScriptedDragView : public OverrideDragListView
{
public:
    using OverrideDragListView::startDrag;
    Qt::DropAction result = Qt::IgnoreAction;
    bool hadMimeData = false;
    bool pixmapWasEmpty = false;
    std::function<void()> onDrop;

protected:
    Qt::DropAction execDrag(QDrag *drag) override
    {
        hadMimeData = drag->mimeData() != nullptr;
        pixmapWasEmpty = drag->pixmap().isNull();
        if (onDrop)
            onDrop();
        delete drag;
        return result;
    }
};

} // namespace

class TestOverrideDragListView : public QObject
{
    Q_OBJECT

private slots:
    void pageDragIsOneReorderStep_data();
    void pageDragIsOneReorderStep();
    void pageDragCancelledRemovesNothing();
};

void TestOverrideDragListView::pageDragIsOneReorderStep_data()
{
    // How the drop carries the page: the list view moves the row through the
    // model (Qt's list view does so when the model can move rows), or a drop
    // inserts a copy and leaves the original row for the drag to take out.
    QTest::addColumn<bool>("moveRows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("moved up to the top") << true << 1 << 0 << QList<int>{1, 0, 2};
    QTest::newRow("moved down to the end") << true << 0 << 3 << QList<int>{1, 2, 0};
    QTest::newRow("last moved above the first") << true << 2 << 0 << QList<int>{2, 0, 1};
    QTest::newRow("copy inserted at the end") << false << 1 << 3 << QList<int>{0, 2, 1};
    QTest::newRow("copy inserted at the top") << false << 2 << 0 << QList<int>{2, 0, 1};
}

void TestOverrideDragListView::pageDragIsOneReorderStep()
{
    QFETCH(bool, moveRows);
    QFETCH(int, from);
    QFETCH(int, dropRow);
    QFETCH(QList<int>, expected);
    // Given a lesson of three pages with one selected
    Document document;
    document.appendNewPage();
    document.appendNewPage();
    const QVector<PagePtr> before = document.pages();
    ScriptedDragView view;
    view.setModel(&document);
    view.setCurrentIndex(document.index(from));
    // When the page is dropped at its new row and the drag reports a move
    view.result = Qt::MoveAction;
    view.onDrop = [&]() {
        if (moveRows)
            QVERIFY(document.moveRow(QModelIndex(), from, QModelIndex(), dropRow));
        else
            document.insertPage(dropRow, before[from]);
    };
    view.startDrag(Qt::MoveAction);
    // Then every page is still there, in the new order
    QVERIFY(view.hadMimeData);
    QVERIFY(view.pixmapWasEmpty);
    QVector<PagePtr> wanted;
    for (int i : expected)
        wanted << before[i];
    QCOMPARE(document.pages(), wanted);
    // and the reorder is one undo step.
    QCOMPARE(document.historySize(), 1);
    document.undo();
    QCOMPARE(document.pages(), before);
    document.redo();
    QCOMPARE(document.pages(), wanted);
}

void TestOverrideDragListView::pageDragCancelledRemovesNothing()
{
    Document document;
    document.appendNewPage();
    const QVector<PagePtr> before = document.pages();
    ScriptedDragView view;
    view.setModel(&document);
    view.setCurrentIndex(document.index(0));
    view.result = Qt::IgnoreAction;
    view.startDrag(Qt::MoveAction);
    QCOMPARE(document.pages(), before);
    QVERIFY(!document.canUndo());

    // The reorder was ended: a later plain page removal records no reorder step.
    document.removePage(1);
    QVERIFY(!document.canUndo());
}

QTEST_MAIN(TestOverrideDragListView)
#include "TestOverrideDragListView.moc"
