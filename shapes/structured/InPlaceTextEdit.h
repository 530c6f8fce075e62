#pragma once

#include "ui/VirtualKeyboard.h"

#include <QObject>
#include <QTextEdit>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class Canvas;
class FramedShape;
class ShapeEditCommand;
class QEvent;
class QTextDocument;
class QWidget;

/// One in-place edit of the single line of plain text that a tag, a quiz card
/// or a group carries: a plain QTextEdit laid over the shape on its canvas and
/// the built-in on-screen keyboard next to it. The edit ends when the shape
/// reports Return in the editor (its enterPressed signal, connected by the
/// shape to finish()) or when the keyboard is closed; the typed text then
/// becomes the shape's. The edit is one undo step (the text, what the shape
/// adds to it through `capture` and `restore`, and the geometry), pushed when
/// it changed the shape's saved form.
///
/// The object itself is the receiver of the ending connections: it has no
/// parent and deletes itself (later) when the edit ends, which drops the
/// connections, so the edit ends once. The editor, the keyboard and the
/// shape's extra widget (the quiz card's tool bar) are released with
/// deleteLater, since the edit may end from inside the editor's own key
/// event. Every edit counts once in openTextEditors() from its opening until
/// its keyboard is destroyed. While the edit is open the canvas's scene
/// leaves the shape out (Canvas::setEditedInPlace; its item, if it has one,
/// is hidden): the editor shows it. Once the count changed the canvas draws
/// again the edit buttons and selection frames that shapes hide while an
/// edit is open. GUI thread only.
class InPlaceTextEdit : public QObject
{
    Q_OBJECT

public:
    /// What differs between the shapes that use the edit.
    struct Setup {
        /// The tag's editor has no frame.
        bool frameless = false;
        /// Called with true when the edit opens and false when it ends.
        std::function<void(bool editing)> setEditing;
        std::function<QString()> text;
        std::function<void(const QString &text)> setText;
        /// Makes, places and shows the extra widget above the editor (child
        /// of the canvas) for the editor rectangle; the keyboard goes above it
        /// when it does not fit below the editor. Null: none.
        std::function<QWidget *(const QRectF &editorRect)> makeToolbar;
        /// Ending, after the text was taken and before the widgets close.
        std::function<void(QWidget *toolbar)> ending;
        /// Ending, after the shape's item was refreshed.
        std::function<void()> ended;
        /// What else the edit may change beside the text (the quiz card's
        /// answer flag and picture), taken at the start and at the end, and
        /// put back by undo and redo. Null: only the text.
        std::function<std::any()> capture;
        std::function<void(const std::any &content)> restore;
    };

    /// Editors narrower than this open 300 wide, lower than this 120 high.
    static constexpr double minimumEditorWidth = 200;
    static constexpr double minimumEditorHeight = 80;
    static constexpr double smallEditorWidth = 300;
    static constexpr double smallEditorHeight = 120;
    static constexpr int fontPointSize = 20;

    /// Opens the edit on `shape`; null (and nothing happens) when the shape
    /// is not shown on a canvas.
    static InPlaceTextEdit *open(FramedShape *shape, bool fresh, Setup setup);

    /// The natural size of the document's text on one line: a copy laid out
    /// 4000 wide, its width replaced by the copy's ideal width.
    static QSizeF idealTextSize(QTextDocument *document);
    /// A press of the Return key (not the keypad's Enter).
    static bool isReturnPress(QEvent *event);

    QTextEdit *editor() const { return m_editor; }
    VirtualKeyboard *keyboard() const { return m_keyboard; }
    QWidget *toolbar() const { return m_toolbar; }
    /// Where the keyboard was placed, in canvas coordinates.
    QRect keyboardRect() const { return m_keyboardRect; }
    bool isOpen() const { return !m_ended; }

    ~InPlaceTextEdit() override;

public slots:
    /// Ends the edit and applies the typed text; runs once.
    void finish();

private:
    InPlaceTextEdit(FramedShape *shape, Canvas *canvas, Setup setup);
    void start(bool fresh);
    void placeKeyboard(const QRectF &editorRect);
    void resizeToText();
    void hideQuickItem();
    /// The shape went away while edited: the widgets close.
    void abandon();
    void releaseWidgets();

    QPointer<FramedShape> m_shape;
    QPointer<Canvas> m_canvas;
    Setup m_setup;
    QPointer<QTextEdit> m_editor;
    QPointer<VirtualKeyboard> m_keyboard;
    QPointer<QWidget> m_toolbar;
    QRect m_keyboardRect;
    /// The undo step of the edit, pushed at its end.
    std::shared_ptr<ShapeEditCommand> m_command;
    double m_startingWidth = 0;
    bool m_ended = false;
};
