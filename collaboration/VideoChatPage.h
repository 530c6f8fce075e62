#pragma once

#include <QString>
#include <QUrl>

class QObject;
class QQmlEngine;
class QQuickItem;
class QWidget;

/// Where the video chat comes from: the QML item that hosts the chat web page
/// ("qrc:/VideoChat.qml", shared by the chat window and the chat shape) and
/// the page it shows. The page's address is the setting videoChatPageUrl
/// (https, or http to the loopback host); while it is empty or not allowed
/// the item shows that video chat is not set up and loads nothing. Both
/// addresses can be replaced for tests. GUI thread.
///
/// The page's contract: it offers the script functions chatLogin(id),
/// chatLogout() and addToChat(id) (ids as decimal text in single quotes) and
/// posts "peerjs_connected", "peerjs_disconnected", "connect" and
/// "disconnect" through notifyQt of the channel object "qtKelpa". The item
/// adds "loadSucceeded" and "loggedOut".
///
/// The view never leaves the page's origin (scheme, host and port): the item
/// refuses such navigation and hands a followed link to linkOutside(string),
/// which routeOutsideLinks() sends to LinkOpener.
///
/// Camera and microphone: the item's mediaAllowed property (false unless the
/// owner sets it) decides; only the page's own origin may have them, and
/// only while it is true. Every other request is refused.
class VideoChatPage
{
public:
    /// The built-in address of the chat page: none.
    static QUrl defaultPageUrl();
    /// The test's address when one is set, else the setting's when it is
    /// allowed, else an empty URL (no page).
    static QUrl pageUrl();
    /// Replaces the page's address for tests (an empty URL restores the
    /// setting's).
    static void setPageUrl(const QUrl &url);

    static QUrl itemUrl();
    /// Replaces the hosting QML item (an empty URL restores "qrc:/VideoChat.qml").
    static void setItemUrl(const QUrl &url);

    /// Makes the hosting item with `engine` (in its root context), the page's
    /// address set before the item completes, so that nothing else is ever
    /// loaded. Null, with a warning, when the item cannot be made. The
    /// caller owns the item.
    static QQuickItem *createItem(QQmlEngine *engine);

    /// Opens the links the chat item keeps out of its view (its signal
    /// linkOutside) by the rules for links, asking over `parent`; nothing
    /// for an item without that signal.
    static void routeOutsideLinks(QObject *item, QWidget *parent);
};
