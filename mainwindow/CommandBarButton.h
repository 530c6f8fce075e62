#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

/// The square touch button of the board interface, named by its command id,
/// which also names its icon (":/icons/svg/<name>.svg"). Shapes return lists
/// of them as context buttons; the buttons are owned by their Qt parent.
/// A press released inside the button emits clicked.
class CommandBarButton : public QWidget
{
    Q_OBJECT

public:
    explicit CommandBarButton(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QString iconPath() const { return m_iconPath; }
    /// Loads the SVG icon drawn by the button.
    void setIcon(const QString &svgPath);
    int buttonSize() const { return m_buttonSize; }
    /// Edge length in pixels (the size hint); no relayout.
    void setButtonSize(int size) { m_buttonSize = size; }
    QSize sizeHint() const override;

    /// Drawn and treated as active whatever the current command; repaints.
    void setActive(bool active);
    bool isForcedActive() const { return m_forcedActive; }
    /// Active: forced active, or named by the command bar's current command
    /// (the lesson window's; none is kept yet).
    bool isActive() const;
    /// While active, the whole button is filled with the active gradient
    /// behind its icon. No repaint.
    void setActiveBackground(bool on) { m_activeBackground = on; }
    bool hasActiveBackground() const { return m_activeBackground; }
    /// A short tap shows the pressed highlight when it is released rather
    /// than at the press.
    void setHighlightOnRelease(bool on) { m_highlightOnRelease = on; }
    bool highlightsOnRelease() const { return m_highlightOnRelease; }
    /// The pressed highlight is shown.
    bool isHighlighted() const { return m_highlighted; }

signals:
    void clicked();
    /// The pressed highlight was shown (at the press, or at the release of a
    /// button that highlights on release).
    void highlight(CommandBarButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_name;
    QString m_iconPath;
    int m_buttonSize = 60;
    QSvgRenderer *m_iconRenderer = nullptr;
    bool m_pressed = false;
    bool m_forcedActive = false;
    bool m_activeBackground = false;
    bool m_highlightOnRelease = false;
    bool m_highlighted = false;
};
