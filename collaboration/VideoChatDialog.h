#pragma once

#include "ui/Dialog.h"

#include <memory>

class QQuickWidget;
class QVBoxLayout;

/// The window of a video call: shows the chat web page (VideoChatPage),
/// logs it in and out, adds peers and turns the words the page posts into
/// signals. Owned by the call flow, made without parent; after the page has
/// logged out it deletes itself 5000 ms later. GUI thread.
///
/// States: loading (until "loadSucceeded"), loaded, connected to the peer
/// service ("peerjs_connected" .. "peerjs_disconnected"), logging out
/// (hidden, after rejection), deleted.
class VideoChatDialog : public Dialog
{
    Q_OBJECT

public:
    /// How long the window outlives the page's log-out, ms.
    static constexpr int deleteDelayMs = 5000;

    explicit VideoChatDialog(QWidget *parent = nullptr);
    ~VideoChatDialog() override;

    bool isPageLoaded() const;
    /// Logs the page in as the account `id`; before the page has loaded, once
    /// at the first loadSucceeded.
    void chatLogin(qint64 id);
    /// Calls the account `id` into the chat; before the page has loaded, once
    /// at the first loadSucceeded.
    void addToChat(qint64 id);
    /// Takes camera and microphone from the page and logs it out (it then
    /// reports "loggedOut"); false, with no log-out, before the page has
    /// loaded (the owner then deletes the window itself).
    bool chatLogout();
    bool isPeerConnected() const;
    /// Whether the page may have camera and microphone: only while a call the
    /// user started or accepted is set up or running (off at first).
    void setMediaAllowed(bool allowed);
    bool isMediaAllowed() const;

    QQuickWidget *chatWidget() const;
    QObject *rootItem() const { return root; }

signals:
    void loadSucceeded();
    void peerjsConnected();
    void peerjsDisconnected();
    void requestContactList();

private slots:
    void notifiedByHtml(const QString &message);

private:
    /// The form: "verticalLayout" holding "chatWidget".
    struct Ui
    {
        QVBoxLayout *verticalLayout = nullptr;
        QQuickWidget *chatWidget = nullptr;
        void setupUi(Dialog *dialog);
        void retranslateUi(Dialog *dialog);
    };

    /// Invokes the item's `method` with `id` as text now when the page has loaded, else once at the first
    /// loadSucceeded.
    void whenLoaded(const char *method, qint64 id);

    std::unique_ptr<Ui> ui;
    QObject *root = nullptr;
    bool peerConnected = false;
};
