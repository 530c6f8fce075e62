/*
 * Drives the in-place editing of text boxes on a canvas from opening to ending: where the editor,
 * toolbar and keyboard land, what the scene shows meanwhile, and which text and undo steps remain.
 * A test gets its box from drawBox, whose finish() call opens the edit, or from placedBox, which
 * leaves that to startEditing(), and then reaches the editor through TextEditSession::of. Two
 * flags, read by callbacks that init installs, decide which keyboard an edit uses and whether the
 * system keyboard counts as visible. After each test, cleanup takes the canvas down before the
 * page and document and requires the count of open editors to be back at 0.
 */
#include "shapes/ink/Text.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "canvas/RestingLayers.h"
#include "canvas/TextEditorCount.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/RemoveShapeCommand.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/TextEditEx.h"
#include "ui/VirtualKeyboard.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Finishes work left to the event loop. The second pass over the deferred deletions catches
// objects whose deleteLater() was called while the events in between were processed.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Pixels of `area` in `frame` dark enough to be ink of black text.
int inkIn(const QImage &frame, const QRect &area)
{
    int inked = 0;
    // Clipping to the frame keeps pixel() within range; an area outside the frame gives an empty
    // rectangle and so a count of 0.
    const QRect r = area.intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            inked += qGray(frame.pixel(x, y)) < 128;
    return inked;
}

/// Pixels of `area` in which two frames differ.
int differing(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    // Clipped to both frames, so frames of different sizes are compared only where they overlap.
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

/// Editing a text box in place: the editor's place, the keyboards, the end of
/// the edit and its undo step, and edits cut short by the page or the box.
class TestTextEditing : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The callbacks read the flags when they are called, so a test can change a flag between
        // two edits. Both flags are reset below because one test object runs all the tests.
        TextEditSession::setSystemKeyboardChooser([this](QWidget *) { return m_systemKeyboard; });
        TextEditSession::setSystemKeyboardProbe([this] { return m_keyboardVisible; });
        m_systemKeyboard = false;
        m_keyboardVisible = false;
        m_document = std::make_unique<Document>();
        m_page = std::make_shared<Page>(m_document.get());
        m_document->replacePages({m_page}, 0);
        m_canvas = std::make_unique<Canvas>();
        m_canvas->resize(1280, 800);
        m_canvas->setDocument(m_document.get());
        m_canvas->setPage(m_page);
        m_canvas->show();
    }

    void cleanup()
    {
        // The canvas goes first because closing it finishes an open edit, which still needs the
        // page and document. It was also handed a plain pointer to the Quick widget, so that
        // widget goes after it.
        m_canvas.reset();
        m_quick.reset();
        m_page.reset();
        m_document.reset();
        settle();
        QCOMPARE(openTextEditors(), 0);
        // The installed callbacks capture this object, so they are taken out again after each
        // test.
        TextEditSession::setSystemKeyboardChooser({});
        TextEditSession::setSystemKeyboardProbe({});
    }

    void editorGeometry_data()
    {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QSize>("editor");
        // A small box gets a larger editor, each side on its own: 300 x 50 keeps its width and is
        // raised to a height of 80, 60 x 200 keeps its height and is widened to 400, and 500 x 300
        // keeps both. The tap spans 1 x 1 and gets 400 x 80.
        QTest::newRow("tap") << QPointF(201, 301) << QSize(400, 80);
        QTest::newRow("300 x 50") << QPointF(500, 350) << QSize(300, 80);
        QTest::newRow("60 x 200") << QPointF(260, 500) << QSize(400, 200);
        QTest::newRow("large") << QPointF(700, 600) << QSize(500, 300);
    }

    void editorGeometry()
    {
        QFETCH(QPointF, end);
        QFETCH(QSize, editor);
        auto box = drawBox(QPointF(200, 300), end);
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        const QPointF topLeft = box->boundingRect().topLeft();
        QCOMPARE(edit->editor()->geometry(), QRect(topLeft.toPoint(), editor));
        // The toolbar's bottom edge meets the top of the box, so its y is the box's top less the
        // toolbar's height.
        QCOMPARE(edit->toolbar()->pos(),
                 QPoint(int(topLeft.x()), int(topLeft.y() - edit->toolbar()->height())));
        QVERIFY(box->isEditing() && box->isLocked());
        QCOMPARE(openTextEditors(), 1);
        edit->finish();
        QVERIFY(!box->isEditing());
    }

    void editButtonOpensTheEdit()
    {
        auto box = placedBox(QStringLiteral("tapped"));
        // A tap inside the box but off its button returns false and opens nothing; the button's
        // tap returns true.
        QVERIFY(!box->tap(box->boundingRect().center(), box));
        QVERIFY(!TextEditSession::of(box.get()));
        QVERIFY(box->tap(box->controlButtonRect().center(), box));
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        // A second tap while it is open opens nothing more.
        box->startEditing(false);
        QCOMPARE(openTextEditors(), 1);
        edit->finish();
    }

    void noSelectionFrameWhileEditing()
    {
        auto edited = placedBox(QStringLiteral("edited"));
        auto other = placedBox(QStringLiteral("other"));
        // placedBox puts both boxes on the same rectangle, so this one is moved clear of the
        // first.
        other->setBoundingRect(QRectF(600, 300, 200, 100));
        auto frame = [&other] {
            QImage image(1280, 800, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, so it needs the white fill before anything that
            // is not white can be counted as drawn.
            image.fill(Qt::white);
            QPainter painter(&image);
            other->paintSelection(&painter);
            // The painter must end before the image it paints on is read.
            painter.end();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += image.pixel(x, y) != qRgb(255, 255, 255);
            return inked;
        };
        QVERIFY(frame() > 0);
        edited->startEditing(false);
        // The frame disappears although this box is not the one being edited: an edit on the
        // canvas hides the selection of the other box too.
        QCOMPARE(frame(), 0);
        TextEditSession::of(edited.get())->finish();
        QVERIFY(frame() > 0);
    }

    void placeholderIsReplacedByTyping()
    {
        // Equal start and end points stand for a tap without a drag.
        auto box = drawBox(QPointF(200, 300), QPointF(200, 300));
        TextEditSession *edit = TextEditSession::of(box.get());
        // The placeholder is selected when the edit opens, so the first key replaces it.
        QCOMPARE(edit->editor()->textCursor().selectedText(), QStringLiteral("Text"));
        QTest::keyClicks(edit->editor(), QStringLiteral("Hi"));
        QCOMPARE(edit->editor()->toPlainText(), QStringLiteral("Hi"));
        // The editor works on its own copy of the text; the box's document changes when the edit
        // finishes.
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("Text"));
        edit->finish();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("Hi"));
        // The new box's creation stands for its edit: nothing was recorded.
        QCOMPARE(m_document->historySize(), 1);
    }

    void toolbarStaysOnTheCanvas()
    {
        auto box = drawBox(QPointF(100, 10), QPointF(400, 110));
        TextEditSession *edit = TextEditSession::of(box.get());
        // The box starts at y 10, too close to the top for a toolbar above it. The toolbar stops
        // at 0, the editor moves down below it and still keeps the box's height of 110 - 10 = 100.
        QCOMPARE(edit->toolbar()->y(), 0);
        QCOMPARE(edit->editor()->y(), edit->toolbar()->height());
        QCOMPARE(edit->editor()->height(), 100);
        edit->finish();
    }

    void keyboardStaysOnTheCanvas()
    {
        // At the right edge the keyboard moves left until its right edge
        // meets the canvas's.
        auto right = drawBox(QPointF(1100, 200), QPointF(1250, 300));
        TextEditSession *edit = TextEditSession::of(right.get());
        VirtualKeyboard *keyboard = edit->keyboard();
        QVERIFY(keyboard);
        QVERIFY(keyboard->width() > 130);
        // The y of 300 is the bottom of the box, so the keyboard starts right below it. Positions
        // are compared in global coordinates because the keyboard is placed on the screen, not in
        // the canvas.
        QCOMPARE(keyboard->pos(), m_canvas->mapToGlobal(QPoint(1280 - keyboard->width(), 300)));
        edit->finish();

        // At the bottom it goes above the toolbar.
        auto bottom = drawBox(QPointF(100, 700), QPointF(300, 780));
        edit = TextEditSession::of(bottom.get());
        keyboard = edit->keyboard();
        // The box ends at 780 on a canvas 800 high, which leaves 20 pixels below it. The
        // keyboard's bottom edge then meets the toolbar's top, with its left edge still at the
        // box's 100.
        QCOMPARE(keyboard->pos(),
                 m_canvas->mapToGlobal(QPoint(100, edit->toolbar()->y() - keyboard->height())));
        edit->finish();
    }

    void endedEditShowsInTheScene_data()
    {
        QTest::addColumn<bool>("newBox");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("ending");
        // Three kinds of box, each with both endings. A new box is not combined with a selection,
        // since the test looks at "selected" only for a box placed beforehand.
        QTest::newRow("new box, Escape") << true << false << QStringLiteral("escape");
        QTest::newRow("new box, keyboard closed") << true << false << QStringLiteral("keyboard");
        QTest::newRow("box edited again, Escape") << false << false << QStringLiteral("escape");
        QTest::newRow("box edited again, keyboard closed") << false << false << QStringLiteral("keyboard");
        QTest::newRow("selected box edited again, Escape") << false << true << QStringLiteral("escape");
        QTest::newRow("selected box edited again, keyboard closed") << false << true << QStringLiteral("keyboard");
    }

    void endedEditShowsInTheScene()
    {
        QFETCH(bool, newBox);
        QFETCH(bool, selected);
        QFETCH(QString, ending);
        // The board's scene, whose resting layers show the boxes and whose
        // overlay the selection frames and edit buttons.
        m_quick = std::make_unique<QuickWidget>(QUrl(QStringLiteral("qrc:/Root.qml")));
        m_quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_quick->resize(m_canvas->size());
        m_quick->show();
        m_canvas->setQuickWidget(m_quick.get());
        m_canvas->setPage(m_page);
        const auto frame = [this] {
            // The order matters: pending events and deletions come first, then the layers take
            // over the changes, and only then is the picture taken.
            settle();
            m_canvas->syncRestingLayers();
            return m_quick->grabFramebuffer();
        };
        // The frame now and the one after the layers and the overlay were
        // painted anew.
        const auto repainted = [this, &frame] {
            // Repainting everything gives a reference picture. If the frame before it differs in a
            // single pixel, an earlier update left something stale on the screen.
            m_canvas->restingLayers()->invalidate(QRect(QPoint(0, 0), m_canvas->size()));
            m_canvas->redraw();
            return frame();
        };

        std::shared_ptr<Text> box;
        if (newBox) {
            box = drawBox(QPointF(200, 300), QPointF(200, 300));
        } else {
            box = placedBox(QStringLiteral("Photosynthesis"));
            // Taken before the selection, so that a difference from it shows that the frame and
            // button are really drawn. Without that check, their absence during the edit would
            // prove nothing.
            const QImage unselected = frame();
            QVERIFY(inkIn(unselected, box->boundingRect().toRect()) > 0);
            if (selected) {
                // Its frame and edit button show.
                m_canvas->selectShape(box, false);
                m_canvas->redraw();
                QVERIFY(differing(frame(), unselected, unselected.rect()) > 0);
            }
            box->startEditing(false);
        }
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        // While the editor shows the text, the scene shows none under it, nor
        // a selection frame or edit button.
        const QRect area = box->boundingRect().toRect();
        const QImage editing = frame();
        QCOMPARE(inkIn(editing, area), 0);
        QCOMPARE(differing(editing, repainted(), editing.rect()), 0);
        edit->editor()->setPlainText(QStringLiteral("Light"));

        if (ending == QLatin1String("escape")) {
            QTest::keyClick(edit->editor(), Qt::Key_Escape);
        } else {
            QVERIFY(edit->keyboard());
            // Emitting the signal by hand stands for the user closing the keyboard.
            emit edit->keyboard()->rejected();
        }
        QVERIFY(!box->isEditing());
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("Light"));
        // The scene draws the finished box in its next frame, and its frame
        // and edit button again when it is selected.
        const QImage ended = frame();
        QVERIFY(inkIn(ended, box->boundingRect().toRect()) > 0);
        QCOMPARE(differing(ended, repainted(), ended.rect()), 0);
    }

    void trailingBlanksAreTrimmed()
    {
        auto box = placedBox(QStringLiteral("old"));
        box->startEditing(false);
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        // Blank lines and spaces at the end go, while the space and tab between the words stay.
        edit->editor()->setPlainText(QStringLiteral("Words \tkept\n\n  \n"));
        edit->finish();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("Words \tkept"));
    }

    void unchangedEditIsOneUndoStep()
    {
        auto box = placedBox(QStringLiteral("same words"));
        const int before = m_document->historySize();
        box->startEditing(false);
        TextEditSession::of(box.get())->finish();
        // Finishing adds a step even when the text is the same, so undo and redo must both pass
        // through it without changing the words.
        QCOMPARE(m_document->historySize(), before + 1);
        m_document->undo();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("same words"));
        m_document->redo();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("same words"));
    }

    void editedTextIsUndone()
    {
        auto box = placedBox(QStringLiteral("before"));
        box->startEditing(false);
        TextEditSession *edit = TextEditSession::of(box.get());
        edit->editor()->setPlainText(QStringLiteral("after"));
        // The spy has to exist before finish(), which asks for the tool reset exactly once.
        QSignalSpy reset(m_canvas.get(), &Canvas::requestResetTool);
        edit->finish();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("after"));
        m_document->undo();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("before"));
        m_document->redo();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("after"));
    }

    void deletingTheBoxClosesTheEdit()
    {
        auto box = placedBox(QStringLiteral("doomed"));
        box->startEditing(false);
        // Guarded pointers, because the session and the editor are expected to be deleted during
        // the test and a plain pointer could not show that.
        QPointer<TextEditSession> edit = TextEditSession::of(box.get());
        QPointer<TextEditEx> editor = edit->editor();
        edit->editor()->setPlainText(QStringLiteral("typed"));
        // Read after typing and before the removal, so the one step added is the removal itself.
        const int before = m_document->historySize();
        m_document->execute(std::make_shared<RemoveShapeCommand>(box, m_page));
        QCOMPARE(openTextEditors(), 0);
        QVERIFY(!box->isEditing());
        // Nothing of the edit was recorded, and the box kept its text.
        QCOMPARE(m_document->historySize(), before + 1);
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("doomed"));
        std::weak_ptr<Text> gone = box;
        // The box has several owners: this test, the steps in the history and the canvas's latest
        // add. Each has to let go before the weak pointer can expire.
        box.reset();
        m_document->clearHistory();
        forgetLastAdd();
        QVERIFY(gone.expired());
        // The session and editor are checked after pending deletions have run, as the box's own
        // end need not delete them at once.
        settle();
        QVERIFY(!edit && !editor);
    }

    void undoingTheNewBoxClosesTheEdit()
    {
        auto box = drawBox(QPointF(200, 300), QPointF(500, 400));
        QPointer<TextEditSession> edit = TextEditSession::of(box.get());
        std::weak_ptr<Text> weak = box;
        // Dropped before the undo, so that the test does not keep the box alive itself. The undone
        // step still holds it until the history is cleared.
        box.reset();
        m_document->undo();
        m_document->clearHistory();
        forgetLastAdd();
        QVERIFY(weak.expired());
        settle();
        QVERIFY(!edit);
        QCOMPARE(openTextEditors(), 0);
    }

    void pageChangeFinishesTheEdit()
    {
        auto box = placedBox(QStringLiteral("page one"));
        box->startEditing(false);
        TextEditSession::of(box.get())->editor()->setPlainText(QStringLiteral("typed before leaving"));
        auto other = std::make_shared<Page>(m_document.get());
        // Leaving the page finishes the edit rather than dropping it: the text is stored before
        // setPage() returns, and the undo below shows it was recorded as a step.
        m_canvas->setPage(other);
        QVERIFY(!TextEditSession::of(box.get()));
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("typed before leaving"));
        QCOMPARE(openTextEditors(), 0);
        m_document->undo();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("page one"));
    }

    void closingTheCanvasFinishesTheEdit()
    {
        auto box = placedBox(QStringLiteral("on a closing canvas"));
        box->startEditing(false);
        QPointer<TextEditSession> edit = TextEditSession::of(box.get());
        edit->editor()->setPlainText(QStringLiteral("kept"));
        // The test's own pointer keeps the box alive past the canvas, so the text stored by the
        // closing edit can still be read.
        m_canvas.reset();
        settle();
        QVERIFY(!edit);
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!box->isEditing());
        QCOMPARE(openTextEditors(), 0);
    }

    void mixedKeyboardsCountEachEditOnce()
    {
        auto first = placedBox(QStringLiteral("one"));
        auto second = placedBox(QStringLiteral("two"));
        m_systemKeyboard = true;
        first->startEditing(false);
        // Changed while the first edit is open: each session keeps the keyboard it started with,
        // as the checks below show.
        m_systemKeyboard = false;
        second->startEditing(false);
        QCOMPARE(openTextEditors(), 2);
        TextEditSession *system = TextEditSession::of(first.get());
        QVERIFY(system->usesSystemKeyboard() && system->toolbar()->isCloseButtonVisible());
        system->closeRequested();
        QCOMPARE(openTextEditors(), 1);
        TextEditSession *builtIn = TextEditSession::of(second.get());
        QVERIFY(!builtIn->usesSystemKeyboard());
        emit builtIn->keyboard()->rejected();
        QCOMPARE(openTextEditors(), 0);
        // Deleting the ended sessions must not lower the count a second time, so it is compared
        // again after the deletions ran.
        settle();
        QCOMPARE(openTextEditors(), 0);
        // The drawing tools work again only because the count is 0.
        first->startEditing(false);
        QCOMPARE(openTextEditors(), 1);
        TextEditSession::of(first.get())->finish();
        QCOMPARE(openTextEditors(), 0);
    }

    void autoSizeEditorGrowsWithItsText()
    {
        auto box = placedBox(QStringLiteral("ab"));
        box->setAutoSize(true);
        box->startEditing(false);
        TextEditSession *edit = TextEditSession::of(box.get());
        TextEditEx *editor = edit->editor();
        // With automatic size the editor starts at the box's own 200 x 100, without the larger
        // minimum width other boxes get.
        QCOMPARE(editor->size(), QSize(200, 100));
        QSignalSpy enter(box.get(), &Text::enterPressed);
        QTest::keyClicks(editor, QStringLiteral("cd"));
        QCOMPARE(editor->width(), 200); // never below the box's width
        QTest::keyClicks(editor, QStringLiteral("a long line that is much wider than the box"));
        QVERIFY(editor->width() > 300);
        // A long line widens the editor instead of wrapping, so the height stays the same.
        QCOMPARE(editor->height(), 100);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->document()->blockCount(), 2);
        // Return starts a second paragraph in the editor and does not reach the box as
        // enterPressed.
        QCOMPARE(enter.count(), 0);

        // Emptied, the editor types in the box's own font again.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->width(), 200);
        const QFont font = box->document()->defaultFont();
        QCOMPARE(editor->currentCharFormat().fontPointSize(), font.pointSizeF());
        QCOMPARE(editor->currentCharFormat().fontFamily(), font.family());
        QTest::keyClicks(editor, QStringLiteral("x"));
        edit->finish();
        QCOMPARE(box->document()->toPlainText(), QStringLiteral("x"));
    }

    void systemKeyboardPollEndsTheEdit_data()
    {
        QTest::addColumn<QList<bool>>("visibility");
        QTest::addColumn<int>("pollsUntilEnd");
        // A keyboard that does not appear leaves the edit open for 20 polls and ends it at the
        // 21st, about 7 seconds at 333 ms each. Once it has been seen, the first poll without it
        // ends the edit: with false, true, true, false that is the fourth, while the leading false
        // does no harm.
        QTest::newRow("never shows: 21 polls") << QList<bool>() << 21;
        QTest::newRow("shown, then closed") << QList<bool>{false, true, true, false} << 4;
    }

    void systemKeyboardPollEndsTheEdit()
    {
        QFETCH(QList<bool>, visibility);
        QFETCH(int, pollsUntilEnd);
        // Set before startEditing(), since the session picks its keyboard as it opens.
        m_systemKeyboard = true;
        auto box = placedBox(QStringLiteral("polled"));
        box->startEditing(false);
        QPointer<TextEditSession> edit = TextEditSession::of(box.get());
        QCOMPARE(edit->pollTimer()->interval(), 333);
        QVERIFY(edit->pollTimer()->isActive());
        edit->pollTimer()->stop(); // the test gives the timer's steps itself
        // The limit of 30 stops the loop if the edit fails to end. The check inside reads the
        // session after its last poll, so it relies on the session outliving its own closing.
        for (int poll = 1; poll <= 30 && edit && edit->isOpen(); ++poll) {
            // Past the end of the list value() gives false, so an empty list means a keyboard that
            // is never visible.
            m_keyboardVisible = visibility.value(poll - 1, false);
            edit->poll();
            QCOMPARE(edit->isOpen(), poll < pollsUntilEnd);
        }
        QVERIFY(!box->isEditing());
        QCOMPARE(openTextEditors(), 0);
    }

private:
    /// The canvas keeps its latest add step; another add lets the box go.
    void forgetLastAdd()
    {
        m_canvas->addShape(std::make_shared<Text>(m_canvas.get()));
        // Adding the spare box records a step of its own, which is dropped here along with any
        // others.
        m_document->clearHistory();
    }

    std::shared_ptr<Text> drawBox(QPointF from, QPointF to)
    {
        auto box = std::make_shared<Text>(m_canvas.get());
        box->addPoint(from, 1);
        box->addPoint(to, 1);
        // The box must be on the canvas before finish(), which opens its editor there. Adding it
        // records the one history step that a new box's edit is counted under.
        m_canvas->addShape(box);
        box->finish(box);
        return box;
    }

    // Makes a finished box of 200 x 100 at (300, 300) without opening an edit. Adding it records a
    // step, so tests that count steps read the history size afterwards.
    std::shared_ptr<Text> placedBox(const QString &text)
    {
        auto box = std::make_shared<Text>(m_canvas.get());
        box->setHtml(text);
        box->setBoundingRect(QRectF(300, 300, 200, 100));
        m_canvas->addShape(box);
        return box;
    }

    std::unique_ptr<Document> m_document;
    PagePtr m_page;
    std::unique_ptr<Canvas> m_canvas;
    // Set only by the test that looks at the rendered scene; elsewhere it stays null and resetting
    // it does nothing.
    std::unique_ptr<QuickWidget> m_quick;
    bool m_systemKeyboard = false;
    // What the probe reports to a session's poll(); it has no effect on edits with the built-in
    // keyboard.
    bool m_keyboardVisible = false;
};

QTEST_MAIN(TestTextEditing)
#include "TestTextEditing.moc"
