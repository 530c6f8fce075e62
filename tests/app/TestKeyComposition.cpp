// Dead keys and compose-key sequences typed on an X keyboard reach text fields
// as one character while the input method is the built-in keyboard's. Real key
// presses through XTest (xdotool) on a German keyboard map, on a virtual X server
// of the test's own (key_composition.sh starts it and sets the map).

#include "app/Platform.h"
#include "app/Startup.h"
#include "shapes/ink/TextEditEx.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

namespace {

/// A focusable widget that takes no text input and records the keys it gets.
class KeyRecorder : public QWidget
{
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

/// Counts the key presses that reach windows from the X server, before the
/// composition sees them (filters installed later run first).
class KeyWatcher : public QObject
{
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

bool typeOnKeyboard(const QStringList &keys)
{
    const QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
    return QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments + keys) == 0;
}

QString xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

} // namespace

class TestKeyComposition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(!xdotool().isEmpty(), "xdotool is not installed");
        QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));
        auto *layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_line = new QLineEdit);
        layout->addWidget(m_rich = new TextEditEx);
        layout->addWidget(m_recorder = new KeyRecorder);
        m_window.resize(400, 300);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window, HangLimit::kMs));
        m_window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_window, HangLimit::kMs));
    }

    void deadKeysCompose_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("typed");
        const QStringList acuteE{"dead_acute", "e"};
        QTest::newRow("acute e") << false << acuteE << QStringLiteral("é");
        QTest::newRow("acute e in the text box editor") << true << acuteE << QStringLiteral("é");
        QTest::newRow("circumflex o between letters")
            << false << QStringList{"a", "dead_circumflex", "o", "b"} << QStringLiteral("aôb");
        QTest::newRow("grave, shifted A") << true << QStringList{"dead_grave", "A"} << QStringLiteral("À");
        QTest::newRow("acute twice") << false << QStringList{"dead_acute", "dead_acute"} << QStringLiteral("´");
        // as in the desktop's compose table
        QTest::newRow("acute space") << false << QStringList{"dead_acute", "space"} << QStringLiteral("'");
        QTest::newRow("compose key o e") << false << QStringList{"Multi_key", "o", "e"} << QStringLiteral("œ");
        QTest::newRow("no sequence keeps the letter") << false << QStringList{"dead_acute", "q", "x"}
                                                      << QStringLiteral("qx");
        QTest::newRow("plain letters") << true << QStringList{"x", "y", "z"} << QStringLiteral("xyz");
    }

    void deadKeysCompose()
    {
        QFETCH(bool, rich);
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        // Given an empty field with the focus
        m_line->clear();
        m_rich->clear();
        QWidget *field = rich ? static_cast<QWidget *>(m_rich) : m_line;
        field->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, HangLimit::kMs);
        auto text = [this, rich] { return rich ? m_rich->toPlainText() : m_line->text(); };

        // When the keys are pressed on the X keyboard
        QVERIFY(typeOnKeyboard(keys));

        // Then the field holds the composed text
        QTRY_COMPARE_WITH_TIMEOUT(text(), typed, HangLimit::kMs);
    }

    void focusChangeEndsASequence()
    {
        m_line->clear();
        m_rich->clear();
        m_line->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_line, HangLimit::kMs);
        KeyWatcher watcher;
        qApp->installEventFilter(&watcher);
        QVERIFY(typeOnKeyboard({QStringLiteral("dead_acute")}));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.keys.contains(Qt::Key_Dead_Acute), HangLimit::kMs);
        qApp->removeEventFilter(&watcher);
        m_rich->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_rich, HangLimit::kMs);
        QVERIFY(typeOnKeyboard({QStringLiteral("e")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_rich->toPlainText(), QStringLiteral("e"), HangLimit::kMs);
        QVERIFY(m_line->text().isEmpty());
    }

    void keysPassWhereNoTextIsTyped()
    {
        m_recorder->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_recorder, HangLimit::kMs);
        QVERIFY(typeOnKeyboard({QStringLiteral("dead_acute"), QStringLiteral("e")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->keys, (QList<int>{Qt::Key_Dead_Acute, Qt::Key_E}), HangLimit::kMs);
    }

private:
    QWidget m_window;
    QLineEdit *m_line = nullptr;
    TextEditEx *m_rich = nullptr;
    KeyRecorder *m_recorder = nullptr;
};

int main(int argc, char **argv)
{
    // The program's own start-up choices: the built-in keyboard's input method,
    // then key composition once the application object exists.
    setKeyboardEnvironment();
    QApplication application(argc, argv);
    Platform::installKeyComposition(&application);
    TestKeyComposition test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestKeyComposition.moc"
