// The substitution drag's feedback: the mark under the finger (gray over the
// ground, green over another player of the roster's team, red over the
// member's own player or one of the other team), the name of the player under
// the finger, the area the tool paints and what a release there does.

#include "tests/canvas/PointerFixture.h"

#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "sports/GameSettings.h"
#include "sports/SportPlayer.h"
#include "sports/SportSubstitutePlayers.h"
#include "sports/SportsField.h"
#include "ui/IconSet.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Runs one substitution drag per data row on a newly built soccer field with two teams, and
// compares the tool's icon, hover name, painted pixels and undo history with the row.
// initTestCase() fills the global group list first, because the field's settings name those
// groups. feedback() then picks the dragged member and the target, gives the tool a single point,
// paints it into an empty image and finishes it last, since finishing may change the players. The
// second test checks that the three mark renderers stay the same objects when another tool is
// created.
constexpr int kSoccer = 8;

QVector<GroupMember> makeMembers(const QString &prefix, int count)
{
    QVector<GroupMember> members;
    for (int i = 0; i < count; ++i) {
        GroupMember member = GroupMember::fromName(QStringLiteral("%1 %2").arg(prefix).arg(i + 1));
        member.id = QUuid::createUuid();
        // Numbers start at 100, so index 13, the benched lion, carries 113, which the release
        // check later looks for on the target.
        member.number = 100 + i;
        members << member;
    }
    return members;
}

/// Where the finger is.
enum class Over { Ground, HomePlayer, GuestPlayer };

/// Which player of the hovered side: the dragged member's own (home 0), or
/// another one (index 3).
enum class Which { Own, Other };

/// The dragged member: a benched lion, the lion of home player 0, or a
/// member without a name.
enum class Dragged { Benched, OnField, Nameless };

/// The hovered player's member: its group member, or nobody.
enum class Hovered { Named, Nobody };

/// Share of the opaque pixels in `area` of `image` that `test` accepts; -1
/// without opaque pixels.
template <typename Test>
double shareOf(const QImage &image, const QRect &area, Test test)
{
    int opaque = 0;
    int accepted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Antialiased edge pixels blend towards transparent, so they count neither for nor
            // against the colour.
            if (c.alpha() < 200)
                continue;
            ++opaque;
            accepted += test(c) ? 1 : 0;
        }
    }
    // The -1 makes a "> 0.9" check fail when nothing was painted, instead of dividing by zero.
    return opaque ? double(accepted) / opaque : -1;
}

// Counts even faintly covered pixels, unlike shareOf(), so a soft edge outside the allowed area is
// noticed too.
int opaquePixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// The red range keeps out black text and white: (128, 128, 128) passes, (0, 0, 0) does not. No
// colour can pass two of the three tests.
bool isGray(const QColor &c)
{
    return qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.red() > 90 && c.red() < 170;
}
bool isGreen(const QColor &c) { return c.green() > 90 && c.red() < 40 && c.blue() < 40; }
bool isRed(const QColor &c) { return c.red() > 200 && c.green() < 40 && c.blue() < 40; }

} // namespace

// The row values travel through QVariant, so the enums need metatypes. The macro has to stand
// outside the namespace and before the first addColumn().
Q_DECLARE_METATYPE(Over)
Q_DECLARE_METATYPE(Which)
Q_DECLARE_METATYPE(Dragged)
Q_DECLARE_METATYPE(Hovered)

class TestSubstituteFeedback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_lions = makeMembers(QStringLiteral("Lion"), 15);
        m_bears = makeMembers(QStringLiteral("Bear"), 15);
        groupList().addGroup(QStringLiteral("Lions"), m_lions);
        groupList().addGroup(QStringLiteral("Bears"), m_bears);
    }

    void feedback_data();
    void feedback();
    void marksAreSharedAndRecoloured();

private:
    QVector<GroupMember> m_lions;
    QVector<GroupMember> m_bears;
};

void TestSubstituteFeedback::feedback_data()
{
    QTest::addColumn<Dragged>("dragged");
    QTest::addColumn<Over>("over");
    QTest::addColumn<Which>("which");
    QTest::addColumn<Hovered>("hovered");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("hoverNamed");
    QTest::addColumn<bool>("changes");

    // Over the ground there is no target, so the "which" and "hovered" values of such a row are
    // only fillers.
    QTest::newRow("empty grass") << Dragged::Benched << Over::Ground << Which::Other << Hovered::Named << "gray"
                                 << false << false;
    QTest::newRow("same-team other player, benched member")
        << Dragged::Benched << Over::HomePlayer << Which::Other << Hovered::Named << "green" << true << true;
    QTest::newRow("same-team other player, member on the field")
        << Dragged::OnField << Over::HomePlayer << Which::Other << Hovered::Named << "green" << true << true;
    // Hover name and effect are independent: a player without a member shows no name, yet dropping
    // on it still changes the page.
    QTest::newRow("same-team player standing for nobody")
        << Dragged::Benched << Over::HomePlayer << Which::Other << Hovered::Nobody << "green" << false << true;
    QTest::newRow("own player") << Dragged::OnField << Over::HomePlayer << Which::Own << Hovered::Named << "red"
                                << true << false;
    QTest::newRow("other team's player")
        << Dragged::Benched << Over::GuestPlayer << Which::Other << Hovered::Named << "red" << true << false;
    QTest::newRow("other team's player standing for nobody")
        << Dragged::Benched << Over::GuestPlayer << Which::Other << Hovered::Nobody << "red" << false << false;
    QTest::newRow("member without a name over another player")
        << Dragged::Nameless << Over::HomePlayer << Which::Other << Hovered::Named << "green" << true << true;
    QTest::newRow("member without a name over the grass")
        << Dragged::Nameless << Over::Ground << Which::Other << Hovered::Named << "gray" << false << false;
}

void TestSubstituteFeedback::feedback()
{
    QFETCH(Dragged, dragged);
    QFETCH(Over, over);
    QFETCH(Which, which);
    QFETCH(Hovered, hovered);
    QFETCH(QString, color);
    QFETCH(bool, hoverNamed);
    QFETCH(bool, changes);

    PointerFixture f;
    GameSettings settings;
    settings.sport = kSoccer;
    settings.homeTeamName = QStringLiteral("Lions");
    settings.guestTeamName = QStringLiteral("Bears");
    auto field = std::make_shared<SportsField>(settings, &f.canvas);
    field->setCenter(QPointF(600, 500));
    field->setSize(QSizeF(600, 900));
    f.page->addShape(field);
    field->createPlayers(true);
    const auto home = field->homePlayers();
    const auto guests = field->guestPlayers();
    // Index 3 is read below for the "other" player, so each side needs at least four.
    QVERIFY(home.size() > 3 && guests.size() > 3);
    // The OnField rows take their member from this player, so it must stand for someone in the
    // group list.
    QVERIFY(groupList().findMember(home.first()->uuid()).hasId());

    GroupMember member = m_lions.at(13); // on the bench
    if (dragged == Dragged::OnField)
        member = groupList().findMember(home.first()->uuid());
    else if (dragged == Dragged::Nameless)
        member.name.clear();
    // Clearing the name touches only this local copy and leaves the id, so a nameless member can
    // still be dropped.
    QVERIFY(member.hasId());

    std::shared_ptr<SportPlayer> target;
    if (over != Over::Ground) {
        const auto &side = over == Over::HomePlayer ? home : guests;
        target = which == Which::Own ? side.first() : side.at(3);
        if (hovered == Hovered::Nobody)
            target->setUuid(QUuid());
    }
    // A null point marks the ground case and also keeps the search loop below running.
    QPointF point = target ? target->boundingRect().center() : QPointF();
    QString expectedHover;
    if (target && hovered == Hovered::Named)
        expectedHover = groupList().findMember(target->uuid()).name;
    if (!target) {
        // Grass well clear of every player (the canvas counts shapes within
        // 30 px of the finger).
        for (double y = 100; y < 900 && point.isNull(); y += 10) {
            for (double x = 350; x < 850; x += 10) {
                bool clear = true;
                for (const ShapePtr &shape : field->teamShapes())
                    clear = clear && !shape->boundingRect().adjusted(-60, -60, 60, 60).contains(QPointF(x, y));
                if (clear) {
                    // The break leaves only the inner loop; the outer one stops because the point
                    // is no longer null. The search starts at (350, 100), so a found point can't
                    // be null itself.
                    point = QPointF(x, y);
                    break;
                }
            }
        }
        QVERIFY(!point.isNull());
        // The canvas must agree that only the field is hit here, otherwise the gray rows would
        // test something else.
        QCOMPARE(f.canvas.shapeAt(point, false), ShapePtr(field));
    }

    auto tool = std::make_shared<SportSubstitutePlayers>(member, false, &f.canvas);
    QVERIFY(!tool->icon());
    tool->addPoint(point, 1);
    QSvgRenderer *expectedIcon = color == "gray"    ? SportSubstitutePlayers::grayIcon()
                                 : color == "green" ? SportSubstitutePlayers::greenIcon()
                                                    : SportSubstitutePlayers::redIcon();
    QCOMPARE(tool->icon(), expectedIcon);
    QCOMPARE(tool->hoverName(), expectedHover);
    // Checked against the row as well, because expectedHover comes from a lookup that could itself
    // turn out empty.
    QCOMPARE(!tool->hoverName().isEmpty(), hoverNamed);

    // 390 x 100 centred on the finger: the 90 px mark, a name either side.
    const QRectF area = tool->boundingRect();
    // The width is 90 for the mark plus 150 for each name column.
    QCOMPARE(area.size(), QSizeF(390, 100));
    QCOMPARE(area.center(), point);

    QImage image(1400, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        tool->paint(&painter);
    }
    const QRect inside = area.toAlignedRect();
    // Equal counts mean that the tool painted nothing outside its bounding rectangle.
    QCOMPARE(opaquePixels(image, image.rect()), opaquePixels(image, inside));
    const QRect mark = QRectF(point.x() - 45, point.y() - 45, 90, 90).toAlignedRect();
    auto test = color == "gray" ? isGray : color == "green" ? isGreen : isRed;
    QVERIFY2(shareOf(image, mark, test) > 0.9, qPrintable(QString::number(shareOf(image, mark, test))));
    // The names stand in the columns left and right of the mark, in black.
    const QRect left(inside.left(), inside.top(), int(point.x() - 45 - inside.left()), inside.height());
    // With the finger at x = 600 the area covers 405 to 794: the left column is 405 to 554, the
    // mark 555 to 644, and this one 646 to 794.
    const QRect right(int(point.x() + 46), inside.top(), int(inside.right() - point.x() - 45), inside.height());
    const bool leftText = opaquePixels(image, left) > 0;
    const bool rightText = opaquePixels(image, right) > 0;
    // The dragged member's name stands on the left, the hovered player's on the right.
    QCOMPARE(leftText, !member.name.isEmpty());
    QCOMPARE(rightText, hoverNamed);
    auto dark = [](const QColor &c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    if (leftText)
        QVERIFY(shareOf(image, left, dark) > 0.9);
    if (rightText)
        QVERIFY(shareOf(image, right, dark) > 0.9);

    // The release: only green changes the page, in one undo step.
    const int history = f.document.historySize();
    // Taken before finish(), which may give the target another id or place.
    const QUuid before = target ? target->uuid() : QUuid();
    const QRectF place = target ? target->boundingRect() : QRectF();
    tool->finish(tool);
    QCOMPARE(f.document.historySize(), history + (changes ? 1 : 0));
    if (target && !changes) {
        QCOMPARE(target->uuid(), before);
        QCOMPARE(target->boundingRect(), place);
    }
    if (changes && dragged == Dragged::OnField) {
        // The member's player and the target changed places.
        QCOMPARE(home.first()->boundingRect(), place);
    } else if (changes) {
        // A member from the bench has no player to swap, so the target takes over its id and
        // number.
        QCOMPARE(target->uuid(), member.id);
        QCOMPARE(target->number(), member.number);
    }
}

void TestSubstituteFeedback::marksAreSharedAndRecoloured()
{
    PointerFixture f;
    SportSubstitutePlayers first(m_lions.first(), false, &f.canvas);
    QSvgRenderer *gray = SportSubstitutePlayers::grayIcon();
    QSvgRenderer *green = SportSubstitutePlayers::greenIcon();
    QSvgRenderer *red = SportSubstitutePlayers::redIcon();
    QVERIFY(gray && green && red);
    QVERIFY(gray->isValid() && green->isValid() && red->isValid());
    QVERIFY(gray != green && green != red && gray != red);
    // Another member and the opposite flag must not make the tool load or recolour the marks anew,
    // so the pointers are compared.
    SportSubstitutePlayers second(m_bears.first(), true, &f.canvas);
    QCOMPARE(SportSubstitutePlayers::grayIcon(), gray);
    QCOMPARE(SportSubstitutePlayers::greenIcon(), green);
    QCOMPARE(SportSubstitutePlayers::redIcon(), red);
}

QTEST_MAIN(TestSubstituteFeedback)
#include "TestSubstituteFeedback.moc"
