// The table shape's sorting proxy sorts as QSortFilterProxyModel does, for
// every kind of value a table shows (texts with long shared starts, empty
// and missing values, numbers, dates, values of several kinds in one
// column), ascending and descending (equal values in the order they had),
// in every comparison mode, and keeps doing so while rows change, come and
// go under it.

#include "shapes/structured/GridSortProxy.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

using Values = std::function<QVariant(QRandomGenerator &)>;

// Fills two source models with the same random values, puts QSortFilterProxyModel over one and
// GridSortProxy over the other, and compares the source rows they show, view row by view row. A
// Values function draws one cell at a time from the generator it is given, and Pair passes each
// change on to both models, so a difference in order comes from the proxies. After an ascending
// and a descending sort, changes are made with the descending sort still in force, which also
// tests how the proxies place single rows.
QVariant pick(QRandomGenerator &random, const QVariantList &pool)
{
    return pool.at(random.bounded(pool.size()));
}

QVariantList texts()
{
    // "ab" followed by a null character has length 3, so it is a different value from "ab"
    // although it would look the same to code that stops at the null.
    QString nul = QStringLiteral("ab");
    nul.append(QChar(0));
    // Twenty texts for 600 rows give about 30 copies of each, so the order of equal values
    // matters. The "abcdefg" group has lengths 7, 8 and 9 with a common start, and the two emoji
    // share their first UTF-16 unit and differ in the second.
    return {QStringLiteral("Smith Anna"), QStringLiteral("Smith Anne"), QStringLiteral("Smith Ann"),
            QStringLiteral("Smith"), QStringLiteral("Smithson Jo"), QStringLiteral("smith anna"),
            QString(), QStringLiteral("Zoë"), QStringLiteral("Öztürk Ömer"), QStringLiteral("abcdefgh"),
            QStringLiteral("abcdefghi"), QStringLiteral("abcdefg"), QStringLiteral("ab"), nul,
            QStringLiteral("ab "), QStringLiteral("W12-004 / B"), QStringLiteral("W12-004 / A"),
            QStringLiteral("W2-100 / A"), QStringLiteral("\U0001F600 smile"), QStringLiteral("\U0001F601")};
}

/// Two models with the same rows, one sorted by QSortFilterProxyModel, one by
/// the grid's proxy; every change is made to both.
struct Pair
{
    Pair(int rows, const Values &values, QRandomGenerator &random)
    {
        for (int row = 0; row < rows; ++row) {
            // Drawn once per row and then given to both models; drawing inside the inner loop
            // would give them different data.
            const QVariant value = values(random);
            for (QStandardItemModel *model : {&reference, &tested})
                model->appendRow(item(value));
        }
        expected.setSourceModel(&reference);
        proxy.setSourceModel(&tested);
    }
    static QStandardItem *item(const QVariant &value)
    {
        // A QStandardItem belongs to one model, which takes ownership of it, so each model gets an
        // item of its own.
        auto *item = new QStandardItem;
        item->setData(value, Qt::DisplayRole);
        return item;
    }
    void set(int row, const QVariant &value)
    {
        for (QStandardItemModel *model : {&reference, &tested})
            model->setData(model->index(row, 0), value, Qt::DisplayRole);
    }
    void insert(int row, const QVariant &value)
    {
        for (QStandardItemModel *model : {&reference, &tested})
            model->insertRow(row, item(value));
    }
    void remove(int row, int count)
    {
        for (QStandardItemModel *model : {&reference, &tested})
            model->removeRows(row, count);
    }
    void sort(int column, Qt::SortOrder order)
    {
        expected.sort(column, order);
        proxy.sort(column, order);
    }
    /// The source rows in view order.
    static QVector<int> order(const QSortFilterProxyModel &model)
    {
        // For source values c, a, b sorted ascending the result is 1, 2, 0. Comparing row numbers
        // instead of values also shows when equal values are in a different order.
        QVector<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.mapToSource(model.index(row, 0)).row();
        return rows;
    }

    // The source models are declared before the proxies, so the proxies are destroyed first.
    QStandardItemModel reference;
    QStandardItemModel tested;
    QSortFilterProxyModel expected;
    GridSortProxy proxy;
};

} // namespace

// Lets a test data column hold the generator functions. The macro specialises a Qt template and so
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Values)

class TestGridSortProxy : public QObject
{
    Q_OBJECT

private slots:
    void sortsAsQtsProxyDoes_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("mode");
        const Values text = [](QRandomGenerator &r) { return pick(r, texts()); };
        const Values textOrNone = [](QRandomGenerator &r) {
            return r.bounded(5) == 0 ? QVariant() : pick(r, texts());
        };
        const Values numbers = [](QRandomGenerator &r) {
            // Gives -20 to 19, or no value in about one of six rows.
            return r.bounded(6) == 0 ? QVariant() : QVariant(int(r.bounded(40)) - 20);
        };
        const Values dates = [](QRandomGenerator &r) {
            // An invalid date and a missing value are different cases: the first is a QVariant
            // holding a null QDate, the second an invalid QVariant.
            if (r.bounded(8) == 0)
                return QVariant(QDate());
            return r.bounded(8) == 0 ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(r.bounded(30)));
        };
        const Values mixed = [](QRandomGenerator &r) {
            switch (r.bounded(4)) {
            case 0:
                return QVariant(int(r.bounded(10)));
            case 1:
                return QVariant(QDate(2024, 1, 1).addDays(r.bounded(5)));
            case 2:
                return QVariant();
            default:
                return pick(r, texts());
            }
        };
        for (int mode = 0; mode < 3; ++mode) {
            const char *name[] = {"case-sensitive", "case-insensitive", "locale-aware"};
            QTest::addRow("texts, %s", name[mode]) << text << mode;
            QTest::addRow("texts and none, %s", name[mode]) << textOrNone << mode;
        }
        // Numbers and dates are not compared as text, so the case and locale settings make no
        // difference to them and one mode is enough.
        QTest::newRow("numbers and none") << numbers << 0;
        QTest::newRow("dates, invalid ones and none") << dates << 0;
        QTest::newRow("several kinds") << mixed << 0;
    }
    void sortsAsQtsProxyDoes()
    {
        QFETCH(Values, values);
        QFETCH(int, mode);
        // The fixed seed makes each run use the same values and changes, so a failing step can be
        // repeated.
        QRandomGenerator random(4711);
        Pair pair(600, values, random);
        for (QSortFilterProxyModel *model : {static_cast<QSortFilterProxyModel *>(&pair.expected),
                                             static_cast<QSortFilterProxyModel *>(&pair.proxy)}) {
            // Mode 0 is plain case-sensitive, 1 ignores case, and 2 is locale-aware with the
            // case-sensitive setting kept.
            model->setSortCaseSensitivity(mode == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
            model->setSortLocaleAware(mode == 2);
        }
        // QFAIL returns from this lambda and not from the test, so callers that go on afterwards
        // check currentTestFailed.
        const auto same = [&](const char *step) {
            const QVector<int> expected = Pair::order(pair.expected);
            const QVector<int> got = Pair::order(pair.proxy);
            if (expected != got) {
                // Finds the first view row that differs. If one order is just longer than the
                // other, this is the length of the shorter one.
                int at = 0;
                while (at < expected.size() && at < got.size() && expected[at] == got[at])
                    ++at;
                QFAIL(qPrintable(QStringLiteral("%1: view row %2 differs").arg(QLatin1String(step)).arg(at)));
            }
        };
        pair.sort(0, Qt::AscendingOrder);
        same("ascending");
        if (QTest::currentTestFailed())
            return;
        // Equal values stay in the order the ascending sort gave them.
        pair.sort(0, Qt::DescendingOrder);
        same("descending");
        if (QTest::currentTestFailed())
            return;
        // Sorted as they change, come and go.
        for (int step = 0; step < 40; ++step) {
            const int row = int(random.bounded(pair.tested.rowCount()));
            switch (step % 3) {
            case 0:
                pair.set(row, values(random));
                break;
            case 1:
                pair.insert(row, values(random));
                break;
            default:
                // Removes 1 to 3 rows, but no more than there are from this row to the end; at the
                // last row that is 1.
                pair.remove(row, std::min(1 + int(random.bounded(3)), pair.tested.rowCount() - row));
                break;
            }
            same("after a change");
            if (QTest::currentTestFailed())
                return;
        }
        pair.sort(0, Qt::AscendingOrder);
        same("ascending again");
    }
};

QTEST_GUILESS_MAIN(TestGridSortProxy)
#include "TestGridSortProxy.moc"
