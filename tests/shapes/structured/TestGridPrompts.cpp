// The table shape's row menu and a schedule prompt run for real once, on the
// X server: the radial menu shown over the canvas, its notes item tapped,
// the record's name typed into the prompt that opens.

#include "tests/canvas/PointerFixture.h"

#include "app/EducationEdition.h"
#include "instruments/GroupConfig.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "ui/IconSet.h"
#include "ui/MenuItem.h"
#include "ui/RadialMenu.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

/// Once a modal dialog of class `className` shows, runs `act` on it.
void whenShown(const char *className, std::function<void(QDialog *)> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, className, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->inherits(className) || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(20);
}

} // namespace

class TestGridPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }

    void rowMenuEditsRecord()
    {
        HealthEdition e;
        Grid::setEdition(&e);
        PointerFixture f;
        f.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.canvas));
        auto *schedule = new MedicalSchedule;
        auto record = std::make_shared<MedicalRecord>();
        record->name = QStringLiteral("Old Name");
        schedule->addRecord(record);
        auto grid = std::make_shared<Grid>(schedule, &f.canvas);
        grid->setBoundingRect(QRectF(100, 100, 600, 300));
        f.page->addShape(grid);

        QWidget *menu = grid->holdMenu(QPointF(200, 190), &f.canvas);
        auto *radial = qobject_cast<RadialMenu *>(menu);
        QVERIFY(radial);
        radial->move(150, 150);
        radial->show();
        QVERIFY(QTest::qWaitForWindowExposed(radial));
        MenuItem *notes = nullptr;
        for (MenuItem *item : radial->findChildren<MenuItem *>()) {
            if (item->icon() == medicalNotesIcon.get())
                notes = item;
        }
        QVERIFY(notes);
        bool asked = false;
        whenShown("QInputDialog", [&](QDialog *dialog) {
            asked = true;
            auto *input = static_cast<QInputDialog *>(dialog);
            QCOMPARE(input->textValue(), QStringLiteral("Old Name"));
            input->setTextValue(QStringLiteral("New Name"));
            input->accept();
        });
        QTest::mouseClick(notes, Qt::LeftButton, Qt::NoModifier, notes->rect().center());
        QTRY_VERIFY(asked);
        QCOMPARE(record->name, QStringLiteral("New Name"));
        QCOMPARE(schedule->index(0, 1).data().toString(), QStringLiteral("New Name"));
        Grid::setEdition(nullptr);
    }
};

QTEST_MAIN(TestGridPrompts)
#include "TestGridPrompts.moc"
