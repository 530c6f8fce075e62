// The page activity's counts on a canvas: the groups of the shown page as
// shapes come and go, and the answers of one run of the activity.

#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "ProbeShape.h"

#include <QTest>

#include <memory>

namespace {

/// A box the learners sort shapes into.
class ProbeGroup : public ProbeShape
{
public:
    using ProbeShape::ProbeShape;
    bool isActivityGroup() const override { return true; }
};

} // namespace

class TestActivityScore : public QObject
{
    Q_OBJECT

private slots:
    void groupsAreCountedAsThePageChanges();
    void aRunStartsFromTheCountOfQuestions();
};

void TestActivityScore::groupsAreCountedAsThePageChanges()
{
    Canvas canvas;
    auto page = std::make_shared<Page>();
    auto group = std::make_shared<ProbeGroup>(Qt::red, QRectF(0, 0, 50, 50), &canvas);
    auto other = std::make_shared<ProbeShape>(Qt::blue, QRectF(100, 0, 50, 50), &canvas);
    page->addShape(group);
    page->addShape(other);

    ActivityScore score;
    score.countGroups(page.get());
    QVERIFY(score.pageHasGroups());
    score.shapeRemoved(other.get());
    QVERIFY(score.pageHasGroups());
    score.shapeRemoved(group.get());
    QVERIFY(!score.pageHasGroups());
    // A stray removal does not count below none.
    score.shapeRemoved(group.get());
    score.shapeAdded(group.get());
    QVERIFY(score.pageHasGroups());
    score.countGroups(nullptr);
    QVERIFY(!score.pageHasGroups());
}

void TestActivityScore::aRunStartsFromTheCountOfQuestions()
{
    Canvas canvas;
    canvas.setPage(std::make_shared<Page>());
    int asked = 0;
    connect(&canvas, &Canvas::requestQuizCount, &canvas, [&asked](int &count) {
        ++asked;
        count = 4;
    });
    canvas.setActivityRunning(true);
    canvas.addCorrectAnswer();
    canvas.addWrongAnswer();
    canvas.addWrongAnswer();
    QCOMPARE(asked, 1);
    QCOMPARE(canvas.quizTotal(), 4);
    QCOMPARE(canvas.correctAnswers(), 1);
    QCOMPARE(canvas.wrongAnswers(), 2);

    // The next run counts again and forgets the answers.
    canvas.setActivityRunning(false);
    canvas.setActivityRunning(true);
    QCOMPARE(asked, 2);
    QCOMPARE(canvas.correctAnswers(), 0);
    QCOMPARE(canvas.wrongAnswers(), 0);
}

QTEST_MAIN(TestActivityScore)
#include "TestActivityScore.moc"
