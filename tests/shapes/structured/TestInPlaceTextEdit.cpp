// The in-place edit of tags, quiz cards and groups: where the editor, the
// tool bar and the on-screen keyboard go, how the editor follows the text,
// which keys and actions end the edit, and the count of open editors.

#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/Page.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/InPlaceTextEdit.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/QuizToolbar.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagList.h"
#include "ui/IconSet.h"
#include "ui/VirtualKeyboard.h"

#include <QPointer>
#include <QTextEdit>
#include <QtTest>

namespace {

struct Board
{
    Board()
    {
        canvas.resize(1000, 800);
        canvas.setPage(page);
        canvas.show();
    }
    ~Board()
    {
        // Every edit left open ends, so no keyboard outlives the canvas.
        for (VirtualKeyboard *keyboard : canvas.findChildren<VirtualKeyboard *>())
            keyboard->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T>
    std::shared_ptr<T> add(QRectF rect)
    {
        auto shape = std::make_shared<T>(&canvas);
        shape->setCenter(rect.center());
        shape->setFrameSize(rect.size());
        page->addShape(shape);
        return shape;
    }
    QList<QTextEdit *> editors() const { return canvas.findChildren<QTextEdit *>(); }
    QTextEdit *editor() const { return editors().isEmpty() ? nullptr : editors().last(); }
    VirtualKeyboard *keyboard() const
    {
        const auto all = canvas.findChildren<VirtualKeyboard *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    /// The keyboard's place in canvas coordinates.
    QRect keyboardRect() const
    {
        VirtualKeyboard *k = keyboard();
        return QRect(canvas.mapFromGlobal(k->pos()), k->size());
    }

    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestInPlaceTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initIcons();
    }
    void cleanup()
    {
        flushDeletes();
        QCOMPARE(openTextEditors(), 0);
    }

    void freshTagOpensAtItsCornerAndShrinksToTheText()
    {
        Board board;
        auto tag = board.add<Tag>(QRectF(100, 100, 1, 1));
        tag->finish(tag);
        QCOMPARE(tag->boundingRect(), QRectF(100, 100, 64, 64));
        QTextEdit *editor = board.editor();
        QVERIFY(editor);
        QCOMPARE(editor->geometry(), QRect(100, 100, 300, 120));
        QCOMPARE(editor->frameStyle(), 0);
        QVERIFY(tag->isEditing());
        QVERIFY(tag->isLocked());
        QCOMPARE(openTextEditors(), 1);

        QTest::keyClicks(editor, QStringLiteral("A"));
        const double ideal = InPlaceTextEdit::idealTextSize(editor->document()).width();
        QCOMPARE(editor->width(), int(std::max(64.0, ideal + 40)));
        QVERIFY(editor->width() < 300);
        QCOMPARE(editor->height(), 120);
    }

    void cardOfFullSizeOpensAnEditorOfItsOwnSize()
    {
        Board board;
        auto card = board.add<QuizCard>(QRectF(100, 200, 250, 100));
        card->startEditing(false);
        QCOMPARE(board.editor()->geometry(), QRect(100, 200, 250, 100));
        QVERIFY(board.editor()->frameStyle() != 0);
    }

    void returnEndsTheEditKeypadEnterBreaksTheLine()
    {
        Board board;
        auto list = board.add<TagList>(QRectF(600, 100, 300, 10));
        auto tag = board.add<Tag>(QRectF(100, 100, 64, 64));
        board.add<Tag>(QRectF(300, 100, 64, 64));
        tag->startEditing(false);
        QPointer<QTextEdit> editor = board.editor();
        QPointer<VirtualKeyboard> keyboard = board.keyboard();
        QTest::keyClicks(editor, QStringLiteral("Sun"));
        QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(editor, QStringLiteral("rise"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("Sun\nrise"));
        QVERIFY(tag->isEditing());

        // Return ends the edit from inside the editor's own key event.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(tag->text(), QStringLiteral("Sun\nrise"));
        QVERIFY(!tag->isEditing());
        QVERIFY(!tag->isLocked());
        QVERIFY2(list->boundingRect().height() > 10, "the tag list is laid out again");
        QVERIFY(editor);
        flushDeletes();
        QVERIFY(!editor);
        QVERIFY(!keyboard);
        QCOMPARE(openTextEditors(), 0);

        // A second Return or closing the gone keyboard changes nothing.
        emit tag->enterPressed();
        QCOMPARE(tag->text(), QStringLiteral("Sun\nrise"));
    }

    void closingTheKeyboardKeepsTheTypedText()
    {
        Board board;
        auto group = board.add<Group>(QRectF(100, 100, 200, 225));
        group->setText(QStringLiteral("Fruit"));
        group->startEditing(false);
        QTest::keyClicks(board.editor(), QStringLiteral(" and nuts"));
        board.keyboard()->reject();
        QCOMPARE(group->text(), QStringLiteral("Fruit and nuts"));
        flushDeletes();
        QVERIFY(board.editors().isEmpty());
    }

    void keyboardPlacement_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QString>("where");
        QTest::newRow("tag below") << "tag" << QRectF(100, 100, 64, 64) << "below";
        QTest::newRow("tag near the bottom") << "tag" << QRectF(100, 700, 64, 64) << "above editor";
        QTest::newRow("tag near the right edge") << "tag" << QRectF(900, 100, 64, 64) << "right edge";
        QTest::newRow("card near the bottom") << "card" << QRectF(100, 600, 250, 150) << "above toolbar";
        QTest::newRow("group near the bottom") << "group" << QRectF(300, 560, 200, 225) << "above editor";
    }
    void keyboardPlacement()
    {
        QFETCH(QString, type);
        QFETCH(QRectF, frame);
        QFETCH(QString, where);
        Board board;
        if (type == "tag")
            board.add<Tag>(frame)->startEditing(false);
        else if (type == "card")
            board.add<QuizCard>(frame)->startEditing(false);
        else
            board.add<Group>(frame)->startEditing(false);
        const QRect editor = board.editor()->geometry();
        const QRect k = board.keyboardRect();
        QVERIFY(k.height() > 100);
        if (where == "below") {
            QCOMPARE(k.topLeft(), QPoint(editor.left(), editor.bottom() + 1));
        } else if (where == "above editor") {
            QCOMPARE(k.bottom() + 1, editor.top());
            QCOMPARE(k.left(), editor.left());
        } else if (where == "right edge") {
            QCOMPARE(k.right() + 1, board.canvas.width());
            QCOMPARE(k.top(), editor.bottom() + 1);
        } else {
            auto *toolbar = board.canvas.findChild<QuizToolbar *>();
            QVERIFY(toolbar);
            QCOMPARE(k.bottom() + 1, toolbar->geometry().top());
        }
    }

    void textIsSelectedWhole()
    {
        Board board;
        auto tag = board.add<Tag>(QRectF(100, 100, 64, 64));
        tag->setText(QStringLiteral("Text"));
        tag->startEditing(false);
        QCOMPARE(board.editor()->textCursor().selectedText(), QStringLiteral("Text"));

        auto other = board.add<Tag>(QRectF(300, 100, 64, 64));
        other->setText(QStringLiteral("Texts"));
        other->startEditing(false);
        QVERIFY(!board.editor()->textCursor().hasSelection());
        QCOMPARE(board.editor()->textCursor().position(), 5);
    }

    void twoEditsCountTwoUntilBothEnd()
    {
        Board board;
        auto a = board.add<Tag>(QRectF(100, 100, 64, 64));
        auto b = board.add<QuizCard>(QRectF(400, 300, 200, 300));
        a->startEditing(false);
        b->startEditing(false);
        QCOMPARE(openTextEditors(), 2);
        const QList<QTextEdit *> editors = board.editors();
        QCOMPARE(editors.size(), 2);
        QTest::keyClick(editors.first(), Qt::Key_Return);
        flushDeletes();
        QCOMPARE(openTextEditors(), 1);
        QTest::keyClick(editors.last(), Qt::Key_Return);
        flushDeletes();
        QCOMPARE(openTextEditors(), 0);
    }

    void shapeOffTheCanvasOpensNothing()
    {
        Tag tag;
        tag.startEditing(true);
        QVERIFY(!tag.isEditing());
        QCOMPARE(openTextEditors(), 0);
    }

    void shapeGoneWhileEditedClosesTheWidgets()
    {
        Board board;
        auto tag = board.add<Tag>(QRectF(100, 100, 64, 64));
        tag->startEditing(false);
        board.page->removeShape(tag);
        tag.reset();
        flushDeletes();
        QVERIFY(board.editors().isEmpty());
        QCOMPARE(openTextEditors(), 0);
    }
};

QTEST_MAIN(TestInPlaceTextEdit)
#include "TestInPlaceTextEdit.moc"
