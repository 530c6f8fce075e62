/*
 * Runs the RSS news dialog around a QML page: the constructor fills the feed list, gives the page
 * its models and image providers, then loads it and connects its signals to the slots here. Adding
 * a feed is asynchronous, from the typed address through a download to a check that subscribes it;
 * removing one happens after a modal question. Both change only m_feeds, must publish the list
 * again for the page to see it, and set m_modified. That flag decides whether handBack() replaces
 * the shared list and saves it, on rejection or at the latest in the destructor.
 */
#include "online/RssReader.h"

#include "app/BoundedXml.h"
#include "app/Settings.h"
#include "app/StyleConstants.h"
#include "online/EnterUrlDialog.h"
#include "online/FavIconCache.h"
#include "online/FileDownloader.h"
#include "online/NewsEntryData.h"
#include "online/OnlineConfig.h"
#include "online/RssFeed.h"
#include "online/RssNewsModel.h"
#include "ui/IconSet.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialogs.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

/// Serves "image://rssfeedicons/<revision>/<Base64 of the feed address>":
/// the feed site's icon from the favicon cache (which fetches unknown ones
/// from the lookup service), the feed icon while there is none.
class FeedIconProvider : public QQuickImageProvider
{
public:
    // The engine hands over the id without provider name; the revision in it is ignored here and
    // only makes the address differ, so that the page asks again instead of using a cached
    // picture.
    FeedIconProvider()
        : QQuickImageProvider(QQuickImageProvider::Pixmap)
    {
    }

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        // Without a usable requested size the icon is fitted into 24 by 24 pixels.
        const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
        // Takes everything after the first slash, not just the second part, because Base64 text
        // may itself contain slashes.
        const QString feed = QString::fromUtf8(QByteArray::fromBase64(id.section(QLatin1Char('/'), 1).toLatin1()));
        QPixmap icon;
        const QUrl url = RssNewsModel::feedUrl(feed);
        if (url.isValid())
            icon = favIconCache()->icon(url.toString());
        if (icon.isNull()) {
            const QIcon *fallback = defaultSourceIcon(1);
            icon = fallback ? fallback->pixmap(wanted) : QPixmap();
        } else if (icon.width() > wanted.width() || icon.height() > wanted.height()) {
            // Icons are only ever scaled down, keeping their shape: a 32x16 icon wanted at 24x24
            // becomes 24x12, while a 16x16 one stays as it is.
            icon = icon.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (size)
            *size = icon.size();
        return icon;
    }
};

} // namespace

RssReader::RssReader(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("RssReader"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(924, 576);
    setMinimumSize(924, 576);
    auto *layout = new QVBoxLayout(this);
    int left = 0, top = 0, right = 0, bottom = 0;
    // Read only to keep the style's bottom margin; the other three are replaced.
    layout->getContentsMargins(&left, &top, &right, &bottom);
    layout->setContentsMargins(0, 20, 0, bottom);
    m_page = new QQuickWidget(this);
    m_page->setObjectName(QStringLiteral("quickWidget"));
    m_page->setResizeMode(QQuickWidget::SizeRootObjectToView);
    layout->addWidget(m_page);
    setupDialog();
    setAttribute(Qt::WA_DeleteOnClose);

    // The reader's own copy of the subscriptions.
    m_feeds = rssFeeds();
    // The copy holds the same RssFeed pointers as the shared list, not new objects, so feeds taken
    // from there are never deleted by the reader.
    if (m_feeds.isEmpty()) {
        loadFeeds();
        m_feeds = rssFeeds();
    }
    if (m_feeds.isEmpty()) {
        // Shown, but stored only once the user changes the list.
        for (const DefaultFeed &feed : defaultFeeds()) {
            // Created without a parent, so m_ownFeeds is what lets the destructor free it if it
            // never reaches rssFeeds().
            auto *object = new RssFeed(feed.name, feed.feed);
            m_feeds.append(object);
            m_ownFeeds.insert(object);
        }
    }

    m_news = new RssNewsModel(this);
    QQmlEngine *engine = m_page->engine();
    // The engine takes ownership of both providers. They and the context properties are set before
    // setSource(), since the page's bindings are evaluated while it loads.
    engine->addImageProvider(RssNewsModel::pictureProviderName(), new NewsPictureProvider(m_news->pictures()));
    engine->addImageProvider(QStringLiteral("rssfeedicons"), new FeedIconProvider);
    QQmlContext *context = m_page->rootContext();
    context->setContextProperty(QStringLiteral("rssFeeds"), QVariant::fromValue(m_feeds));
    context->setContextProperty(QStringLiteral("newsModel"), m_news);
    context->setContextProperty(QStringLiteral("favIconService"), FavIconCache::serviceBase());
    context->setContextProperty(QStringLiteral("favIconRevision"), m_favIconRevision);
    // A site icon stored meanwhile shows at the next request of the page.
    connect(favIconCache(), &FavIconCache::iconDownloaded, this, [this] {
        m_page->rootContext()->setContextProperty(QStringLiteral("favIconRevision"), ++m_favIconRevision);
    });

    // A QQuickWidget shows what lies behind its transparent parts only with both a transparent
    // clear colour and the stack-on-top attribute.
    m_page->setClearColor(Qt::transparent);
    m_page->setAttribute(Qt::WA_AlwaysStackOnTop);
    m_page->setSource(QUrl(QStringLiteral("qrc:/rssnews/RssNews.qml")));
    m_page->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // There is no root object when the page failed to load. Signals declared in QML are known only
    // at run time, hence the string form of connect(); the signatures must match the page's
    // declarations exactly, or the connection fails with no more than a runtime warning.
    if (QQuickItem *root = m_page->rootObject()) {
        connect(root, SIGNAL(itemClicked(QString, QString, QString, QString)), this,
                SLOT(itemClicked(QString, QString, QString, QString)));
        connect(root, SIGNAL(addItem()), this, SLOT(addItem()));
        connect(root, SIGNAL(deleteItem(int)), this, SLOT(deleteItem(int)));
    } else {
        for (const QQmlError &error : m_page->errors())
            qWarning().noquote() << "News page:" << error.toString();
    }

    connect(this, &QDialog::rejected, this, &RssReader::handBack);
}

RssReader::~RssReader()
{
    // A reader that goes without being closed (its window went) keeps the
    // changes all the same.
    handBack();
    // The page goes first: it still refers to the feeds.
    delete m_page;
    m_page = nullptr;
    // Relies on handBack() having run above: feeds that were handed over are now in rssFeeds() and
    // live on. What is left are defaults shown without any change and feeds that were added and
    // then removed again.
    for (QObject *feed : qAsConst(m_ownFeeds)) {
        if (!rssFeeds().contains(feed))
            delete feed;
    }
}

// Called on rejection and again from the destructor; m_handedBack makes the second call do
// nothing, so a list changed elsewhere in between is not overwritten.
void RssReader::handBack()
{
    if (!m_modified || m_handedBack)
        return;
    m_handedBack = true;
    rssFeeds() = m_feeds;
    saveFeeds();
}

bool RssReader::canDragAt(QPoint pos)
{
    // By the feed column and the top band, never by the news list.
    return pos.x() < 250 || pos.y() < 75;
}

int RssReader::secondaryPaneOffset()
{
    return 190;
}

bool RssReader::secondaryPaneOnRight()
{
    return true;
}

QColor RssReader::secondaryPaneColor()
{
    return panelColor;
}

// The context property holds a copy of the list, so the page keeps showing the old feeds until
// this is called after a change to m_feeds.
void RssReader::publishFeeds()
{
    m_page->rootContext()->setContextProperty(QStringLiteral("rssFeeds"), QVariant::fromValue(m_feeds));
}

void RssReader::itemClicked(const QString &title, const QString &description, const QString &url,
                            const QString &imageUrl)
{
    // The description may hold HTML; going through a text document drops the tags and resolves the
    // character entities, leaving plain text for the entry.
    QTextDocument document;
    document.setHtml(description);
    const QString summary = document.toPlainText().trimmed();
    auto item = std::make_shared<NewsEntryData>(title, summary, QUrl(imageUrl, QUrl::TolerantMode),
                                                QUrl(url, QUrl::TolerantMode), m_news->pictures());
    // Its picture comes from the page's loader, never from the board.
    m_news->requestPicture(imageUrl);
    emit pageSelected(item);
}

// Returns before the outcome is known. Once an address has been accepted in the dialog, each path
// ends in one feedCheckFinished(), while a cancelled dialog emits nothing.
void RssReader::addItem()
{
    EnterUrlDialog dialog;
    dialog.setFeedMode();
    if (ModalDialogs::exec(&dialog) != QDialog::Accepted)
        return;
    const QString typed = dialog.url().trimmed();
    const QUrl url = RssNewsModel::feedUrl(typed);
    if (!url.isValid()) {
        qWarning().noquote() << "No feed added: the address" << typed << "is no web address";
        emit feedCheckFinished(false);
        return;
    }
    // A child: a download still running when the reader goes ends with it.
    auto *downloader = new FileDownloader(this);
    // The typed text is captured by value because this method has returned by the time the answer
    // comes. The downloader is inside its own signal here, so it is released with deleteLater(),
    // which also keeps its data readable for the next call.
    connect(downloader, &FileDownloader::downloaded, this, [this, downloader, typed] {
        downloader->deleteLater();
        checkFeed(typed, downloader->data());
    });
    connect(downloader, &FileDownloader::downloadError, this, [this, downloader, typed] {
        downloader->deleteLater();
        qWarning().noquote() << "No feed added: the address" << typed << "could not be downloaded";
        emit feedCheckFinished(false);
    });
    // Started only after both connections are made, so that even an immediate result is noticed.
    downloader->download(url);
}

QString RssReader::storedAddress(const QString &typed)
{
    // Cuts the 7 characters of the prefix, which RssNewsModel::feedUrl() puts back when fetching.
    // The comparison is case sensitive, so a prefix typed in capitals stays.
    return typed.startsWith(QLatin1String("http://")) ? typed.mid(7) : typed;
}

QString RssReader::feedName(const QByteArray &data)
{
    BoundedXml::Reader reader(data, RssNewsModel::feedLimits());
    const QXmlStreamReader &stream = reader.stream();
    bool inChannel = false;
    int channelDepth = 0;
    QString name;
    bool named = false;
    // Reads on to the end even after the name is found, so that a document that is malformed or
    // exceeds a limit further down is still refused.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && !named) {
            // The root has depth 1, so a root element that is itself called "channel" does not
            // count.
            if (!inChannel && reader.depth() > 1 && stream.name() == QLatin1String("channel")) {
                inChannel = true;
                channelDepth = reader.depth();
            } else if (inChannel && stream.name() == QLatin1String("title")) {
                name = reader.readElementText();
                named = true;
            }
        } else if (token == QXmlStreamReader::EndElement && inChannel && reader.depth() < channelDepth) {
            // The first channel has no title.
            named = true;
        }
    }
    if (reader.hasError() || !inChannel) {
        if (reader.hasError())
            qWarning().noquote() << "Not a feed:" << reader.errorString();
        return QString();
    }
    // Null means "no feed" to checkFeed(), so a channel without a title has to return a string
    // that is not null.
    return name.isNull() ? QLatin1String("") : name.simplified();
}

void RssReader::checkFeed(const QString &typed, const QByteArray &data)
{
    QString name = feedName(data);
    if (name.isNull()) {
        qWarning().noquote() << "No feed added: the address" << typed << "gives no RSS channel";
        emit feedCheckFinished(false);
        return;
    }
    const QString address = storedAddress(typed);
    // A nameless channel is listed under its address.
    if (name.isEmpty())
        name = address;
    auto *feed = new RssFeed(name, address);
    m_feeds.append(feed);
    m_ownFeeds.insert(feed);
    m_modified = true;
    // The page needs the longer list before it can select the new last row: with four feeds
    // before, the new one has index 4.
    publishFeeds();
    if (QQuickItem *root = m_page->rootObject()) {
        root->setProperty("currentFeed", address);
        QMetaObject::invokeMethod(root, "selectIndex", Q_ARG(QVariant, QVariant(int(m_feeds.size()) - 1)));
    }
    emit feedCheckFinished(true);
}

// The index is the row in the page's list, which has the order of m_feeds.
void RssReader::deleteItem(int index)
{
    MessageBox box;
    box.setWindowTitle(tr("Delete RSS Feed?"));
    box.setText(tr("Are you sure?"));
    box.setButtonTexts(tr("Ok"), tr("Cancel"));
    // Below the reader, or above it when there is no room below.
    QWidget *owner = parentWidget();
    QRect reader = geometry();
    if (owner)
        reader.moveTopLeft(owner->mapToGlobal(reader.topLeft()));
    int bottom = 0;
    if (owner) {
        bottom = owner->mapToGlobal(QPoint(0, owner->height())).y();
    } else {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // With no screen at all, the limit is chosen so that the test below just fails and the box
        // stays under the reader.
        bottom = screen ? screen->availableGeometry().bottom() : reader.bottom() + 20 + box.height() + 40;
    }
    // Example: a reader from y 300 to 875 puts a 200 high box at 895 to 1094. With the lower edge
    // at 1080 the limit is 1040, so the box moves to 300 - 200 + 20 = 120 and overlaps the
    // reader's top 20 pixels.
    box.move(reader.left(), reader.bottom() + 20);
    if (box.geometry().bottom() > bottom - 40)
        box.move(reader.left(), reader.top() - box.height() + 20);
    if (ModalDialogs::exec(&box) != QDialog::Accepted)
        return;
    // Only the pointer leaves the copy. The object is not deleted here, because the page still
    // refers to it and rssFeeds() may hold it too.
    if (index >= 0 && index < m_feeds.size())
        m_feeds.removeAt(index);
    publishFeeds();
    // Whichever feed was removed, the first remaining one becomes current.
    if (!m_feeds.isEmpty()) {
        if (QQuickItem *root = m_page->rootObject()) {
            root->setProperty("currentFeed", qobject_cast<RssFeed *>(m_feeds.first())->feed());
            QMetaObject::invokeMethod(root, "selectIndex", Q_ARG(QVariant, QVariant(0)));
        }
    }
    m_modified = true;
}
