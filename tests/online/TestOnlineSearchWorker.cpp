// The search worker with services from its maker: announcement, delivery on
// the main thread, cached pictures, the image filter re-run; the downloader's
// failure path.

#include "app/DataPaths.h"
#include "online/FileDownloader.h"
#include "online/OnlineSearchWorker.h"
#include "online/SearchService.h"
#include "online/ThumbnailCache.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<int> s_loadIconCalls{0};

class StubItem : public MediaData
{
public:
    StubItem(const QString &title, const QUrl &thumbnail) : MediaData(thumbnail), m_title(title) {}
    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return QUrl(QStringLiteral("https://example.org/") + m_title); }
    void loadIcon() override { ++s_loadIconCalls; }

private:
    QString m_title;
};

class StubService : public SearchService
{
public:
    StubService(const QString &name, int count, bool filters, bool throws = false)
        : m_name(name), m_count(count), m_filters(filters), m_throws(throws)
    {
    }
    QString name() const override { return m_name; }
    bool hasImageFilter() const override { return m_filters; }
    void setImageFilter(const QString &filter) override { m_filter = filter; }
    QList<MediaDataPtr> doSearch(const QString &text) override
    {
        if (m_throws)
            throw std::runtime_error("service down");
        QList<MediaDataPtr> items;
        for (int i = 0; i < m_count; ++i) {
            const QString title = QStringLiteral("%1-%2-%3%4").arg(m_name, text).arg(i).arg(m_filter);
            items.append(std::make_shared<StubItem>(title, QUrl(QStringLiteral("https://thumbs.example/") + title)));
        }
        return items;
    }

private:
    QString m_name;
    int m_count;
    bool m_filters;
    bool m_throws;
    QString m_filter;
};

} // namespace

class TestOnlineSearchWorker : public QObject
{
    Q_OBJECT

private:
    QStringList m_events;
    QList<MediaDataPtr> m_items;
    bool m_onMain = true;

    OnlineSearchWorker *startWorker(QThread *thread)
    {
        auto *worker = new OnlineSearchWorker(QStringLiteral("owl"), 1, 120, 90, nullptr, QString(), QString());
        worker->moveToThread(thread);
        connect(worker, &OnlineSearchWorker::provider, this, [this](const QString &name, bool filter) {
            m_events.append(QStringLiteral("provider %1 %2").arg(name).arg(filter));
        });
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(QStringLiteral("%1: %2").arg(name, item->title()));
            m_onMain = m_onMain && item->thread() == QThread::currentThread();
            m_items.append(item);
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread->start();
        return worker;
    }

    void stop(QThread *thread, OnlineSearchWorker *worker)
    {
        worker->deleteLater();
        thread->quit();
        thread->wait();
    }

private slots:
    void initTestCase()
    {
        QFile::remove(dataPath() + QStringLiteral("thumbnails.db"));
        OnlineSearchWorker::setServicesMaker([](const OnlineSearchWorker &) {
            return QList<SearchService *>{new StubService(QStringLiteral("Alpha"), 2, true),
                                          new StubService(QStringLiteral("Broken"), 1, false, true),
                                          new StubService(QStringLiteral("Beta"), 1, false)};
        });
    }

    void init()
    {
        m_events.clear();
        m_items.clear();
        m_onMain = true;
        s_loadIconCalls = 0;
    }

    void aSearchAnnouncesAndDeliversEveryService()
    {
        QImage cached(3, 3, QImage::Format_ARGB32);
        cached.fill(Qt::magenta);
        ThumbnailCache().put(QStringLiteral("https://thumbs.example/Alpha-owl-1"), cached, QString());
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // Every section is announced, in the run's order, before any result.
        QCOMPARE(m_events, (QStringList{"provider Alpha 1", "provider Broken 0", "provider Beta 0", "Alpha: Alpha-owl-0",
                                        "Alpha: Alpha-owl-1", "Beta: Beta-owl-0", "finished"}));
        QVERIFY(m_onMain);
        // The cached picture became the icon; the others were asked to load theirs.
        QCOMPARE(s_loadIconCalls.load(), 2);
        QCOMPARE(m_items.at(1)->icon().pixmap(3, 3).toImage().pixelColor(1, 1), QColor(Qt::magenta));
        stop(&thread, worker);
    }

    void aFilterRepeatsOneProvider()
    {
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        QMetaObject::invokeMethod(worker, "applyFilter", Q_ARG(QString, QStringLiteral("Alpha")),
                                  Q_ARG(QString, QStringLiteral("+clipart")));
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        QCOMPARE(m_events, (QStringList{"provider Alpha 1", "Alpha: Alpha-owl-0+clipart", "Alpha: Alpha-owl-1+clipart",
                                        "finished"}));
        stop(&thread, worker);
    }

    void anInterruptedSearchOnlyFinishes()
    {
        QThread thread;
        OnlineSearchWorker *worker = startWorker(&thread);
        thread.requestInterruption();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::search);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        QCOMPARE(m_events, QStringList{"finished"});
        stop(&thread, worker);
    }

    void aSingleServiceDeliversWithoutAnnouncing()
    {
        QThread thread;
        auto *service = new StubService(QStringLiteral("Podcasts"), 2, false);
        QPointer<QObject> watch(service);
        auto *worker = new OnlineSearchWorker(service);
        worker->moveToThread(&thread);
        connect(worker, &OnlineSearchWorker::provider, this,
                [this](const QString &name, bool) { m_events.append(QStringLiteral("provider ") + name); });
        connect(worker, &OnlineSearchWorker::resultReady, this, [this](const QString &name, MediaDataPtr item) {
            m_events.append(name + QStringLiteral(": ") + item->title());
        });
        connect(worker, &OnlineSearchWorker::finished, this, [this] { m_events.append(QStringLiteral("finished")); });
        thread.start();
        QMetaObject::invokeMethod(worker, &OnlineSearchWorker::searchSelectedService);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), 10000);
        // The episode listing gets the empty query.
        QCOMPARE(m_events, (QStringList{"Podcasts: Podcasts--0", "Podcasts: Podcasts--1", "finished"}));
        // The service is released on the thread that made it.
        QTRY_VERIFY(watch.isNull());
        stop(&thread, worker);
    }

    void aDownloaderWithoutItemFails()
    {
        FileDownloader downloader;
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        downloader.download(nullptr);
        QVERIFY(downloader.isBusy());
        QVERIFY(done.wait(2000));
        QVERIFY(!downloader.succeeded());
        QVERIFY(!downloader.isBusy());
    }
};

QTEST_MAIN(TestOnlineSearchWorker)
#include "TestOnlineSearchWorker.moc"
