/*
 * Checks that the first letter tapped on the built-in keyboard reaches the text box being edited.
 * The test opens an edit on a canvas window, waits until the keyboard is exposed and the editor
 * has the focus, and clicks a key in the keyboard's Quick scene. The letter may first be in
 * composition, so text and preedit are read together until the keyboard closes.
 */
#include "shapes/ink/Text.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/TextEditEx.h"
#include "tests/HangLimit.h"
#include "ui/VirtualKeyboard.h"

#include <QQuickItem>
#include <QTextBlock>
#include <QTextLayout>
#include <QQuickWidget>
#include <QtTest>

namespace {

// Searches depth first and returns the first visible key with that code and a width above 0, or
// null. The isValid() test matters because a missing property would otherwise convert to 0.
QQuickItem *findKey(QQuickItem *item, int code)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("key").isValid() && child->property("key").toInt() == code
            && child->width() > 0)
            return child;
        if (QQuickItem *found = findKey(child, code))
            return found;
    }
    return nullptr;
}

QPoint centreInView(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

/// The text the keyboard is still composing at the editor's cursor.
QString preedit(QTextEdit *editor)
{
    const QTextBlock block = editor->textCursor().block();
    return block.layout() ? block.layout()->preeditAreaText() : QString();
}

} // namespace

/// Typing into a text box on the built-in keyboard, on a real X display.
class TestTextKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void firstTappedKeyArrives()
    {
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
        // Declared before the canvas, so it is destroyed after it.
        Document lesson;
        auto page = std::make_shared<Page>(&lesson);
        lesson.replacePages({page}, 0);
        Canvas canvas;
        canvas.resize(1200, 900);
        canvas.setDocument(&lesson);
        canvas.setPage(page);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas, HangLimit::kMs));
        canvas.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&canvas, HangLimit::kMs));

        auto box = std::make_shared<Text>(&canvas);
        box->setHtml(QStringLiteral("word"));
        box->setBoundingRect(QRectF(100, 100, 300, 100));
        canvas.addShape(box);
        box->startEditing(false);
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit && edit->keyboard());
        VirtualKeyboard *keyboard = edit->keyboard();
        QVERIFY(QTest::qWaitForWindowExposed(keyboard, HangLimit::kMs));
        QQuickItem *key = nullptr;
        // The key items may appear after the window does, so the search is repeated until it finds
        // one.
        QTRY_VERIFY(keyboard->rootItem() && (key = findKey(keyboard->rootItem(), Qt::Key_S)));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()));

        // The very first tap types: the letter shows at once (the keyboard
        // may still be composing it) and is part of the text when the
        // keyboard closes.
        QTest::mouseClick(keyboard->quickWidget(), Qt::LeftButton, {}, centreInView(key));
        // Appending the preedit gives the right word only because the cursor stands at the end:
        // "word" plus "s".
        QTRY_COMPARE(edit->editor()->toPlainText() + preedit(edit->editor()), QStringLiteral("words"));

        emit keyboard->rejected();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("words"));
        TextEditSession::setSystemKeyboardChooser({});
    }
};

QTEST_MAIN(TestTextKeyboard)
#include "TestTextKeyboard.moc"
