// The activity's helpers (the start button and the tag list that the canvas
// adds beside the first tag or quiz card of a page) through undo and redo.
// Each row is a path a teacher can take: steps that add activity shapes,
// delete a helper or its shape, group and ungroup them. After every step,
// undo and redo:
//   - the page never holds two start buttons or two tag lists (on it or in
//     its groups);
//   - each undo gives back the page as it was before its step (the helpers
//     too: a helper comes and goes with the step that brought it), undoing
//     all gives the empty page, each redo the page after its step.

#include "tests/canvas/PointerFixture.h"
#include "tests/JsonDifference.h"

#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

QJsonObject savedForm(Page &page)
{
    QJsonObject json;
    page.save(json, nullptr);
    return json;
}

/// The page's shapes bottom to top by type, for messages.
QString stacking(const Page &page)
{
    QStringList types;
    for (const ShapePtr &shape : page.shapes())
        types << shape->typeName();
    return types.join(QLatin1Char(' '));
}

/// Empty when the page holds at most one helper of each kind, on it or in
/// its groups.
QString helperFault(const Page &page)
{
    int buttons = 0, lists = 0;
    QList<ShapePtr> pending = page.shapes();
    while (!pending.isEmpty()) {
        const ShapePtr shape = pending.takeFirst();
        buttons += shape->typeName() == QLatin1String("playButton");
        lists += shape->typeName() == QLatin1String("tagList");
        pending += shape->innerShapes();
    }
    if (buttons <= 1 && lists <= 1)
        return {};
    return QStringLiteral("%1 start buttons and %2 tag lists: %3").arg(buttons).arg(lists).arg(stacking(page));
}

} // namespace

class TestActivityHelpersUndo : public QObject
{
    Q_OBJECT

private:
    /// The last shape of `type` on the fixture's page, null when none.
    static ShapePtr last(PointerFixture &f, const char *type)
    {
        const QList<ShapePtr> shapes = f.page->shapes();
        for (auto it = shapes.crbegin(); it != shapes.crend(); ++it) {
            if ((*it)->typeName() == QLatin1String(type))
                return *it;
        }
        return nullptr;
    }

    /// Runs one step of a path; false when it found nothing to act on.
    static bool act(PointerFixture &f, const QString &step, int n)
    {
        const QPointF at(120 + 90 * n, 400 + 30 * (n % 3));
        if (step == QLatin1String("tag") || step == QLatin1String("card")) {
            ShapePtr shape;
            if (step == QLatin1String("tag")) {
                auto tag = std::make_shared<Tag>(&f.canvas);
                tag->setText(QStringLiteral("tag %1").arg(n));
                shape = tag;
            } else {
                auto card = std::make_shared<QuizCard>(&f.canvas);
                card->setText(QStringLiteral("card %1").arg(n));
                shape = card;
            }
            shape->setBoundingRect(QRectF(at, QSizeF(80, 60)));
            shape->setTimeStamp(quint64(n + 1));
            f.canvas.addShape(shape);
            return true;
        }
        if (step.startsWith(QLatin1String("delete "))) {
            static const QMap<QString, const char *> types{{QStringLiteral("delete list"), "tagList"},
                                                          {QStringLiteral("delete button"), "playButton"},
                                                          {QStringLiteral("delete tag"), "tag"},
                                                          {QStringLiteral("delete card"), "quizCard"}};
            const ShapePtr target = last(f, types.value(step, ""));
            if (!target)
                return false;
            f.canvas.deleteShape(target);
            f.canvas.finishPendingDeletes();
            return true;
        }
        if (step == QLatin1String("group tag and list") || step == QLatin1String("group card and button")) {
            const bool tags = step == QLatin1String("group tag and list");
            const ShapePtr shape = last(f, tags ? "tag" : "quizCard");
            const ShapePtr helper = last(f, tags ? "tagList" : "playButton");
            if (!shape || !helper)
                return false;
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(shape);
            f.canvas.toggleShapeSelection(helper);
            f.canvas.groupShapes();
            f.canvas.deselectAll();
            return true;
        }
        if (step == QLatin1String("ungroup")) {
            const ShapePtr group = last(f, "container");
            if (!group)
                return false;
            f.canvas.deselectAll();
            f.canvas.toggleShapeSelection(group);
            f.canvas.ungroupShapes();
            f.canvas.deselectAll();
            return true;
        }
        return false;
    }

private slots:
    void undoAndRedoKeepOneHelperOfEachKind_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a tag") << QStringList{"tag"};
        QTest::newRow("a quiz card, then a tag") << QStringList{"card", "tag"};
        QTest::newRow("tag list deleted, another tag") << QStringList{"tag", "delete list", "tag"};
        QTest::newRow("start button deleted, another card") << QStringList{"card", "delete button", "card"};
        QTest::newRow("start button deleted, a tag") << QStringList{"card", "delete button", "tag"};
        QTest::newRow("tag list deleted, then its tag") << QStringList{"tag", "delete list", "delete tag"};
        QTest::newRow("start button deleted, then its card") << QStringList{"card", "delete button", "delete card"};
        QTest::newRow("tag and list grouped, ungrouped") << QStringList{"tag", "group tag and list", "ungroup"};
        QTest::newRow("tag and list grouped, another tag") << QStringList{"tag", "group tag and list", "tag"};
        QTest::newRow("tag and list grouped, another tag, ungrouped")
            << QStringList{"tag", "group tag and list", "tag", "ungroup"};
        QTest::newRow("card and button grouped, another card, ungrouped")
            << QStringList{"card", "group card and button", "card", "ungroup"};
    }

    void undoAndRedoKeepOneHelperOfEachKind()
    {
        QFETCH(QStringList, steps);
        PointerFixture f;
        QVector<QJsonObject> forms{savedForm(*f.page)};
        // Every fault of the path, not only the first: a page that differs
        // after one undo may show the second helper at the next.
        QStringList faults;
        const auto check = [&](const QString &when, const QJsonObject *expected) {
            const QString fault = helperFault(*f.page);
            if (!fault.isEmpty())
                faults << QStringLiteral("%1: %2").arg(when, fault);
            const QString d = expected ? JsonDifference::firstDifference(*expected, savedForm(*f.page)) : QString();
            if (!d.isEmpty())
                faults << QStringLiteral("%1 gave another page: %2 (%3)").arg(when, d, stacking(*f.page));
        };
        for (int i = 0; i < steps.size(); ++i) {
            QVERIFY2(act(f, steps.at(i), i), qPrintable(QStringLiteral("nothing for step %1").arg(steps.at(i))));
            QCOMPARE(f.document.historyPosition(), i + 1);
            check(QStringLiteral("step %1").arg(steps.at(i)), nullptr);
            forms << savedForm(*f.page);
        }
        for (int k = steps.size(); k > 0; --k) {
            f.document.undo();
            check(QStringLiteral("undoing %1").arg(steps.at(k - 1)), &forms.at(k - 1));
        }
        for (int k = 1; k <= steps.size(); ++k) {
            f.document.redo();
            check(QStringLiteral("redoing %1").arg(steps.at(k - 1)), &forms.at(k));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TestActivityHelpersUndo)
#include "TestActivityHelpersUndo.moc"
