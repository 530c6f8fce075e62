/*
 * Exercises a touch-driven rich-text editor inside a plain parent widget: copying, cutting and
 * pasting by menu, helper function or shortcut, replacing one context menu by the next, and
 * turning touch events into mouse events. Every test gets a fresh parent and editor from init, and
 * cleanup deletes both. The application clipboard is shared between the tests, so those that read
 * it first put known content there or trigger the copy themselves. Menu items are found by their
 * position and clicked with simulated mouse events, so the whole path from click to clipboard is
 * covered.
 */
#include "shapes/ink/TextEditEx.h"

#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QtTest>

namespace {

/// Counts the mouse presses and releases a widget receives.
class MouseCounter : public QObject
{
public:
    int presses = 0;
    int releases = 0;

protected:
    // Each comparison yields 0 or 1, so an event raises at most one counter. Returning false lets
    // the watched widget handle the event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::MouseButtonPress;
        releases += event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

void setClipboard(const QString &text, const QString &html = QString())
{
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(text);
    // Without HTML the clipboard offers plain text alone, which hasHtml() then reports as false.
    if (!html.isEmpty())
        data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);
}

MenuItem *menuItem(Menu *menu, const QString &text)
{
    // The items are in menu order: Copy, Cut, Paste.
    const QStringList order{QStringLiteral("Copy"), QStringLiteral("Cut"), QStringLiteral("Paste")};
    // The lookup goes by position among the menu's children, so "Paste" takes the item at index 2.
    // A new or reordered item needs the same change in the list above. An unknown text gives index
    // -1 and so null, which tap() cannot take.
    const QList<MenuItem *> items = menu->findChildren<MenuItem *>();
    const int index = order.indexOf(text);
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

/// The touch rich-text edit: its menu, its plain-text clipboard and its touch
/// sequences.
class TestTextEditEx : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_parent = new QWidget;
        m_parent->resize(600, 400);
        m_edit = new TextEditEx(m_parent);
        m_edit->setGeometry(10, 10, 400, 200);
        m_parent->show();
    }

    void cleanup()
    {
        // Qt deletes the children with their parent, so the editor goes too; m_edit dangles until
        // the next init().
        delete m_parent;
    }

    void copyAndCutNeedASelection()
    {
        setClipboard(QStringLiteral("kept"));
        // Setting the text leaves a cursor without a selection, so neither call below may touch
        // the text or the clipboard.
        m_edit->setPlainText(QStringLiteral("abc def"));
        copyPlainText(m_edit);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        cutPlainText(m_edit);
        QCOMPARE(m_edit->toPlainText(), QStringLiteral("abc def"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void menuCopyAndCutArePlain_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("left");
        QTest::newRow("copy") << QStringLiteral("Copy") << QStringLiteral("bold red");
        QTest::newRow("cut") << QStringLiteral("Cut") << QString();
    }

    void menuCopyAndCutArePlain()
    {
        QFETCH(QString, item);
        QFETCH(QString, left);
        m_edit->setHtml(QStringLiteral("<b style=\"color:#ff0000\">bold</b> red"));
        m_edit->selectAll();
        Menu *menu = TextEditEx::createContextMenu(m_edit);
        // The menu is a sibling of the editor, not its child, so its position is in the parent's
        // coordinates.
        QCOMPARE(menu->parentWidget(), m_parent);
        menu->show();
        tap(menuItem(menu, item));
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(!data->hasHtml());
        QCOMPARE(data->text(), QStringLiteral("bold red"));
        QCOMPARE(m_edit->toPlainText(), left);
    }

    void pasteIsPlainThenRichTextIsAccepted_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("shortcut") << false;
    }

    void pasteIsPlainThenRichTextIsAccepted()
    {
        QFETCH(bool, byMenu);
        // Starting from false means the last check can pass only if the paste itself turned rich
        // text on.
        m_edit->setAcceptRichText(false);
        setClipboard(QStringLiteral("rich"), QStringLiteral("<b style=\"color:#00ff00\">rich</b>"));
        m_edit->setFocus();
        if (byMenu) {
            Menu *menu = TextEditEx::createContextMenu(m_edit);
            menu->show();
            tap(menuItem(menu, QStringLiteral("Paste")));
        } else {
            QTest::keySequence(m_edit, QKeySequence::Paste);
        }
        QCOMPARE(m_edit->toPlainText(), QStringLiteral("rich"));
        QTextCursor cursor(m_edit->document());
        // At the end of the text, charFormat() describes the character before the cursor, the last
        // pasted one, so bold taken over from the HTML would show here.
        cursor.movePosition(QTextCursor::End);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));
        QVERIFY(m_edit->acceptRichText());
    }

    void keyboardCopyKeepsRichText()
    {
        m_edit->setHtml(QStringLiteral("<b>bold</b>"));
        m_edit->selectAll();
        m_edit->setFocus();
        // Unlike the menu items, the shortcut copies the selection with its formatting.
        QTest::keySequence(m_edit, QKeySequence::Copy);
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasHtml());
        QVERIFY(data->html().contains(QStringLiteral("font-weight")));
    }

    void secondMenuRequestReplacesTheFirst()
    {
        TextEditEx::installContextMenu(m_edit);
        emit m_edit->customContextMenuRequested(QPoint(20, 30));
        // A QPointer turns null when its object is deleted, so the check after the second request
        // proves the first menu is gone at once, without waiting for the event loop.
        QPointer<Menu> first = m_edit->contextMenu();
        QVERIFY(first);
        emit m_edit->customContextMenuRequested(QPoint(100, 50));
        QVERIFY(!first);
        const QList<Menu *> menus = m_parent->findChildren<Menu *>();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first(), m_edit->contextMenu());
        // The request's point is in the editor's coordinates. With the editor at (10, 10), (100,
        // 50) becomes (110, 60) in the parent.
        QCOMPARE(menus.first()->pos(), m_edit->mapToParent(QPoint(100, 50)));
        QVERIFY(menus.first()->isVisible());

        // Choosing an item closes the menu and forgets it.
        tap(menuItem(menus.first(), QStringLiteral("Copy")));
        QVERIFY(!m_edit->contextMenu());
    }

    void touchCancelEndsTheMouseSequence()
    {
        MouseCounter counter;
        m_edit->viewport()->installEventFilter(&counter);
        // The touch helper sends its points when the temporary is destroyed at the end of the
        // statement, so the press and the move arrive as two events.
        QTest::touchEvent(m_edit, m_device).press(0, QPoint(20, 20), m_edit);
        QTest::touchEvent(m_edit, m_device).move(0, QPoint(60, 25), m_edit);
        QCOMPARE(counter.presses, 1);
        QCOMPARE(m_edit->findChildren<EventDispatcher *>().size(), 1);

        QList<QTouchEvent::TouchPoint> points;
        QTouchEvent::TouchPoint point(0);
        point.setPos(QPointF(60, 25));
        point.setState(Qt::TouchPointReleased);
        points << point;
        // The touch helper has no cancel step, so the event is built by hand and sent straight to
        // the editor.
        QTouchEvent cancel(QEvent::TouchCancel, m_device, Qt::NoModifier, Qt::TouchPointReleased, points);
        QApplication::sendEvent(m_edit, &cancel);
        QCOMPARE(counter.releases, 1);
        // Carries out pending deleteLater() calls now, so that the dispatcher's removal can be
        // checked without an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_edit->findChildren<EventDispatcher *>().isEmpty());
    }

private:
    QWidget *m_parent = nullptr;
    TextEditEx *m_edit = nullptr;
    QTouchDevice *m_device = QTest::createTouchDevice();
};

QTEST_MAIN(TestTextEditEx)
#include "TestTextEditEx.moc"
