// A page dragged in the page bar of a lesson window with the pointer of an X
// server (xdotool, through Qt's own drag and drop on X) lands at its new place,
// every page stays, the reorder is one undo step, and the lesson saved and
// read again holds the pages in the new order.
//
// Runs under tests/private_x.sh with KL_X_WM=openbox+xcompmgr (openbox and
// xcompmgr on an X server of its own). The pointer moves one step at a time, each once the window has
// seen the one before (the drag entering the list, the drag over the target).

#include "LessonWindowFixture.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/OverrideDragListView.h"
#include "mainwindow/PageBar.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include <QDragMoveEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QString xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

/// What the list's viewport has seen of a drag.
class DragWatcher : public QObject
{
public:
    bool entered = false;
    QPoint lastMove{-1, -1};

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter)
            entered = true;
        if (event->type() == QEvent::DragMove)
            lastMove = static_cast<QDragMoveEvent *>(event)->pos();
        return false;
    }
};

/// Pointer steps sent with xdotool, each once the condition before it holds.
/// Runs from a timer, so it goes on inside the drag's own event loop.
class PointerScript : public QObject
{
public:
    struct Step
    {
        std::function<bool()> ready;
        QStringList arguments;
        /// When given, the step is sent again (alternating with `again`)
        /// until this holds: motion events that queue up while the window
        /// is busy reach it as one.
        std::function<bool()> until = {};
        QStringList again = {};
    };

    explicit PointerScript(QVector<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &PointerScript::tick);
        m_timer.start();
    }

    bool done() const
    {
        return m_next == m_steps.size() && m_process.state() == QProcess::NotRunning
               && (!m_steps.last().until || m_steps.last().until());
    }
    /// The steps sent so far, for a failure's message.
    int sent() const { return m_next; }
    bool failed() const { return m_failed; }

private:
    void tick()
    {
        if (m_process.state() != QProcess::NotRunning)
            return;
        if (m_next > 0 && (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0))
            m_failed = true;
        if (m_next > 0) {
            const Step &sent = m_steps.at(m_next - 1);
            if (sent.until && !sent.until()) {
                m_alternate = !m_alternate;
                m_process.start(xdotool(), m_alternate ? sent.again : sent.arguments);
                return;
            }
        }
        if (m_next >= m_steps.size() || !m_steps.at(m_next).ready())
            return;
        m_alternate = false;
        m_process.start(xdotool(), m_steps.at(m_next).arguments);
        ++m_next;
    }

    QVector<Step> m_steps;
    int m_next = 0;
    bool m_alternate = false;
    bool m_failed = false;
    QProcess m_process;
    QTimer m_timer;
};

QString pointArg(int v)
{
    return QString::number(v);
}

/// The background colours of a lesson's pages, in order.
QList<QColor> pageColours(const Document &lesson)
{
    QList<QColor> colours;
    for (const PagePtr &page : lesson.pages())
        colours << page->background();
    return colours;
}

} // namespace

class TestPageDragOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void draggedPageMovesAndKeepsEveryPage_data();
    void draggedPageMovesAndKeepsEveryPage();

private:
    QTemporaryDir m_dir;
};

void TestPageDragOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    KL_REQUIRE_PEER(!xdotool().isEmpty(), "xdotool is not installed");
}

void TestPageDragOnScreen::draggedPageMovesAndKeepsEveryPage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // dropped on the upper half of this row
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("page 2 above page 1") << 1 << 0 << QList<int>{1, 0, 2};
    QTest::newRow("page 3 above page 2") << 2 << 1 << QList<int>{0, 2, 1};
    QTest::newRow("page 1 above page 3") << 0 << 2 << QList<int>{1, 0, 2};
}

void TestPageDragOnScreen::draggedPageMovesAndKeepsEveryPage()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QList<int>, expected);

    // Given a saved lesson of three pages of their own colours
    const QList<QColor> colours{QColor(0xE0, 0x50, 0x50), QColor(0x50, 0xC0, 0x50), QColor(0x50, 0x80, 0xE0)};
    const QString path = m_dir.filePath(QStringLiteral("pages-%1.klp").arg(QTest::currentDataTag()).replace(' ', '-'));
    {
        Document lesson;
        for (int i = 1; i < colours.size(); ++i)
            lesson.appendNewPage();
        for (int i = 0; i < colours.size(); ++i)
            lesson.pageAt(i)->setBackground(colours.at(i));
        QVERIFY(lesson.save(path, QPixmap()));
    }
    // opened in a lesson window with its page bar,
    Answers answers;
    MainWindow window;
    QVERIFY(window.loadLesson(path, nullptr, true));
    window.showWindow(false);
    QVERIFY(QTest::qWaitForWindowExposed(&window, HangLimit::kMs));
    window.showPageBar();
    PageBar *bar = window.pageBar();
    QVERIFY(bar);
    auto *list = bar->findChild<OverrideDragListView *>(QStringLiteral("pageList"));
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->visualRect(list->model()->index(2, 0)).isValid(), HangLimit::kMs);
    QCOMPARE(pageColours(*window.document()), colours);
    const int historyBefore = window.document()->historySize();

    // when a page's thumbnail is dragged with the pointer onto the upper half
    // of another one and let go,
    DragWatcher watcher;
    list->viewport()->installEventFilter(&watcher);
    const QRect source = list->visualRect(list->model()->index(from, 0));
    const QRect target = list->visualRect(list->model()->index(onto, 0));
    const QPoint grab = source.center();
    const QPoint drop(target.center().x(), target.top() + target.height() / 4);
    const QPoint grabOnScreen = list->viewport()->mapToGlobal(grab);
    const QPoint dropOnScreen = list->viewport()->mapToGlobal(drop);
    const int startStep = QApplication::startDragDistance() + 10;
    const int direction = drop.y() < grab.y() ? -1 : 1;
    auto near = [&watcher](QPoint p) { return (watcher.lastMove - p).manhattanLength() <= 2; };
    const QPoint halfway = (grab + drop) / 2;
    PointerScript script({
        {[] { return true; },
         {QStringLiteral("mousemove"), QStringLiteral("--sync"), pointArg(grabOnScreen.x()), pointArg(grabOnScreen.y()),
          QStringLiteral("mousedown"), QStringLiteral("1")}},
        // The list view arms a drag at the first move with the button down
        // and starts it at a move beyond the drag distance.
        {[] { return true; },
         {QStringLiteral("mousemove"), pointArg(grabOnScreen.x()), pointArg(grabOnScreen.y() + direction * 2)}},
        {[] { return true; },
         {QStringLiteral("mousemove"), pointArg(grabOnScreen.x()), pointArg(grabOnScreen.y() + direction * startStep)},
         [&watcher] { return watcher.entered; },
         {QStringLiteral("mousemove"), pointArg(grabOnScreen.x()),
          pointArg(grabOnScreen.y() + direction * (startStep + 2))}},
        {[&watcher] { return watcher.entered; },
         {QStringLiteral("mousemove"), pointArg(list->viewport()->mapToGlobal(halfway).x()),
          pointArg(list->viewport()->mapToGlobal(halfway).y())}},
        {[&] { return near(halfway); },
         {QStringLiteral("mousemove"), pointArg(dropOnScreen.x()), pointArg(dropOnScreen.y())}},
        {[&] { return near(drop); }, {QStringLiteral("mouseup"), QStringLiteral("1")}},
    });
    QTRY_VERIFY2_WITH_TIMEOUT(script.done(),
                              qPrintable(QStringLiteral("%1 pointer steps sent; drag entered %2, last at (%3, %4)")
                                             .arg(script.sent())
                                             .arg(watcher.entered)
                                             .arg(watcher.lastMove.x())
                                             .arg(watcher.lastMove.y())),
                              30000);
    QVERIFY(!script.failed());

    // then the page stands at its new place and every page is still there,
    QList<QColor> wanted;
    for (int i : expected)
        wanted << colours.at(i);
    QTRY_COMPARE_WITH_TIMEOUT(pageColours(*window.document()), wanted, HangLimit::kMs);
    QCOMPARE(window.document()->pageCount(), colours.size());
    // the window still shows the page it showed, at its new index,
    QCOMPARE(window.document()->indexOf(window.canvas()->page()), window.document()->currentPage());
    // the reorder is one undo step,
    QCOMPARE(window.document()->historySize(), historyBefore + 1);
    window.editUndo();
    QCOMPARE(pageColours(*window.document()), colours);
    window.editRedo();
    QCOMPARE(pageColours(*window.document()), wanted);

    // and the lesson saved in its file and read again has the new order.
    window.homeSaveDirect();
    QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.messages.join('\n')));
    QVERIFY(answers.modes.isEmpty()); // saved in place, no file name asked for
    Document reopened;
    QString error;
    QVERIFY2(reopened.load(path, &error), qPrintable(error));
    QCOMPARE(pageColours(reopened), wanted);
}

QTEST_MAIN(TestPageDragOnScreen)
#include "TestPageDragOnScreen.moc"
