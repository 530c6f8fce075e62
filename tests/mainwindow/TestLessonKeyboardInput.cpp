// The lesson scene's keyboard input panel comes with the first text input, not
// with the scene, and the keyboard behaves as when the scene held it from the
// start: no keyboard window of the input method's own, and the program's
// keyboard up with its keys for the first text box. With the virtual keyboard
// as the input method, on an X server of the test's own.

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Text.h"
#include "tests/HangLimit.h"
#include "ui/IconSet.h"
#include "ui/VirtualKeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWindow>
#include <QtTest>

namespace {

QQuickItem *sceneChild(MainWindow *window, const QString &name)
{
    QQuickWidget *scene = window->canvas()->quickWidget();
    QQuickItem *root = scene ? scene->rootObject() : nullptr;
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}

/// Shown windows that belong to no widget, such as a keyboard window the
/// input method makes itself.
QStringList foreignWindows()
{
    QStringList found;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->isVisible() && !window->inherits("QWidgetWindow"))
            found << QLatin1String(window->metaObject()->className());
    }
    return found;
}

bool hasKeys(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("key").isValid() && child->width() > 0)
            return true;
        if (hasKeys(child))
            return true;
    }
    return false;
}

} // namespace

class TestLessonKeyboardInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
    }
    void cleanupTestCase()
    {
        TextEditSession::setSystemKeyboardChooser({});
        LessonWindowServices::instance().reset();
    }
    void init()
    {
        window = new MainWindow;
        window->resize(1600, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, HangLimit::kMs));
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // First: no keyboard may have been made in the process before it.
    void fieldBeforeAnyKeyboardShowsNoForeignKeyboard();
    void textBoxKeyboardComesWithThePanel();

private:
    MainWindow *window = nullptr;
};

void TestLessonKeyboardInput::fieldBeforeAnyKeyboardShowsNoForeignKeyboard()
{
    // Given a lesson window whose scene is up, before any keyboard was made
    QVERIFY(!VirtualKeyboard::inputPanelMade());
    QVERIFY(window->canvas()->quickWidget() && window->canvas()->quickWidget()->rootObject());
    QVERIFY(!sceneChild(window, QStringLiteral("hiddenInput")));

    // When a field of the lesson window takes the focus and a tap asks for
    // the input panel
    auto *field = new QLineEdit(window);
    field->setGeometry(100, 100, 300, 40);
    field->show();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    QGuiApplication::inputMethod()->show();

    // Then the scene holds its input panel, and no window but the lesson's shows
    QTRY_VERIFY(sceneChild(window, QStringLiteral("hiddenInput")));
    QCoreApplication::processEvents();
    QVERIFY2(foreignWindows().isEmpty(), qPrintable(foreignWindows().join(QLatin1Char(' '))));
    QGuiApplication::inputMethod()->hide();
}

void TestLessonKeyboardInput::textBoxKeyboardComesWithThePanel()
{
    // Given a text box on the lesson's page
    QVERIFY(!sceneChild(window, QStringLiteral("hiddenInput")));
    auto box = std::make_shared<Text>(window->canvas());
    box->setHtml(QStringLiteral("word"));
    box->setBoundingRect(QRectF(200, 200, 300, 100));
    window->canvas()->addShape(box);

    // When it is edited
    box->startEditing(false);
    TextEditSession *edit = TextEditSession::of(box.get());
    QVERIFY(edit);

    // Then the scene's panel is there and the keyboard shows its keys, with
    // the editor holding the focus
    QVERIFY(sceneChild(window, QStringLiteral("hiddenInput")));
    QPointer<VirtualKeyboard> keyboard = edit->keyboard();
    QVERIFY(keyboard && QTest::qWaitForWindowExposed(keyboard, HangLimit::kMs));
    QTRY_VERIFY(keyboard->rootItem() && hasKeys(keyboard->rootItem()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()));
    QVERIFY2(foreignWindows().isEmpty(), qPrintable(foreignWindows().join(QLatin1Char(' '))));
    emit keyboard->rejected();
    QTRY_VERIFY(!keyboard);
}

QTEST_MAIN(TestLessonKeyboardInput)
#include "TestLessonKeyboardInput.moc"
