// The built-in on-screen keyboard: its QML page and layouts, the clear and smiley
// keys, dragging, pinching, closing and placement; the system keyboard stand-in.
#include "app/Platform.h"
#include "app/Settings.h"
#include "ui/Dialog.h"
#include "ui/Notification.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"
#include "tests/HangLimit.h"
#include "tests/QuietWait.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace {

// A dialog with two fields: "above" asks for the keyboard below it, "none" for no keyboard.
class FieldDialog : public Dialog
{
public:
    FieldDialog()
        : Dialog(nullptr, true)
    {
        auto *layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field"));
        other = new QLineEdit(this);
        other->setObjectName(QStringLiteral("other"));
        noKeyboard = new QLineEdit(this);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(noKeyboard);
        setupDialog();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            widgetFocused(old, now);
        });
        keyboard = new VirtualKeyboard(this);
        setGeometry(100, 100, 400, 200);
    }
    // Focus moves while the dialog's widgets go away must not reach a half-destroyed dialog.
    ~FieldDialog() override { disconnect(qApp, nullptr, this, nullptr); }
    VirtualKeyboard *virtualKeyboard() const { return keyboard; }
    int keyboardPlacement(QWidget *widget) override { return widget == noKeyboard ? 3 : 0; }

    QLineEdit *field;
    QLineEdit *other;
    QLineEdit *noKeyboard;
};

// A dialog inside a window, so it slides in when shown, with two fields that
// ask for the keyboard below them.
class SlidingFieldDialog : public Dialog
{
public:
    explicit SlidingFieldDialog(QWidget *window)
        : Dialog(window)
    {
        auto *layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        other = new QLineEdit(this);
        layout->addWidget(field);
        layout->addWidget(other);
        setupDialog();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            widgetFocused(old, now);
        });
        keyboard = new VirtualKeyboard(this);
        setGeometry(150, 100, 400, 200);
    }
    ~SlidingFieldDialog() override { disconnect(qApp, nullptr, this, nullptr); }
    VirtualKeyboard *virtualKeyboard() const { return keyboard; }
    int keyboardPlacement(QWidget *widget) override { return widget == field || widget == other ? 0 : 3; }

    QLineEdit *field;
    QLineEdit *other;
};

QQuickItem *findKey(QQuickItem *item, int code)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("key").isValid() && child->property("key").toInt() == code
            && child->inherits("QQuickItem") && child->width() > 0)
            return child;
        if (QQuickItem *found = findKey(child, code))
            return found;
    }
    return nullptr;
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

// Centre of a QML item in the quick widget's coordinates.
QPoint centreInView(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

constexpr int clearKeyCode = 0xE100;
constexpr int smileyKeyCode = 0xE000;

} // namespace

class TestVirtualKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void layoutsAndStyleCompile_data();
    void layoutsAndStyleCompile();
    void pageLoadsInOurStyle();
    void layoutLanguageFromSystemLanguages_data();
    void layoutLanguageFromSystemLanguages();

    void clearKeyEmptiesTheFocusedField();
    void smileyKeyTypesAndDoesNotClear();

    void oneFingerDragMovesOnlyOffTheKeys_data();
    void oneFingerDragMovesOnlyOffTheKeys();
    void pinchResizesWithinBounds_data();
    void pinchResizesWithinBounds();
    void tapOnCloseButtonHides();

    void placeNearEditor_data();
    void placeNearEditor();
    void focusShowsPlacesAndHides();
    void staysWhereTheUserDraggedIt();
    void placedAgainWhenTheDialogHasSlidIn_data();
    void placedAgainWhenTheDialogHasSlidIn();

    void systemKeyboardStartsAndCloses();
    void missingSystemKeyboardFallsBackWithNotice();

private:
    // A shown FieldDialog with its keyboard; the field without a keyboard has the focus.
    bool openDialog();

    QTouchDevice *touchScreen = nullptr;
    std::unique_ptr<FieldDialog> dialog;
    VirtualKeyboard *keyboard = nullptr;
    QSize initialKeyboardSize;
};

void TestVirtualKeyboard::initTestCase()
{
    touchScreen = QTest::createTouchDevice();
}

void TestVirtualKeyboard::init()
{
    setSystemKeyboard(false);
    setSuppressClickSynthesis(false);
}

bool TestVirtualKeyboard::openDialog()
{
    // Building the keyboard's QML page is the slow part, so a dialog is reused until
    // its keyboard was dragged (which sticks for the keyboard's life).
    if (dialog && keyboard->wasMovedByUser())
        dialog.reset();
    if (dialog) {
        keyboard->hide();
        keyboard->rootItem()->setProperty("keyboardSize", 600.0);
        keyboard->resize(initialKeyboardSize);
        if (QQuickItem *keys = findNamed(keyboard->rootItem(), QStringLiteral("keyboard")))
            keys->setProperty("symbolMode", false);
        dialog->move(100, 100);
    } else {
        dialog = std::make_unique<FieldDialog>();
        keyboard = dialog->virtualKeyboard();
        initialKeyboardSize = keyboard->size();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get(), HangLimit::kMs))
            return false;
    }
    // The focus window carries the input-method focus that the keys type into.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get(), HangLimit::kMs))
        return false;
    dialog->noKeyboard->setFocus();
    return QTest::qWaitFor([this] { return QApplication::focusWidget() == dialog->noKeyboard; });
}

void TestVirtualKeyboard::cleanupTestCase()
{
    dialog.reset();
    keyboard = nullptr;
}

void TestVirtualKeyboard::cleanup()
{
    Platform::closeSystemKeyboard();
    QTRY_VERIFY(!Platform::systemKeyboardRunning());
}

void TestVirtualKeyboard::layoutsAndStyleCompile_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator layouts(QStringLiteral(":/keyboard/layouts"), {QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
    int count = 0;
    while (layouts.hasNext()) {
        const QString path = layouts.next();
        QTest::newRow(qPrintable(path)) << path;
        ++count;
    }
    QTest::newRow("style") << QStringLiteral(":/keyboard_styles/QtQuick/VirtualKeyboard/Styles/kelpa/style.qml");
    QTest::newRow("page") << QStringLiteral(":/Keyboard.qml");
    QVERIFY2(count > 0, "no layouts in the resources");
}

void TestVirtualKeyboard::layoutsAndStyleCompile()
{
    QFETCH(QString, path);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));

    if (path.endsWith(QLatin1String("/main.qml"))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The clear key has a code of its own; the smiley's code would turn a smiley into a clear.
        QVERIFY(text.contains(QStringLiteral("key: 0xE100")));
        QVERIFY(!text.contains(QStringLiteral("0xE000")));
    }
}

void TestVirtualKeyboard::pageLoadsInOurStyle()
{
    QVERIFY(openDialog());
    QCOMPARE(keyboard->quickWidget()->status(), QQuickWidget::Ready);
    QQuickItem *root = keyboard->rootItem();
    QVERIFY(root);
    QQuickItem *panel = findNamed(root, QStringLiteral("panel"));
    QVERIFY(panel);
    QVERIFY(findNamed(panel, QStringLiteral("keyboard")));
    QCOMPARE(root->property("keyboardSize").toDouble(), 600.0);
    QVERIFY(keyboard->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(keyboard->windowType(), Qt::Tool);
    QCOMPARE(keyboard->focusPolicy(), Qt::NoFocus);
    // The window is at least as wide as the keys plus the margins.
    QVERIFY(keyboard->width() >= int(root->width()));
}

void TestVirtualKeyboard::layoutLanguageFromSystemLanguages_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");
    QTest::newRow("none") << QStringList() << QStringLiteral("en_GB");
    QTest::newRow("tag with dash") << QStringList{QStringLiteral("de-DE"), QStringLiteral("en")} << QStringLiteral("de_DE");
    QTest::newRow("first wins") << QStringList{QStringLiteral("fi-FI"), QStringLiteral("de-DE")} << QStringLiteral("fi_FI");
    QTest::newRow("language only") << QStringList{QStringLiteral("ru")} << QStringLiteral("ru_RU");
}

void TestVirtualKeyboard::layoutLanguageFromSystemLanguages()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);
    QCOMPARE(VirtualKeyboard::keyboardLayoutLanguage(uiLanguages), language);
}

void TestVirtualKeyboard::clearKeyEmptiesTheFocusedField()
{
    QVERIFY(openDialog());
    dialog->field->setText(QStringLiteral("lesson plan"));
    dialog->field->setFocus();
    QTRY_VERIFY(keyboard->isVisible());
    QQuickItem *clearKey = nullptr;
    QTRY_VERIFY((clearKey = findKey(keyboard->rootItem(), clearKeyCode)));
    QCOMPARE(clearKey->property("displayText").toString(), QStringLiteral("clear"));

    QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, centreInView(clearKey));
    QTRY_COMPARE(dialog->field->text(), QString());
    QCOMPARE(QApplication::focusWidget(), dialog->field);
}

void TestVirtualKeyboard::smileyKeyTypesAndDoesNotClear()
{
    QVERIFY(openDialog());
    dialog->field->setText(QStringLiteral("well done "));
    dialog->field->setFocus();
    QTRY_VERIFY(keyboard->isVisible());
    QQuickItem *symbols = nullptr;
    QTRY_VERIFY((symbols = findNamed(keyboard->rootItem(), QStringLiteral("keyboard"))));
    symbols->setProperty("symbolMode", true);
    QQuickItem *smiley = nullptr;
    QTRY_VERIFY((smiley = findKey(keyboard->rootItem(), smileyKeyCode)));

    QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, centreInView(smiley));
    QTRY_COMPARE(dialog->field->text(), QStringLiteral("well done :-)"));
}

void TestVirtualKeyboard::oneFingerDragMovesOnlyOffTheKeys_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("moves");
    QTest::newRow("title strip, short") << QStringLiteral("strip") << 3 << true;
    QTest::newRow("spacer above the keys") << QStringLiteral("spacer") << 40 << true;
    QTest::newRow("spacer, within the threshold") << QStringLiteral("spacer") << 5 << false;
    QTest::newRow("on a key") << QStringLiteral("key") << 40 << false;
}

void TestVirtualKeyboard::oneFingerDragMovesOnlyOffTheKeys()
{
    QFETCH(QString, where);
    QFETCH(int, distance);
    QFETCH(bool, moves);
    QVERIFY(openDialog());
    keyboard->move(200, 300);
    keyboard->show();
    QVERIFY(keyboard->windowHandle());
    const QPoint before = keyboard->pos();

    QWidget *target = keyboard;
    QPoint start(60, 10);
    if (where == QLatin1String("spacer")) {
        target = keyboard->quickWidget();
        start = QPoint(60, 20);
    } else if (where == QLatin1String("key")) {
        target = keyboard->quickWidget();
        QQuickItem *key = nullptr;
        QTRY_VERIFY((key = findKey(keyboard->rootItem(), Qt::Key_G)));
        start = centreInView(key);
    }
    // Positions go through the screen: the keyboard moves under the finger.
    const QPoint globalEnd = target->mapToGlobal(start) + QPoint(distance, 0);
    QTest::touchEvent(target, touchScreen).press(0, start, target);
    QTest::touchEvent(target, touchScreen).move(0, target->mapFromGlobal(globalEnd), target);
    QTest::touchEvent(target, touchScreen).release(0, target->mapFromGlobal(globalEnd), target);

    if (moves) {
        QCOMPARE(keyboard->pos(), before + QPoint(distance, 0));
        QVERIFY(keyboard->wasMovedByUser());
    } else {
        QCOMPARE(keyboard->pos(), before);
        QVERIFY(!keyboard->wasMovedByUser());
    }
}

void TestVirtualKeyboard::pinchResizesWithinBounds_data()
{
    QTest::addColumn<int>("spreadTo");
    QTest::addColumn<bool>("applied");
    // The fingers start 100 px apart; the page starts 600 px wide.
    QTest::newRow("wider, 900") << 150 << true;
    QTest::newRow("narrower, 480") << 80 << true;
    QTest::newRow("too narrow, 360") << 60 << false;
    QTest::newRow("just above the lower bound, 402") << 67 << true;
    QTest::newRow("just below the lower bound, 396") << 66 << false;
    QTest::newRow("too wide, 1800") << 300 << false;
}

void TestVirtualKeyboard::pinchResizesWithinBounds()
{
    QFETCH(int, spreadTo);
    QFETCH(bool, applied);
    QVERIFY(openDialog());
    keyboard->show();
    QVERIFY(keyboard->windowHandle());
    QQuickItem *root = keyboard->rootItem();
    const QSize before = keyboard->size();
    const double factor = spreadTo / 100.0;

    QTest::touchEvent(keyboard, touchScreen).press(0, QPoint(40, 10), keyboard).press(1, QPoint(140, 10), keyboard);
    QTest::touchEvent(keyboard, touchScreen).move(0, QPoint(40, 10), keyboard).move(1, QPoint(40 + spreadTo, 10), keyboard);

    if (applied) {
        QCOMPARE(root->property("keyboardSize").toDouble(), 600.0 * factor);
        QCOMPARE(keyboard->size(), before * factor);
    } else {
        QCOMPARE(root->property("keyboardSize").toDouble(), 600.0);
        QCOMPARE(keyboard->size(), before);
    }
    QTest::touchEvent(keyboard, touchScreen).release(0, QPoint(40, 10), keyboard).release(1, QPoint(40 + spreadTo, 10), keyboard);
    // After the pinch the window settles around the keys (20 ms after the
    // fingers leave), never narrower than they are.
    QVERIFY(waitPastTimersOf(20));
    QVERIFY(keyboard->width() >= qCeil(root->width()));
}

void TestVirtualKeyboard::tapOnCloseButtonHides()
{
    QVERIFY(openDialog());
    keyboard->show();
    QVERIFY(keyboard->windowHandle());
    const QPoint inClose = keyboard->closeButtonRect().center();
    QTest::touchEvent(keyboard, touchScreen).press(0, inClose, keyboard);
    QTest::touchEvent(keyboard, touchScreen).release(0, inClose, keyboard);
    QVERIFY(!keyboard->isVisible());
}

void TestVirtualKeyboard::placeNearEditor_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<bool>("nearScreenBottom");
    QTest::newRow("below") << 0 << false;
    QTest::newRow("above") << 1 << false;
    QTest::newRow("above the parent") << 2 << false;
    QTest::newRow("below, flipped above at the screen bottom") << 0 << true;
}

void TestVirtualKeyboard::placeNearEditor()
{
    QFETCH(int, placement);
    QFETCH(bool, nearScreenBottom);
    QVERIFY(openDialog());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (nearScreenBottom)
        dialog->move(100, screen.bottom() - dialog->height() + 20);
    QLineEdit *editor = dialog->field;
    const QPoint anchor = editor->mapToGlobal(QPoint(editor->rect().center().x(), editor->rect().bottom()));
    const QSize size = keyboard->size();

    keyboard->placeNear(editor, placement);

    QPoint expected = anchor;
    if (placement == 1)
        expected.ry() -= size.height() + 30;
    if (placement == 2)
        expected = dialog->mapToGlobal(QPoint(0, 0)) - QPoint(0, size.height());
    if (nearScreenBottom)
        expected.ry() -= size.height() + editor->height();
    expected.setX(qMin(expected.x(), screen.right() - size.width()));
    expected.setY(qMax(expected.y(), screen.top()));
    QCOMPARE(keyboard->pos(), expected);
    QVERIFY(screen.contains(keyboard->geometry()) || nearScreenBottom == false);
}

void TestVirtualKeyboard::focusShowsPlacesAndHides()
{
    QVERIFY(openDialog());
    dialog->field->setFocus();
    QTRY_VERIFY(keyboard->isVisible());
    auto globalRect = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    QVERIFY(!keyboard->geometry().intersects(globalRect(dialog->field)));
    dialog->other->setFocus();
    // Placed for the other field, and still clear of the one typed into.
    QTRY_VERIFY(!keyboard->geometry().intersects(globalRect(dialog->other)));
    QVERIFY(keyboard->isVisible());
    // The keyboard never took the focus from the field.
    QCOMPARE(QApplication::focusWidget(), dialog->other);
    dialog->noKeyboard->setFocus();
    QTRY_VERIFY(!keyboard->isVisible());
}

void TestVirtualKeyboard::staysWhereTheUserDraggedIt()
{
    QVERIFY(openDialog());
    dialog->field->setFocus();
    QTRY_VERIFY(keyboard->isVisible());
    const QPoint globalEnd = keyboard->mapToGlobal(QPoint(160, 60));
    QTest::touchEvent(keyboard, touchScreen).press(0, QPoint(60, 10), keyboard);
    QTest::touchEvent(keyboard, touchScreen).move(0, keyboard->mapFromGlobal(globalEnd), keyboard);
    QTest::touchEvent(keyboard, touchScreen).release(0, keyboard->mapFromGlobal(globalEnd), keyboard);
    QVERIFY(keyboard->wasMovedByUser());
    const QPoint dragged = keyboard->pos();

    dialog->other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog->other);
    QCOMPARE(keyboard->pos(), dragged);
    keyboard->placeNear(dialog->field, 1);
    QCOMPARE(keyboard->pos(), dragged);
}

void TestVirtualKeyboard::placedAgainWhenTheDialogHasSlidIn_data()
{
    QTest::addColumn<bool>("secondTapWhileSliding");
    QTest::newRow("one tap while it slides") << false;
    QTest::newRow("two taps while it slides, the keyboard left open") << true;
}

void TestVirtualKeyboard::placedAgainWhenTheDialogHasSlidIn()
{
    // A keyboard shown while its dialog slides up from the bottom of its
    // window is placed by a field that has not reached its place: once the
    // dialog is there, the keyboard is placed again, below the field and
    // clear of the dialog.
    QFETCH(bool, secondTapWhileSliding);
    // (the other tests' dialog would place its keyboard for these fields too)
    dialog.reset();
    keyboard = nullptr;
    QWidget window;
    window.setGeometry(0, 0, 1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SlidingFieldDialog slidingIn(&window);
    VirtualKeyboard *keys = slidingIn.virtualKeyboard();
    QVERIFY(keys->rootItem());
    slidingIn.show();
    QVERIFY(slidingIn.isSliding());
    // Held in mid-slide while the fields are tapped, so that the taps come
    // during the slide however slowly the machine runs.
    QPointer<QAbstractAnimation> slide = slidingIn.slideAnimation();
    QVERIFY(slide);
    slide->pause();
    slidingIn.field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(slidingIn.field));
    QVERIFY(keys->isVisible());
    QLineEdit *typedInto = slidingIn.field;
    if (secondTapWhileSliding) {
        slidingIn.other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(slidingIn.other));
        QVERIFY(keys->isVisible());
        typedInto = slidingIn.other;
    }
    QVERIFY2(slidingIn.isSliding(), "the taps came after the slide");
    QVERIFY(slide);
    slide->resume();

    QTRY_VERIFY_WITH_TIMEOUT(!slidingIn.isSliding(), HangLimit::kMs);
    const QRect dialogRect(slidingIn.mapToGlobal(QPoint(0, 0)), slidingIn.size());
    auto expected = [&](QLineEdit *editor) {
        // Below the field, centred on it, then moved below the dialog it overlapped.
        const int x = editor->mapToGlobal(QPoint(editor->rect().center().x(), 0)).x();
        return QPoint(x, dialogRect.bottom() + 4);
    };
    QTRY_COMPARE(keys->pos(), expected(typedInto));
    QVERIFY(keys->isVisible());
    QVERIFY(!keys->geometry().intersects(dialogRect));

    // The next tap, the keyboard still open, places it at once.
    QLineEdit *next = typedInto == slidingIn.field ? slidingIn.other : slidingIn.field;
    next->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(next));
    QCOMPARE(keys->pos(), expected(next));
}

void TestVirtualKeyboard::systemKeyboardStartsAndCloses()
{
    QVERIFY(openDialog());
    Platform::setSystemKeyboardCommand(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(!isSystemKeyboardVisible());
    // Nothing runs, so there is nothing to close.
    QVERIFY(!Platform::closeSystemKeyboard());

    setSystemKeyboard(true);
    dialog->field->setFocus();
    QTRY_VERIFY(isSystemKeyboardVisible());
    QVERIFY(!keyboard->isVisible());
    dialog->noKeyboard->setFocus();
    QTRY_VERIFY(!isSystemKeyboardVisible());
}

void TestVirtualKeyboard::missingSystemKeyboardFallsBackWithNotice()
{
    QVERIFY(openDialog());
    Platform::setSystemKeyboardCommand(QString(), {});
    setSystemKeyboard(true);
    dialog->field->setFocus();
    QTRY_VERIFY(keyboard->isVisible());
    QVERIFY(!isSystemKeyboardVisible());
    QVERIFY(dialog->findChild<Notification *>());
}

QTEST_MAIN(TestVirtualKeyboard)
#include "TestVirtualKeyboard.moc"
