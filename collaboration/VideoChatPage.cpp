#include "collaboration/VideoChatPage.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace {

QUrl &pageOverride()
{
    static QUrl url;
    return url;
}

QUrl &itemOverride()
{
    static QUrl url;
    return url;
}

} // namespace

QUrl VideoChatPage::defaultPageUrl()
{
    return QUrl(QStringLiteral("https://www.kelpalumo.com/webrtc/KelpaVideoChat/ChatDisplay.html"));
}

QUrl VideoChatPage::pageUrl()
{
    return pageOverride().isEmpty() ? defaultPageUrl() : pageOverride();
}

void VideoChatPage::setPageUrl(const QUrl &url)
{
    pageOverride() = url;
}

QUrl VideoChatPage::itemUrl()
{
    return itemOverride().isEmpty() ? QUrl(QStringLiteral("qrc:/VideoChat.qml")) : itemOverride();
}

void VideoChatPage::setItemUrl(const QUrl &url)
{
    itemOverride() = url;
}

QQuickItem *VideoChatPage::createItem(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, itemUrl());
    if (component.isError()) {
        qWarning() << "VideoChatPage: the chat item cannot be made:" << component.errorString();
        return nullptr;
    }
    QObject *object = component.beginCreate(engine->rootContext());
    if (!object) {
        qWarning() << "VideoChatPage: the chat item cannot be made:" << component.errorString();
        return nullptr;
    }
    object->setProperty("pageUrl", pageUrl());
    component.completeCreate();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning() << "VideoChatPage: the chat item is not an Item";
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}
