// The on-screen keyboard's shift keys wherever the keyboard comes up: they
// show their arrow and work, and the letters of an empty field start as
// capitals.
#include "ui/Dialog.h"
#include "ui/EnterNameDialog.h"
#include "ui/VirtualKeyboard.h"
#include "tests/HangLimit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A dialog with two fields that ask for the keyboard below them.
class TwoFieldDialog : public Dialog
{
public:
    TwoFieldDialog()
        : Dialog(nullptr, true)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(first = new QLineEdit(this));
        layout->addWidget(second = new QLineEdit(this));
        setupDialog();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            widgetFocused(old, now);
        });
        keyboard = new VirtualKeyboard(this);
        setGeometry(100, 100, 400, 160);
    }
    ~TwoFieldDialog() override { disconnect(qApp, nullptr, this, nullptr); }
    VirtualKeyboard *virtualKeyboard() const { return keyboard; }
    int keyboardPlacement(QWidget *) override { return 0; }

    QLineEdit *first;
    QLineEdit *second;
};

QList<QQuickItem *> visibleKeys(QQuickItem *item, int code)
{
    QList<QQuickItem *> keys;
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->property("key").isValid() && child->property("key").toInt() == code && child->width() > 0)
            keys << child;
        keys << visibleKeys(child, code);
    }
    return keys;
}

QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The key's rectangle in the keyboard window's pixels.
QRect keyRect(VirtualKeyboard *keyboard, QQuickItem *key)
{
    const QRectF inScene = key->mapRectToScene(QRectF(0, 0, key->width(), key->height()));
    return QRect(keyboard->quickWidget()->mapTo(keyboard, inScene.topLeft().toPoint()), inScene.size().toSize());
}

// How much the middle of the key varies, in the channel that varies most:
// an arrow drawn on the key against its plain colour.
int iconContrast(const QImage &picture, const QRect &key)
{
    const QRect middle(key.x() + key.width() / 4, key.y() + key.height() / 4, key.width() / 2, key.height() / 2);
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int channels[3] = {c.red(), c.green(), c.blue()};
            for (int i = 0; i < 3; ++i) {
                low[i] = qMin(low[i], channels[i]);
                high[i] = qMax(high[i], channels[i]);
            }
        }
    }
    return qMax(high[0] - low[0], qMax(high[1] - low[1], high[2] - low[2]));
}

constexpr int clearKeyCode = 0xE100;

QPoint centreInView(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool focusIn(QWidget *window, QLineEdit *field)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, HangLimit::kMs))
        return false;
    field->setFocus();
    return QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }, HangLimit::kMs);
}

} // namespace

class TestKeyboardShift : public QObject
{
    Q_OBJECT

private slots:
    void shiftKeysShowAndWork_data();
    void shiftKeysShowAndWork();
};

void TestKeyboardShift::shiftKeysShowAndWork_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the column-name dialog") << "name";
    QTest::newRow("a second dialog, after the first closed") << "name again";
    QTest::newRow("the dialog's other field") << "other field";
    QTest::newRow("a keyboard made after the field took the focus") << "made later";
}

void TestKeyboardShift::shiftKeysShowAndWork()
{
    QFETCH(QString, where);
    // Given a keyboard shown for an empty field, in the row's way
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    VirtualKeyboard *keyboard = nullptr;
    std::unique_ptr<VirtualKeyboard> ownKeyboard;
    if (where.startsWith(QLatin1String("name"))) {
        if (where.endsWith(QLatin1String("again"))) {
            EnterNameDialog first;
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            QVERIFY(focusIn(&first, first.findChild<QLineEdit *>(QStringLiteral("nameBox"))));
            QTRY_VERIFY(first.findChild<VirtualKeyboard *>()->isVisible());
            first.reject();
        }
        auto *dialog = new EnterNameDialog;
        window.reset(dialog);
        dialog->setMessage(QStringLiteral("Enter column name"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        field = dialog->findChild<QLineEdit *>(QStringLiteral("nameBox"));
        keyboard = dialog->findChild<VirtualKeyboard *>();
        QVERIFY(focusIn(dialog, field));
    } else if (where == QLatin1String("other field")) {
        auto *dialog = new TwoFieldDialog;
        window.reset(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        keyboard = dialog->virtualKeyboard();
        QVERIFY(focusIn(dialog, dialog->first));
        QTRY_VERIFY(keyboard->isVisible());
        field = dialog->second;
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
    } else {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(field = new QLineEdit(window.get()));
        window->setGeometry(100, 100, 400, 60);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(focusIn(window.get(), field));
        ownKeyboard = std::make_unique<VirtualKeyboard>(nullptr);
        keyboard = ownKeyboard.get();
        keyboard->setOwnerWindow(window.get());
        keyboard->placeNear(field, 0);
        keyboard->show();
    }
    QVERIFY(keyboard && field);
    QTRY_VERIFY(keyboard->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));
    QCOMPARE(QApplication::focusWidget(), field);

    // Then both shift keys are enabled and show their arrow on the key, and
    // the letters start as capitals (the start of a sentence); a tap on shift
    // makes them small, the arrows still show, another tap makes capitals
    QList<QQuickItem *> shiftKeys;
    QTRY_COMPARE((shiftKeys = visibleKeys(keyboard->rootItem(), Qt::Key_Shift)).size(), 2);
    const auto arrowsShow = [&] {
        for (QQuickItem *shift : qAsConst(shiftKeys)) {
            if (!shift->isEnabled() || iconContrast(keyboard->grab().toImage(), keyRect(keyboard, shift)) <= 60)
                return false;
        }
        return true;
    };
    QList<QQuickItem *> letters;
    QTRY_VERIFY(!(letters = visibleKeys(keyboard->rootItem(), Qt::Key_Q)).isEmpty());
    QQuickItem *q = letters.first();
    QTRY_VERIFY(shiftKeys.first()->isEnabled() && shiftKeys.last()->isEnabled());
    QTRY_VERIFY(arrowsShow());
    QTRY_VERIFY(q->property("uppercased").toBool());
    // (the clear key keeps its label as written)
    const QList<QQuickItem *> clearKeys = visibleKeys(keyboard->rootItem(), clearKeyCode);
    QCOMPARE(clearKeys.size(), 1);
    QVERIFY(!clearKeys.first()->property("uppercased").toBool());
    QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, centreInView(shiftKeys.first()));
    QTRY_VERIFY(!q->property("uppercased").toBool());
    QTRY_VERIFY(arrowsShow());
    QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, centreInView(shiftKeys.last()));
    QTRY_VERIFY(q->property("uppercased").toBool());

    // A selection in the field shows no handles on the keyboard (they would
    // lie where the field's place in its own window falls on the keyboard's)
    field->setText(QStringLiteral("Review"));
    field->selectAll();
    QQuickItem *handles = nullptr;
    QTRY_VERIFY((handles = findNamed(keyboard->rootItem(), QStringLiteral("selectionControl"))));
    QCoreApplication::processEvents();
    QVERIFY(!handles->isVisible());
}

QTEST_MAIN(TestKeyboardShift)
#include "TestKeyboardShift.moc"
