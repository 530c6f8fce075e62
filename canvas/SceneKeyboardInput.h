#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWidget;
class QWindow;

/// The lesson scene's hidden keyboard input panel ("hiddenInput", from
/// qrc:/HiddenInput.qml), made on first use instead of with the scene: the
/// keyboard's QML modules, layouts and style take some megabytes that a lesson
/// without text input never needs.
///
/// The panel registers the virtual keyboard's input context with the input
/// method, which from then on never shows a keyboard window of its own. It is
/// made before the board's first text edit opens its keyboard (prepare(),
/// called by the edit), and before a field takes the focus while no input
/// panel has been made in the process yet: the windows' focus changes are
/// watched until then, ahead of the input method, which hears of them in the
/// same signal. A scene whose keyboard module cannot be loaded stays without
/// the panel and is not asked again.
///
/// Lives as long as its canvas (its QObject parent); the panel item belongs to
/// the scene root. GUI thread only.
class SceneKeyboardInput : public QObject
{
    Q_OBJECT

public:
    explicit SceneKeyboardInput(QObject *parent);
    ~SceneKeyboardInput() override;

    /// Takes the QML host (not owned) whose root item receives the panel.
    void setQuickWidget(QQuickWidget *quickWidget);

    /// Makes the panel when the scene has none yet; the panel, or null
    /// without a scene or keyboard module.
    QQuickItem *prepare();
    /// The panel once made, else null.
    QQuickItem *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWindow *window);
    void stopWatching();
    void focusObjectChanged(QObject *object);

    QPointer<QQuickWidget> m_quickWidget;
    QPointer<QQuickItem> m_panel;
    QList<QPointer<QWindow>> m_watched;
    bool m_watching = false;
    bool m_failed = false;
};
