#include "canvas/SceneKeyboardInput.h"

#include "ui/VirtualKeyboard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWindow>

namespace {

// As the input method asks whether the new focus object takes text.
bool acceptsInputMethod(QObject *object)
{
    if (!object)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

SceneKeyboardInput::SceneKeyboardInput(QObject *parent)
    : QObject(parent)
{
    if (VirtualKeyboard::inputPanelMade())
        return;
    m_watching = true;
    // A window's focus signal reaches the input method through a connection
    // made when the window is first activated, so one made when it shows
    // (or now, for a window that is not active yet) comes first.
    qApp->installEventFilter(this);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        watch(window);
}

SceneKeyboardInput::~SceneKeyboardInput()
{
    stopWatching();
}

void SceneKeyboardInput::setQuickWidget(QQuickWidget *quickWidget)
{
    m_quickWidget = quickWidget;
}

QQuickItem *SceneKeyboardInput::prepare()
{
    if (m_panel || m_failed || !m_quickWidget)
        return m_panel;
    QQuickItem *root = m_quickWidget->rootObject();
    if (!root)
        return nullptr;
    QQmlComponent component(m_quickWidget->engine(), QUrl(QStringLiteral("qrc:/HiddenInput.qml")));
    // In the scene root's own context, whose end stops the panel's bindings
    // before the scene takes its items apart; and in the scene before its
    // bindings first run.
    QQmlContext *context = QQmlEngine::contextForObject(root);
    QObject *object = component.beginCreate(context ? context : m_quickWidget->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        item->setParent(root);
        item->setParentItem(root);
    }
    if (object)
        component.completeCreate();
    if (!item) {
        delete object;
        // A host without the keyboard's module still has its scene.
        m_failed = true;
        qInfo().noquote() << "The scene has no hidden keyboard panel:" << component.errorString().trimmed();
        return nullptr;
    }
    m_panel = item;
    VirtualKeyboard::noteInputPanelMade();
    stopWatching();
    return m_panel;
}

bool SceneKeyboardInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWindowType())
        watch(static_cast<QWindow *>(watched));
    return false;
}

void SceneKeyboardInput::watch(QWindow *window)
{
    if (!window || m_watched.contains(window))
        return;
    m_watched.append(window);
    connect(window, &QWindow::focusObjectChanged, this, &SceneKeyboardInput::focusObjectChanged);
}

void SceneKeyboardInput::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
    for (const QPointer<QWindow> &window : qAsConst(m_watched)) {
        if (window)
            disconnect(window, &QWindow::focusObjectChanged, this, &SceneKeyboardInput::focusObjectChanged);
    }
    m_watched.clear();
}

void SceneKeyboardInput::focusObjectChanged(QObject *object)
{
    if (VirtualKeyboard::inputPanelMade()) {
        stopWatching();
        return;
    }
    if (acceptsInputMethod(object))
        prepare();
}
