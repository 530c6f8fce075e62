/*
 * Decides which chat page and which QML item are used, and builds that item for the board shape.
 * An override set by the test functions goes before the setting or the built-in address.
 * createItem() asks pageUrl() and itemUrl() at each call, so a change affects items made later,
 * not those already shown.
 */
#include "collaboration/VideoChatPage.h"

#include "app/Settings.h"
#include "document/LinkOpener.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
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

/// Hands the addresses the chat item refuses to show to the link rules.
class OutsideLinks : public QObject
{
    Q_OBJECT

public:
    // As a child of the item it goes when the item goes. The window is held in a QPointer, which
    // turns null if the window is deleted first.
    OutsideLinks(QObject *item, QWidget *parent)
        : QObject(item)
        , m_parent(parent)
    {
    }

public slots:
    void open(const QString &address) { LinkOpener::openOutside(address, m_parent); }

private:
    QPointer<QWidget> m_parent;
};

} // namespace

QUrl VideoChatPage::defaultPageUrl()
{
    // No page of its own: a school names the page it uses in the settings.
    return QUrl();
}

QUrl VideoChatPage::pageUrl()
{
    // An override is returned as it is, without the checks made on the setting below.
    if (!pageOverride().isEmpty())
        return pageOverride();
    const QString text = videoChatPageUrl();
    if (text.isEmpty())
        return defaultPageUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !cloudEndpointAllowed(url)) {
        qWarning("VideoChatPage: the video chat page is not an https address (http only for the loopback host); "
                 "nothing is loaded");
        return QUrl();
    }
    return url;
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
    // Creation is split in two so that pageUrl can be set before completeCreate() finishes the
    // item.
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
    // Without this the QML engine could garbage-collect the item while C++ still uses it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    routeOutsideLinks(item, nullptr);
    return item;
}

void VideoChatPage::routeOutsideLinks(QObject *item, QWidget *parent)
{
    // Call this once per item: a second call adds another receiver, and a followed link would be
    // opened twice.
    if (!item || item->metaObject()->indexOfSignal("linkOutside(QString)") < 0)
        return;
    auto *links = new OutsideLinks(item, parent);
    QObject::connect(item, SIGNAL(linkOutside(QString)), links, SLOT(open(QString)));
}

#include "VideoChatPage.moc"
