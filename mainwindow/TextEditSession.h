#pragma once

#include "mainwindow/FormatToolbar.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditEx.h"
#include "ui/VirtualKeyboard.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class Canvas;
class FormatToolbar;
class QTimer;
class Text;
class TextEditCommand;
class TextEditEx;
class VirtualKeyboard;

/// One in-place edit of a text box: an editor (TextEditEx) laid over the box
/// on its canvas, the format toolbar above it and an on-screen keyboard (the
/// built-in one, or the system's). The editor shows a copy of the box's
/// document; when the edit ends the copy, with its trailing blanks removed,
/// becomes the box's text, and for a box that existed before one undo step
/// with the text and geometry before and after is recorded.
///
/// The edit ends when the built-in keyboard is closed (or Escape is pressed
/// in the editor), or with the system
/// keyboard by the toolbar's close button or once that keyboard has gone (or
/// never showed within 21 polls of 333 ms). It also ends, keeping the typed
/// text, when the canvas changes page or goes; when the box leaves its page
/// (undo, delete) the widgets close without touching the box and nothing is
/// recorded. It holds the box and the canvas through guarded pointers, so
/// none of this reaches a freed object.
///
/// Every edit counts once in openTextEditors() while it is open; once the
/// count went up and once it went down the canvas draws again, so that text
/// boxes hide their edit buttons and selection frames while the edit is open
/// and show them after. The session deletes itself after the end. GUI thread
/// only.
class TextEditSession : public QObject
{
    Q_OBJECT

public:
    /// Polling interval of the system keyboard's window, ms.
    static constexpr int pollIntervalMs = 333;
    /// Polls without a system keyboard after which the edit ends by itself.
    static constexpr int maxMissedPolls = 20;

    /// Opens the edit on `box`; null (and nothing changes) when the box is
    /// not on a canvas or is being edited already.
    static TextEditSession *open(Text *box, bool createdByGesture);
    /// The open edit of `box`, null when none.
    static TextEditSession *of(const Text *box);
    /// Ends every open edit on `canvas`, keeping the typed text (finish()),
    /// so that a save or a close sees what was typed.
    static void finishAll(const Canvas *canvas);

    /// Test seams: which keyboard an edit uses (default: useSystemKeyboard)
    /// and whether the system keyboard shows (default: isSystemKeyboardVisible).
    /// Empty functions restore the defaults.
    static void setSystemKeyboardChooser(std::function<bool(QWidget *)> chooser);
    static void setSystemKeyboardProbe(std::function<bool()> probe);

    ~TextEditSession() override;

    TextEditEx *editor() const { return m_editor; }
    FormatToolbar *toolbar() const { return m_toolbar; }
    VirtualKeyboard *keyboard() const { return m_keyboard; }
    QTimer *pollTimer() const { return m_timer; }
    bool usesSystemKeyboard() const { return m_systemKeyboard; }
    bool isOpen() const { return !m_ended; }

    /// Ends the edit: the typed text (trailing blanks removed) becomes the
    /// box's, the widgets close, the tool resets and the undo step is
    /// recorded. Runs once; later calls do nothing.
    void finish();
    /// Ends the edit without touching the box's text: the widgets close and
    /// nothing is recorded (the box left its page or is gone).
    void abandon();
    /// One poll of the system keyboard (the timer's step).
    void poll();
    /// The toolbar's close button (system keyboard only).
    void closeRequested();

signals:
    /// The edit has ended (finished or abandoned).
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextEditSession(Text *box, Canvas *canvas, bool createdByGesture);
    void start(bool createdByGesture);
    void placeKeyboard(const QRectF &rect);
    void autoGrow();
    void closeWidgets();
    void endCount();

    QPointer<Text> m_box;
    QPointer<Canvas> m_canvas;
    QPointer<TextEditEx> m_editor;
    QPointer<FormatToolbar> m_toolbar;
    QPointer<VirtualKeyboard> m_keyboard;
    QTimer *m_timer = nullptr;
    std::shared_ptr<TextEditCommand> m_command;
    double m_startingWidth = 0;
    bool m_systemKeyboard = false;
    bool m_keyboardSeen = false;
    int m_missedPolls = 0;
    bool m_ended = false;
    bool m_counted = false;
};
