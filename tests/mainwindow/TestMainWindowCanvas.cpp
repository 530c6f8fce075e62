// The lesson window answers its canvas's requests: page moves through the
// document, the question count of the activity, the background of every page.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"

#include <QTest>

class TestMainWindowCanvas : public QObject
{
    Q_OBJECT

private slots:
    void canvasRequestsMoveThroughTheDocument();
    void activityCountsThePageQuestions();
    void backgroundForAllPagesClearsTheirOwn();
};

namespace {

struct Window
{
    Window()
    {
        while (document.pageCount() < 2)
            document.appendNewPage();
        canvas.setDocument(&document);
        window->setCanvas(&canvas);
        canvas.setPage(document.pageAt(0));
    }
    ~Window() { delete window; }

    Document document;
    Canvas canvas;
    MainWindow *window = new MainWindow;
};

} // namespace

void TestMainWindowCanvas::canvasRequestsMoveThroughTheDocument()
{
    Window w;
    QCOMPARE(w.canvas.mainWindow(), w.window);
    const int pages = w.document.pageCount();

    w.canvas.navigateToPage(1);
    QCOMPARE(w.canvas.page(), w.document.pageAt(1));
    QCOMPARE(w.document.currentPage(), 1);
    w.canvas.navigateToPage(pages + 5); // out of range: stays
    QCOMPARE(w.canvas.page(), w.document.pageAt(1));

    emit w.canvas.swipeRight();
    QCOMPARE(w.canvas.page(), w.document.pageAt(0));
    emit w.canvas.swipeRight(); // no page before the first
    QCOMPARE(w.canvas.page(), w.document.pageAt(0));

    w.canvas.navigateToPage(pages - 1);
    emit w.canvas.swipeLeft(); // past the last page: the add-page offer, no page yet
    QCOMPARE(w.document.pageCount(), pages);
    QVERIFY(w.window->addPageOverlay());
    QCOMPARE(w.canvas.page(), w.document.pageAt(pages - 1));
    emit w.canvas.requestNextPageAnimated(); // already last: stays
    QCOMPARE(w.canvas.page(), w.document.pageAt(pages - 1));
}

void TestMainWindowCanvas::activityCountsThePageQuestions()
{
    Window w;
    const PagePtr page = w.canvas.page();
    // A quiz card counts as a question only when it is the correct answer.
    auto correct = std::make_shared<QuizCard>(&w.canvas);
    correct->setCorrectAnswer(true);
    page->addShape(correct);
    page->addShape(std::make_shared<QuizCard>(&w.canvas));
    page->addShape(std::make_shared<Tag>(&w.canvas));

    w.canvas.setActivityRunning(true);
    QCOMPARE(w.canvas.quizTotal(), 2);
}

void TestMainWindowCanvas::backgroundForAllPagesClearsTheirOwn()
{
    Window w;
    for (const PagePtr &page : w.document.pages()) {
        page->setBackground(Qt::red);
        page->setBackgroundAligned(true);
        page->setBackgroundImage(QPixmap(4, 4));
    }
    QPixmap picture(8, 8);
    picture.fill(Qt::green);

    emit w.canvas.backgroundAllPages(picture, Qt::blue);

    QCOMPARE(w.document.background(), QColor(Qt::blue));
    QCOMPARE(w.document.backgroundImage().size(), QSize(8, 8));
    for (const PagePtr &page : w.document.pages()) {
        QCOMPARE(page->background().alpha(), 0);
        QVERIFY(!page->backgroundAligned());
        QVERIFY(page->backgroundImage().isNull());
    }
}

QTEST_MAIN(TestMainWindowCanvas)
#include "TestMainWindowCanvas.moc"
