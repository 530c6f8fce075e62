// What a step changed of a page's shape list: given back to the list it
// left it gives the list at the other end exactly, whatever moved, left or
// joined; what it keeps follows what changed, not the list's length; given
// back to a list that changed since, it leaves alone what it does not name;
// and given back to a page that shapes left since, without a step, it gives
// the order the page had, less the shapes that left.

#include "document/Command.h"
#include "document/Page.h"
#include "document/ShapeListChange.h"
#include "shapes/media/Image.h"

#include <QtTest>

#include <random>

namespace {

using Scope = ShapeListChange::Scope;

QList<ShapePtr> makeShapes(int count)
{
    QList<ShapePtr> shapes;
    for (int i = 0; i < count; ++i) {
        auto shape = std::make_shared<Image>(QPixmap(), static_cast<QObject *>(nullptr));
        shape->setObjectName(QStringLiteral("s%1").arg(i));
        shapes.append(shape);
    }
    return shapes;
}

QString names(const QList<ShapePtr> &list)
{
    QStringList out;
    for (const ShapePtr &shape : list)
        out << shape->objectName();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestShapeListChange : public QObject
{
    Q_OBJECT

private slots:
    // Random lists and random edits of them (moves, removals, additions),
    // a few and many (the long lists with many edits are compared the
    // general way): forward gives the list after, back the list before; a
    // change of the order only does the same in the order's scope.
    void givesBackTheOtherEndExactly()
    {
        const QList<ShapePtr> pool = makeShapes(400);
        std::mt19937 random(7);
        const auto below = [&random](int n) { return int(random() % unsigned(std::max(n, 1))); };
        for (int trial = 0; trial < 2000; ++trial) {
            QList<ShapePtr> shuffled = pool;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            const bool many = trial % 10 == 0;
            const int size = many ? 100 + below(200) : below(25);
            const QList<ShapePtr> before = shuffled.mid(0, size);
            QList<ShapePtr> spare = shuffled.mid(size);
            QList<ShapePtr> after = before;
            const bool orderOnly = trial % 3 == 0;
            const int edits = many ? 40 + below(80) : 1 + below(orderOnly ? 4 : 6);
            for (int e = 0; e < edits; ++e) {
                const int kind = orderOnly ? 0 : below(3);
                if (kind == 0 && after.size() >= 2) {
                    const ShapePtr shape = after.takeAt(below(after.size()));
                    after.insert(below(after.size() + 1), shape);
                } else if (kind == 1 && !after.isEmpty()) {
                    after.removeAt(below(after.size()));
                } else if (kind == 2 && !spare.isEmpty()) {
                    after.insert(below(after.size() + 1), spare.takeFirst());
                }
            }
            const ShapeListChange change(before, after);
            const QString context = QStringLiteral("trial %1: %2 -> %3").arg(trial).arg(names(before), names(after));
            QVERIFY2(change.isEmpty() == (before == after), qPrintable(context));
            QVERIFY2(change.applied(before, true, Scope::Content) == after, qPrintable(context));
            QVERIFY2(change.applied(after, false, Scope::Content) == before, qPrintable(context));
            if (orderOnly) {
                QVERIFY2(change.applied(before, true, Scope::Order) == after, qPrintable(context));
                QVERIFY2(change.applied(after, false, Scope::Order) == before, qPrintable(context));
            }
        }
    }

    // One shape raised, lowered or moved among 10,000, a few removed or added:
    // the change keeps a place for each shape that took one, not the lists.
    void keepsWhatChangedNotTheList()
    {
        const QList<ShapePtr> before = makeShapes(10000);
        QList<ShapePtr> raised = before;
        raised.move(10, raised.size() - 1);
        QCOMPARE(ShapeListChange(before, raised).size(), 2);
        QList<ShapePtr> lowered = before;
        lowered.move(9000, 0);
        QCOMPARE(ShapeListChange(before, lowered).size(), 2);
        QList<ShapePtr> moved = before;
        moved.move(5000, 20);
        QCOMPARE(ShapeListChange(before, moved).size(), 2);
        QList<ShapePtr> erased = before;
        erased.removeAt(7000);
        erased.removeAt(100);
        QCOMPARE(ShapeListChange(before, erased).size(), 2);
        QList<ShapePtr> grouped = before;
        grouped.removeAt(4000);
        grouped.removeAt(300);
        grouped.insert(300, makeShapes(1).first());
        QCOMPARE(ShapeListChange(before, grouped).size(), 3);
        QVERIFY(ShapeListChange(before, before).isEmpty());
    }

    // Given back to a list that changed since: a shape it moved that is no
    // longer on the list stays off it, in either scope; a shape it does not
    // name keeps its place among its neighbours; one that went since the
    // change is not put back, one that came since stays.
    void leavesAloneWhatItDoesNotName()
    {
        const QList<ShapePtr> s = makeShapes(6);
        const ShapePtr a = s[0], b = s[1], c = s[2], d = s[3], x = s[4], y = s[5];
        // a raised over b, c and d.
        const ShapeListChange raised({a, b, c, d}, {b, c, d, a});
        QCOMPARE(raised.applied({b, c, d}, false, Scope::Order), (QList<ShapePtr>{b, c, d}));
        QCOMPARE(raised.applied({b, c, d}, false, Scope::Content), (QList<ShapePtr>{b, c, d}));
        QCOMPARE(raised.applied({b, x, c, d, a}, false, Scope::Order), (QList<ShapePtr>{a, b, x, c, d}));
        // b taken off the list, x put on top.
        const ShapeListChange erased({a, b, c}, {a, c, x});
        QCOMPARE(erased.applied({a, c, x, y}, false, Scope::Content), (QList<ShapePtr>{a, b, c, y}));
        QCOMPARE(erased.applied({a, c, y}, false, Scope::Content), (QList<ShapePtr>{a, b, c, y}));
        QCOMPARE(erased.applied({a, b, c, y}, true, Scope::Content), (QList<ShapePtr>{a, c, x, y}));
        // The shape it lay on went since: it still comes back once.
        const QList<ShapePtr> without = erased.applied({c, x}, false, Scope::Content);
        QCOMPARE(without.count(b), 1);
        QCOMPARE(without.size(), 2);
    }

    // Shapes that leave a page after a step without one of their own (a
    // card dropped onto a board, a picture attached to a card): the step
    // given back, either way, gives the page the order at its other end,
    // less those shapes, also when a shape it placed by lay on one of them
    // (bottom to top a, card, b, c; b raised; the card leaves; undo gives
    // a, b, c). Random lists, edits and departures, one shape gone and many.
    void aPlaceByAShapeThatLeftIsFoundBelowIt_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("gone");
        QTest::newRow("undo, one shape gone") << false << 1;
        QTest::newRow("undo, a few gone") << false << 3;
        QTest::newRow("undo, many gone") << false << 12;
        QTest::newRow("redo, one shape gone") << true << 1;
        QTest::newRow("redo, a few gone") << true << 3;
    }
    void aPlaceByAShapeThatLeftIsFoundBelowIt()
    {
        QFETCH(bool, forward);
        QFETCH(int, gone);
        // The example first.
        {
            const QList<ShapePtr> s = makeShapes(4);
            const ShapePtr a = s[0], card = s[1], b = s[2], c = s[3];
            Page page;
            page.setShapes({a, card, c, b}, false);
            const ShapeListChange raised({a, card, b, c}, {a, card, c, b});
            page.removeShape(card);
            page.applyChange(raised, false, Scope::Order, false);
            QCOMPARE(names(page.shapes()), names({a, b, c}));
        }
        const QList<ShapePtr> pool = makeShapes(120);
        std::mt19937 random(11 + quint32(gone) + (forward ? 100 : 0));
        const auto below = [&random](int n) { return int(random() % unsigned(std::max(n, 1))); };
        for (int trial = 0; trial < 800; ++trial) {
            QList<ShapePtr> shuffled = pool;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            const QList<ShapePtr> before = shuffled.mid(0, gone + 2 + below(30));
            QList<ShapePtr> spare = shuffled.mid(before.size());
            QList<ShapePtr> after = before;
            const bool orderOnly = trial % 2 == 0;
            for (int e = 0, edits = 1 + below(5); e < edits; ++e) {
                const int kind = orderOnly ? 0 : below(3);
                if (kind == 0 && after.size() >= 2) {
                    const ShapePtr shape = after.takeAt(below(after.size()));
                    after.insert(below(after.size() + 1), shape);
                } else if (kind == 1 && after.size() > gone + 1) {
                    after.removeAt(below(after.size()));
                } else if (kind == 2 && !spare.isEmpty()) {
                    after.insert(below(after.size() + 1), spare.takeFirst());
                }
            }
            const ShapeListChange change(before, after);
            // Which shapes leave the page at the step's end, one by one.
            QList<ShapePtr> left, remaining = forward ? before : after;
            for (int k = 0; k < gone && !remaining.isEmpty(); ++k)
                left << remaining.takeAt(below(remaining.size()));
            QList<ShapePtr> expected = forward ? after : before;
            for (const ShapePtr &shape : qAsConst(left))
                expected.removeAll(shape);
            const QString context = QStringLiteral("trial %1: %2 -> %3, then %4 left")
                                        .arg(trial)
                                        .arg(names(before), names(after), names(left));
            const QList<Scope> scopes = orderOnly ? QList<Scope>{Scope::Order, Scope::Content} : QList<Scope>{Scope::Content};
            for (Scope scope : scopes) {
                // The page as the step left it, then the shapes leave it.
                Page page;
                page.setShapes(forward ? after : before, false);
                page.setShapes(forward ? before : after, false);
                for (const ShapePtr &shape : qAsConst(left))
                    page.removeShape(shape);
                page.applyChange(change, forward, scope, false);
                QVERIFY2(names(page.shapes()) == names(expected),
                         qPrintable(QStringLiteral("%1: %2, not %3").arg(context, names(page.shapes()), names(expected))));
            }
        }
    }

    // A shape given its place above one that left just above it, and moved
    // since: where it lay when the other one left counts. At the step's end
    // l, p, s, t (t on top; at the other end t lies at the bottom), s is put
    // onto t without a step and leaves; the step goes to its other end and
    // back: t goes to the bottom, then on top again.
    void aShapeThatMovedSinceTheOneAboveItLeftFindsItsPlace_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("undo and redo") << false;
        QTest::newRow("redo and undo") << true;
    }
    void aShapeThatMovedSinceTheOneAboveItLeftFindsItsPlace()
    {
        QFETCH(bool, forward);
        const QList<ShapePtr> shapes = makeShapes(4);
        const ShapePtr l = shapes[0], p = shapes[1], s = shapes[2], t = shapes[3];
        const QList<ShapePtr> end{l, p, s, t}, other{t, l, p, s};
        // Given back forward (redone) or not (undone), the change goes to `end`.
        const ShapeListChange change(forward ? other : end, forward ? end : other);
        Page page;
        page.setShapes(end, false);
        page.setShapes({l, p, t, s}, false);
        page.removeShape(s);
        page.applyChange(change, !forward, Scope::Order, false);
        QCOMPARE(names(page.shapes()), names({t, l, p}));
        page.applyChange(change, forward, Scope::Order, false);
        QCOMPARE(names(page.shapes()), names({l, p, t}));
    }

    // The raises a step takes on (selecting a shape raises it) find their
    // places the same way: a, card, b, c; b raised; the card leaves; a
    // raised: undoing the step's raises gives a, b, c, redoing them c, b, a.
    void raisesTakenOnFindThePlaceBelowAShapeThatLeft()
    {
        const QList<ShapePtr> s = makeShapes(4);
        const ShapePtr a = s[0], card = s[1], b = s[2], c = s[3];
        auto page = std::make_shared<Page>();
        page->setShapes({a, card, b, c}, false);
        Command step;
        page->bringToFront({b});
        step.amendOrder(page, {a, card, b, c});
        page->removeShape(card);
        const QList<ShapePtr> beforeRaise = page->shapes();
        page->bringToFront({a});
        step.amendOrder(page, beforeRaise);
        QCOMPARE(names(page->shapes()), names({c, b, a}));
        step.undoAmendments();
        QCOMPARE(names(page->shapes()), names({a, b, c}));
        step.redoAmendments();
        QCOMPARE(names(page->shapes()), names({c, b, a}));
    }
};

QTEST_MAIN(TestShapeListChange)
#include "TestShapeListChange.moc"
