// The in-place edit of tags, quiz cards and groups: where the editor, the
// tool bar and the on-screen keyboard go, how the editor follows the text,
// which keys and actions end the edit, the count of open editors, and what
// the board's scene shows of the shape while and after it is edited.

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayerTile.h"
#include "canvas/RestingLayers.h"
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

// Puts tags, quiz cards and groups on a shown canvas, opens their edit and works it through the
// QTextEdit and VirtualKeyboard that appear. Board finds these widgets among the canvas's children
// instead of asking the shape, and takes the last one found. Closed widgets are removed by
// deferred deletion, so tests call flushDeletes before they check that a widget is gone. The scene
// test instead compares grabbed frames and counts painted pixels in the resting layers.
struct Board
{
    Board()
    {
        // The placement test counts on this size: a frame at y 700 has 100 pixels below its top,
        // and one at x 900 has 100 to the right of its left edge.
        canvas.resize(1000, 800);
        canvas.setPage(page);
        canvas.show();
    }
    ~Board()
    {
        // Every edit left open ends, so no keyboard outlives the canvas.
        for (VirtualKeyboard *keyboard : canvas.findChildren<VirtualKeyboard *>())
            keyboard->reject();
        // Delivers the deletions left by the closed edits while the canvas, their parent, still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T>
    std::shared_ptr<T> add(QRectF rect)
    {
        // The rectangle is passed on as centre and size: QRectF(100, 100, 64, 64) becomes centre
        // (132, 132) and size 64 x 64.
        auto shape = std::make_shared<T>(&canvas);
        shape->setCenter(rect.center());
        shape->setFrameSize(rect.size());
        page->addShape(shape);
        return shape;
    }
    QList<QTextEdit *> editors() const { return canvas.findChildren<QTextEdit *>(); }
    // Gives null when no edit is open. With several open it is the last one found, so tests that
    // need a certain editor take it from editors().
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
        // The keyboard's position is a screen position, while the editor's geometry is relative to
        // the canvas; mapping it makes the two comparable. A keyboard has to be open, as its
        // pointer is used unchecked.
        return QRect(canvas.mapFromGlobal(k->pos()), k->size());
    }

    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

// Carries out pending deleteLater calls for all objects. A test function does not return to the
// event loop between its steps, so without this the closed widgets would still be there.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Pixels of `area` in which two frames differ.
int differing(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    // Clipped to both images, so no pixel outside either is read; parts that just one of them has
    // are not compared.
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

/// Pixels of the resting layers' tiles in `area` (page pixels) that hold
/// paint.
int paintedInLayers(RestingLayers *layers, const QRect &area)
{
    // Tiles are painted on demand, so pending changes are painted first; otherwise the count would
    // describe an earlier state.
    layers->paintDirty();
    int count = 0;
    for (RestingLayerTile *tile : layers->tiles()) {
        const QImage &image = tile->image();
        const QRect part = tile->pageRect().intersected(area);
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                // Turns a page pixel into a pixel of the tile's image: for a tile starting at
                // (256, 0), page pixel (300, 20) is image pixel (44, 20).
                const QPoint p = QPoint(x, y) - tile->pageRect().topLeft();
                // The bounds check comes first, so a pixel outside the image is never read. Any
                // alpha above 0 counts as paint, however faint.
                count += image.rect().contains(p) && qAlpha(image.pixel(p)) != 0;
            }
        }
    }
    return count;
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
    // QtTest runs this after each test function, when its Board is already destroyed, so an editor
    // that is still counted fails the test that left it open.
    void cleanup()
    {
        flushDeletes();
        QCOMPARE(openTextEditors(), 0);
    }

    void freshTagOpensAtItsCornerAndShrinksToTheText()
    {
        Board board;
        // A frame of 1 x 1 stands for a tag that was placed but not drawn out to a size; finish
        // brings it to 64 x 64 and opens the edit.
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
        // The editor is as wide as the text plus 40, but at least 64: an ideal width of 10 gives
        // 64, and one of 100 gives 140. The height stays at 120.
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
        // Unlike the fresh tag's editor, which is larger than its tag and has no frame, this one
        // matches the card exactly and has a frame.
        QCOMPARE(board.editor()->geometry(), QRect(100, 200, 250, 100));
        QVERIFY(board.editor()->frameStyle() != 0);
    }

    void returnEndsTheEditKeypadEnterBreaksTheLine()
    {
        Board board;
        // The list starts with a height of 10, so a greater height after the edit shows that it
        // was laid out again.
        auto list = board.add<TagList>(QRectF(600, 100, 300, 10));
        auto tag = board.add<Tag>(QRectF(100, 100, 64, 64));
        board.add<Tag>(QRectF(300, 100, 64, 64));
        tag->startEditing(false);
        // A QPointer turns null when its object is deleted, which lets the test see the exact
        // moment the widgets go.
        QPointer<QTextEdit> editor = board.editor();
        QPointer<VirtualKeyboard> keyboard = board.keyboard();
        QTest::keyClicks(editor, QStringLiteral("Sun"));
        // The keypad's key arrives as Key_Enter and the main one as Key_Return; the edit has to
        // tell them apart.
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
        // The editor must still exist here: it was handling the key event that ended the edit, and
        // deleting it at once would destroy an object whose own code is still running. It goes
        // with the deferred deletions.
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
        // The typed text is added at the end, so the edit has to open with the cursor after
        // "Fruit" and nothing selected.
        QTest::keyClicks(board.editor(), QStringLiteral(" and nuts"));
        // Rejecting the keyboard ends the edit as Return does and keeps the text; it does not undo
        // the typing.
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
        // Makes sure the keyboard has a real size, as the rows near the bottom and the right edge
        // depend on it not fitting there.
        QVERIFY(k.height() > 100);
        if (where == "below") {
            // QRect::bottom() is the last row inside the rectangle, so the first free row is one
            // further: an editor at y 100 with height 120 ends at 219 and the keyboard starts at
            // 220. The other cases add 1 for the same reason.
            QCOMPARE(k.topLeft(), QPoint(editor.left(), editor.bottom() + 1));
        } else if (where == "above editor") {
            QCOMPARE(k.bottom() + 1, editor.top());
            QCOMPARE(k.left(), editor.left());
        } else if (where == "right edge") {
            QCOMPARE(k.right() + 1, board.canvas.width());
            QCOMPARE(k.top(), editor.bottom() + 1);
        } else {
            // A card's edit also has a tool bar above the editor, so a keyboard that has to go up
            // is placed above the tool bar and not just above the editor.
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
        // The exact text "Text" opens selected, so typing replaces it. "Texts" below opens with
        // the cursor after its fifth character, so a text that merely starts the same way is left
        // unselected.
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
        // The list is taken while both edits are open, the tag's editor first. After the first one
        // is deleted its pointer in the list is no longer valid, and just the last is used.
        const QList<QTextEdit *> editors = board.editors();
        QCOMPARE(editors.size(), 2);
        QTest::keyClick(editors.first(), Qt::Key_Return);
        flushDeletes();
        QCOMPARE(openTextEditors(), 1);
        QTest::keyClick(editors.last(), Qt::Key_Return);
        flushDeletes();
        QCOMPARE(openTextEditors(), 0);
    }

    void sceneShowsTheShapeAsItPaints_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fresh");
        // A fresh shape opens its edit through finish; the others already have a text and open it
        // by a tap on their edit button.
        QTest::newRow("new tag") << "tag" << true;
        QTest::newRow("tag edited again") << "tag" << false;
        QTest::newRow("new quiz card") << "card" << true;
        QTest::newRow("quiz card edited again") << "card" << false;
        QTest::newRow("new group") << "group" << true;
        QTest::newRow("group edited again") << "group" << false;
    }
    /// The board's scene shows resting shapes through its resting layers,
    /// which learn of a shape's change from the shape, and the selection and
    /// edit buttons in its overlay, which shapes hide while an edit is open:
    /// while the edit is open and once it ended, the scene shows what a
    /// scene painted afresh shows, not the shape as it was before. While the
    /// edit is open the editor shows the shape and the layers nothing of it
    /// (a group's old title would show under the new one).
    void sceneShowsTheShapeAsItPaints()
    {
        QFETCH(QString, type);
        QFETCH(bool, fresh);
        // The scene goes after the canvas that shows the page in it.
        QuickWidget quick(QUrl(QStringLiteral("qrc:/Root.qml")));
        Board board;
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(board.canvas.size());
        quick.show();
        board.canvas.setQuickWidget(&quick);
        board.canvas.setPage(board.page);
        // The order matters: closed editors are deleted first, then the layers take over the
        // changes, and then the frame is grabbed, so it shows the settled state.
        const auto frame = [&] {
            flushDeletes();
            board.canvas.syncRestingLayers();
            return quick.grabFramebuffer();
        };
        // The frame now, and the one after every tile and the overlay were
        // painted anew.
        const auto frames = [&] {
            QImage now = frame();
            // Marks the whole canvas for painting, not just the shape's area, so old paint left
            // anywhere shows up as a difference between the two frames.
            board.canvas.restingLayers()->invalidate(QRect(QPoint(0, 0), board.canvas.size()));
            board.canvas.redraw();
            return std::make_pair(now, frame());
        };
        // Grabbed before a shape is added, as the measure for whether the shape shows at all.
        const QImage empty = frame();

        std::shared_ptr<FramedShape> shape;
        if (type == "tag")
            shape = board.add<Tag>(QRectF(200, 200, 96, 96));
        else if (type == "card")
            shape = board.add<QuizCard>(QRectF(200, 200, 250, 150));
        else
            shape = board.add<Group>(QRectF(200, 200, 250, 225));
        const QRect area = RestingLayers::shapeArea(shape.get());
        if (fresh) {
            shape->finish(shape);
        } else {
            // The shape is held as a FramedShape here, so it is cast to its own type to set the
            // text.
            if (auto tag = std::dynamic_pointer_cast<Tag>(shape))
                tag->setText(QStringLiteral("Photosynthesis"));
            else if (auto card = std::dynamic_pointer_cast<QuizCard>(shape))
                card->setText(QStringLiteral("Photosynthesis"));
            else
                std::static_pointer_cast<Group>(shape)->setText(QStringLiteral("Photosynthesis"));
            // Selected, its edit button tapped.
            board.canvas.selectShape(shape, false);
            // Confirms that the resting shape is visible and held by the layers. Without this,
            // finding no paint in the layers during the edit would prove nothing.
            QVERIFY(differing(frame(), empty, area) > 0);
            QVERIFY(board.canvas.restingLayers()->contains(shape.get()));
            QVERIFY(shape->tap(shape->controlButtonRect().center(), shape));
        }
        QVERIFY(board.editor());
        {
            // With the edit open, the scene must already match a full repaint, and the layers must
            // hold no paint in the shape's area.
            const auto [now, repainted] = frames();
            QCOMPARE(differing(now, repainted, now.rect()), 0);
            QCOMPARE(paintedInLayers(board.canvas.restingLayers(), area), 0);
        }
        // The new text is shorter than "Photosynthesis", so remains of the old one would stay
        // visible beside it.
        board.editor()->setPlainText(QStringLiteral("Light"));
        QTest::keyClick(board.editor(), Qt::Key_Return);
        const auto [now, repainted] = frames();
        // Two equal frames could both lack the shape, so it is also checked that the repainted one
        // differs from the empty board.
        QVERIFY(differing(repainted, empty, area) > 0);
        QCOMPARE(differing(now, repainted, now.rect()), 0);
        QVERIFY(paintedInLayers(board.canvas.restingLayers(), area) > 0);
    }

    void shapeOffTheCanvasOpensNothing()
    {
        // This tag was given no canvas, so there is nothing to place an editor on; startEditing
        // has to return without marking the tag as edited or counting an editor.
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
        // The page and the test each hold a reference, and both are dropped with the edit still
        // open. The editor and the keyboard are children of the canvas, so they do not go with the
        // tag by themselves and have to be closed when it does.
        board.page->removeShape(tag);
        tag.reset();
        flushDeletes();
        QVERIFY(board.editors().isEmpty());
        QCOMPARE(openTextEditors(), 0);
    }
};

QTEST_MAIN(TestInPlaceTextEdit)
#include "TestInPlaceTextEdit.moc"
