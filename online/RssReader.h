#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QList>
#include <QSet>

class QQuickWidget;
class RssFeed;
class RssNewsModel;

/// The news dialog of the board: the column of subscribed RSS feeds and the
/// entries of the chosen feed (the QML page qrc:/rssnews/RssNews.qml);
/// tapping an entry hands it on through pageSelected().
///
/// The reader works on its own copy of rssFeeds(): it loads feeds.config
/// when the list is empty and, when there is still no feed, shows the
/// default feeds of the settings (defaultFeeds(), in the copy only). Adding
/// a feed asks for its address (EnterUrlDialog in feed mode), downloads it
/// and subscribes it only when it is an RSS document with a channel (read
/// within bounds); removing asks first. When the reader is rejected (closed)
/// after a change, the copy becomes rssFeeds() and feeds.config is written,
/// once. Modal questions run through ModalDialogs.
///
/// Feed addresses are kept without "http://" (the page fetches "http://" +
/// feed); an https feed keeps its "https://". The reader deletes itself on
/// close. GUI thread.
class RssReader : public Dialog
{
    Q_OBJECT

public:
    explicit RssReader(QWidget *parent = nullptr);
    ~RssReader() override;

    /// Whether a feed was added or removed while the reader was open.
    bool isModified() const { return m_modified; }
    /// The feeds shown, in order.
    QList<QObject *> feeds() const { return m_feeds; }
    /// The entries of the current feed.
    RssNewsModel *newsModel() const { return m_news; }
    /// The page's widget (its root object is the page).
    QQuickWidget *page() const { return m_page; }

    /// The feed address stored for an address typed by the user: a leading
    /// "http://" goes, anything else stays.
    static QString storedAddress(const QString &typed);
    /// The feed check: the name of the feed whose document `data` is (the
    /// text of the first "title" inside the first "channel" below the root),
    /// or a null string when it is no such document (or is refused).
    static QString feedName(const QByteArray &data);

    bool canDragAt(QPoint pos) override;
    int secondaryPaneOffset() override;
    bool secondaryPaneOnRight() override;
    QColor secondaryPaneColor() override;

signals:
    /// The user chose an entry to place on the page: a WebPageData of
    /// content type 1 (a NewsEntryData).
    void pageSelected(MediaDataPtr item);
    /// The download and check of an address typed for addItem() ended;
    /// `added` tells whether the feed was subscribed.
    void feedCheckFinished(bool added);

public slots:
    void itemClicked(const QString &title, const QString &description, const QString &url, const QString &imageUrl);
    void addItem();
    void deleteItem(int index);

private:
    void checkFeed(const QString &typed, const QByteArray &data);
    void publishFeeds();
    void handBack();

    QQuickWidget *m_page = nullptr;
    RssNewsModel *m_news = nullptr;
    QList<QObject *> m_feeds;
    /// Feeds this reader made (defaults, added ones): deleted with it unless
    /// they went into rssFeeds().
    QSet<QObject *> m_ownFeeds;
    bool m_modified = false;
    bool m_handedBack = false;
    int m_favIconRevision = 0;
};
