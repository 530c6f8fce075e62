// A text field that takes the focus while the program has made no keyboard of
// its own yet gets no keyboard window from the input method: with the
// program's keyboard environment, the virtual keyboard's input method would
// otherwise cover the whole screen with a panel of its own (black where
// nothing composes the screen). Real taps through XTest (xdotool) under a
// window manager, on an X server of the test's own.

#include "app/Startup.h"
#include "files/FileBrowser.h"
#include "ui/Dialog.h"
#include "ui/VirtualKeyboard.h"
#include "tests/PeerCheck.h"

#include <QApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

// Where the windows under test go: placed by the program, not left to the
// window manager, so that the taps land where Qt has them.
const QPoint windowPlace(300, 200);

QString xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

/// Counts the left-button releases that reach a widget.
class ReleaseCounter : public QObject
{
public:
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

/// A tap on the middle of `widget` with the X server's pointer; true once
/// the widget has had its release.
bool tap(QWidget *widget)
{
    ReleaseCounter counter;
    widget->installEventFilter(&counter);
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    const bool sent = QProcess::execute(xdotool(), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                    QString::number(at.y()), QStringLiteral("click"),
                                                    QStringLiteral("1")})
        == 0;
    const bool released = sent && QTest::qWaitFor([&] { return counter.releases > 0; }, 10000);
    widget->removeEventFilter(&counter);
    return released;
}

/// The shown top-level windows that belong to no widget of the program: the
/// input method's own panel is one.
QList<QWindow *> foreignWindows()
{
    QList<QWindow *> own;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (QWindow *window = widget->windowHandle())
            own.append(window);
    }
    QList<QWindow *> foreign;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !own.contains(window))
            foreign.append(window);
    }
    return foreign;
}

QString describe(const QList<QWindow *> &windows)
{
    QStringList parts;
    for (QWindow *window : windows)
        parts.append(QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(window->metaObject()->className()))
                         .arg(window->width())
                         .arg(window->height()));
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestInputMethodPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(!xdotool().isEmpty(), "xdotool is not installed");
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        setDialogSlideSuppressed(true);
        // A backdrop of one colour over the whole screen, as the start screen is.
        QPalette palette = m_backdrop.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x80, 0xa0));
        m_backdrop.setPalette(palette);
        m_backdrop.setAutoFillBackground(true);
        m_backdrop.setWindowFlags(Qt::FramelessWindowHint);
        m_backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        // Made first, so that no keyboard exists before the fields below.
        QVERIFY(!VirtualKeyboard::inputPanelMade());
    }

    // Before any keyboard of the program's own exists.
    void fieldsWithoutAKeyboardShowNoPanel_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Load File's name box") << QStringLiteral("load");
        QTest::newRow("a line edit of a plain window") << QStringLiteral("plain");
    }

    void fieldsWithoutAKeyboardShowNoPanel()
    {
        QFETCH(QString, field);
        QTemporaryDir folder;
        QWidget plain;
        FileBrowser browser(folder.path(), nullptr);
        QLineEdit *edit = nullptr;
        QWidget *window = nullptr;
        if (field == QLatin1String("load")) {
            // Given the file browser opened to load a lesson
            browser.setMode(FileBrowser::LoadFile);
            browser.move(windowPlace);
            browser.show();
            edit = browser.findChild<QLineEdit *>(QStringLiteral("fileNameBox"));
            window = &browser;
            QVERIFY(edit);
        } else {
            // Given a window with one text field
            auto *layout = new QVBoxLayout(&plain);
            layout->addWidget(edit = new QLineEdit);
            plain.resize(400, 100);
            plain.move(windowPlace);
            plain.show();
            window = &plain;
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // When the field is tapped once (it takes the focus) and once more
        // (a tap on a focused field asks for the input panel)
        QVERIFY(tap(edit));
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QVERIFY2(foreignWindows().isEmpty(), qPrintable(describe(foreignWindows())));
        QVERIFY(tap(edit));

        // Then the input method shows no keyboard window of its own
        QVERIFY2(foreignWindows().isEmpty(), qPrintable(describe(foreignWindows())));
        QVERIFY(!QGuiApplication::inputMethod()->isVisible());
        // and the field still takes what is typed on a hardware keyboard
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("abc"));
    }

    // The program's own keyboard comes up where a dialog asks for it, and
    // nothing else does.
    void saveFileShowsTheProgramsKeyboard()
    {
        QTemporaryDir folder;
        FileBrowser browser(folder.path(), nullptr);
        browser.setMode(FileBrowser::SaveFile);
        browser.move(windowPlace);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&browser));

        QLineEdit *name = browser.findChild<QLineEdit *>(QStringLiteral("fileNameBox"));
        QVERIFY(name);
        QVERIFY(tap(name));
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QPointer<VirtualKeyboard> keyboard = browser.findChild<VirtualKeyboard *>();
        QVERIFY(keyboard);
        QTRY_VERIFY(keyboard->isVisible());
        QVERIFY(tap(name));

        QVERIFY2(foreignWindows().isEmpty(), qPrintable(describe(foreignWindows())));
        QVERIFY(keyboard->isVisible());
    }

private:
    QWidget m_backdrop;
};

int main(int argc, char **argv)
{
    // The program's own start-up choice of input method.
    setKeyboardEnvironment();
    QApplication application(argc, argv);
    TestInputMethodPanel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestInputMethodPanel.moc"
