#pragma once

#include "mainwindow/CommandBarPopup.h"
#include "ui/EventDispatcher.h"

#include <QColor>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QWidget>

class CommandBarButton;
class CommandBarPopup;
class EventDispatcher;
class QComboBox;
class QFontComboBox;
class QHBoxLayout;
class QTextCursor;
class QTouchEvent;

/// The small rich-text format bar bound to one QTextEdit: font family, an
/// editable size box, a colour button and toggles for bold, italic,
/// underline, strike-out and the three alignments, on a dark rounded panel,
/// optionally with a close button at its top-right corner. It formats the
/// selection (or the word at the cursor) of the bound edit and shows the
/// format at its cursor. The in-place text editor places one above its
/// editor; the task and medical record dialogs carry one bound to their
/// description edit. The bound edit must outlive the toolbar. GUI thread.
class FormatToolbar : public QWidget
{
    Q_OBJECT

public:
    /// Side of the square that reacts to the close button, pixels.
    static constexpr int closeArea = 38;
    /// Growth of the widget while the close button shows, pixels.
    static constexpr int extraWidth = 26;
    static constexpr int extraHeight = 23;

    explicit FormatToolbar(QWidget *parent = nullptr);
    FormatToolbar(QTextEdit *edit, QWidget *parent);
    ~FormatToolbar() override;

    /// Binds the toolbar to `edit` (once per toolbar): the size box gets the
    /// standard sizes, and the edit's cursor and document changes are
    /// followed (a document given to the edit later is not).
    void setTextEdit(QTextEdit *edit);
    QTextEdit *textEdit() const { return m_textEdit; }
    /// Shows the format at the edit's cursor.
    void updateFromCursor();
    void setCloseButtonVisible(bool visible);
    bool isCloseButtonVisible() const { return m_closeButtonVisible; }
    /// The close area square at the top-right corner.
    QRectF closeButtonRect() const;

    void mergeFormatOnWordOrSelection(const QTextCharFormat &format);
    void mergeFormatOnSelection(const QTextCharFormat &format);
    /// Takes the background off the cursor's selection (no brush).
    void clearBackground(QTextCursor cursor);
    CommandBarButton *addButton(const QString &name, void (FormatToolbar::*slot)());

    bool isHighlightMode() const { return m_highlightMode; }
    QColor highlightColor() const { return m_highlightColor; }
    QFontComboBox *fontComboBox() const { return m_fontBox; }
    QComboBox *sizeComboBox() const { return m_sizeBox; }
    CommandBarButton *boldButton() const { return m_boldButton; }
    CommandBarButton *italicButton() const { return m_italicButton; }
    CommandBarButton *underlineButton() const { return m_underlineButton; }
    CommandBarButton *strikeOutButton() const { return m_strikeOutButton; }
    CommandBarButton *alignLeftButton() const { return m_alignLeftButton; }
    CommandBarButton *alignCenterButton() const { return m_alignCenterButton; }
    CommandBarButton *alignRightButton() const { return m_alignRightButton; }
    CommandBarPopup *colorPopup() const { return m_colorPopup; }

signals:
    void closeRequested();
    void highlightToggled(bool on);
    void fontSizeChanged();

public slots:
    void fontFamilyChanged(const QString &family);
    void textSizeChanged(const QString &text);
    void colorClicked();
    void toggleHighlight();
    void boldClicked();
    void italicClicked();
    void underlineClicked();
    void strikethroughClicked();
    void alignLeftClicked();
    void alignCenterClicked();
    void alignRightClicked();
    void cursorPositionChanged();
    void selectionChanged();
    void contentsChange(int position, int charsRemoved, int charsAdded);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    virtual void touchEvent(QTouchEvent *event);

private:
    void buildForm();
    void focusEdit();
    void textColorChosen(const QColor &color);
    void highlightColorChosen(const QColor &color);

    QPointer<QTextEdit> m_textEdit;
    bool m_highlightMode = false;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
    CommandBarButton *m_boldButton = nullptr;
    CommandBarButton *m_italicButton = nullptr;
    CommandBarButton *m_underlineButton = nullptr;
    CommandBarButton *m_strikeOutButton = nullptr;
    CommandBarButton *m_alignLeftButton = nullptr;
    CommandBarButton *m_alignCenterButton = nullptr;
    CommandBarButton *m_alignRightButton = nullptr;
    QPointer<CommandBarPopup> m_colorPopup;
    QColor m_highlightColor = Qt::yellow;
    QPointer<EventDispatcher> m_touchDispatcher;
    bool m_closeButtonVisible = false;
    bool m_closePressed = false;

    QHBoxLayout *m_outerLayout = nullptr;
    QFontComboBox *m_fontBox = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
