// A provider's result section: its image-type filter buttons and what a tap
// stores and announces, its selection, the list's icons; the provider
// switches dialog.
#include "app/SearchProviders.h"
#include "app/Settings.h"
#include "online/AudioData.h"
#include "online/FileSearchResults.h"
#include "online/ImageData.h"
#include "online/SearchOptions.h"
#include "online/SearchResultsModel.h"
#include "online/WebPageData.h"
#include "tests/online/FakeJsonServer.h"
#include "ui/IconSet.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Drives a provider's result section, the list model under it and the provider switches dialog by
// clicks and selections, then checks what they store, emit and show. The chosen image type lives
// in the shared object behind searchProviders(), so init() puts it back to Photo before each test
// and a filter tapped in one test cannot reach the next. Icons are compared by cacheKey() with the
// shared fallback icons, which is why initIcons() has to run first.
class TestSearchResults : public QObject
{
    Q_OBJECT

private:
    // Returns a list instead of one name, so comparing it with a single-element list proves both
    // that the expected button is checked and that no other one is.
    static QStringList checkedButtons(const FileSearchResults &section)
    {
        QStringList names;
        for (QToolButton *button : section.findChildren<QToolButton *>())
            if (button->isChecked())
                names.append(button->objectName());
        return names;
    }

private slots:
    void initTestCase() { initIcons(); }

    void init() { searchProviders()->bingImageType = QStringLiteral("Photo"); }

    void onlyImageSectionsHaveFilters()
    {
        FileSearchResults plain(QStringLiteral("YouTube"), nullptr);
        QVERIFY(plain.findChildren<QToolButton *>().isEmpty());

        FileSearchResults images(QStringLiteral("Bing Images"), nullptr);
        images.addImageFilters();
        QStringList names;
        for (QToolButton *button : images.findChildren<QToolButton *>())
            names.append(button->objectName());
        // findChildren() walks the object tree in child order, so this fixes the order of the
        // buttons as well as their names.
        QCOMPARE(names, (QStringList{"filter_photo", "filter_animated_gif", "filter_clipart", "filter_line",
                                     "filter_transparent", "filter_all"}));
        QCOMPARE(checkedButtons(images), QStringList{"filter_photo"});
    }

    void tappingAFilterStoresAndAnnouncesIt()
    {
        FileSearchResults images(QStringLiteral("Bing Images"), nullptr);
        images.addImageFilters();
        // A spy records only what is emitted after its creation, so it has to exist before the
        // first click.
        QSignalSpy chosen(&images, &FileSearchResults::filterSelected);
        auto *photo = images.findChild<QToolButton *>(QStringLiteral("filter_photo"));
        auto *all = images.findChild<QToolButton *>(QStringLiteral("filter_all"));

        // The active filter again: nothing, and it stays active.
        QTest::mouseClick(photo, Qt::LeftButton);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(checkedButtons(images), QStringList{"filter_photo"});

        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        // The "all" filter has no type name of its own: the signal carries the provider and an
        // empty string, and the same empty string is stored.
        QCOMPARE(chosen.first(), (QList<QVariant>{QStringLiteral("Bing Images"), QString()}));
        QCOMPARE(searchProviders()->bingImageType, QString());
        QCOMPARE(checkedButtons(images), QStringList{"filter_all"});
    }

    void selectionListsEachItemOnce()
    {
        FileSearchResults section(QStringLiteral("Bing Images"), nullptr);
        QVERIFY(section.selectedItems().isEmpty());
        const MediaDataPtr first = std::make_shared<ImageData>(QUrl(), QUrl(), QStringLiteral("a"), QString(), false);
        const MediaDataPtr second = std::make_shared<ImageData>(QUrl(), QUrl(), QStringLiteral("b"), QString(), false);
        section.addItem(first);
        section.addItem(second);
        section.searchView()->setSelectionMode(QAbstractItemView::MultiSelection);
        // Selects row 1 through the selection model, so the view needs neither to be shown nor
        // laid out for a click.
        section.searchView()->selectionModel()->select(section.searchView()->model()->index(1, 0),
                                                       QItemSelectionModel::Select);
        // Shared pointers compare by address, so the section must hand back the very object that
        // was added, not an equal copy.
        QCOMPARE(section.selectedItems(), QList<MediaDataPtr>{second});
        section.clear();
        QCOMPARE(section.searchView()->model()->rowCount(), 0);
    }

    void rowsShowTitleAndFallbackIcon()
    {
        SearchResultsModel model(nullptr);
        // Content type 2 picks the Encyclopedia of Life icon, and with empty addresses there is no
        // picture that could replace it.
        model.append(std::make_shared<WebPageData>(2, QStringLiteral("Wolf"), QString(), QUrl(), QUrl(), QUrl(), QString()));
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(model.data(row, Qt::DisplayRole).toString(), QStringLiteral("Wolf"));
        QCOMPARE(model.data(row, Qt::DecorationRole).value<QIcon>().cacheKey(), defaultEolIcon->cacheKey());
        QVERIFY(!model.data(row, Qt::ToolTipRole).isValid());
    }

    // A row never downloads: data() gives the fallback at once, and the
    // picture comes from the shared fetcher (one request for both rows of
    // one address), after which the rows repaint with it.
    void rowsShowTheFallbackUntilTheFetcherHasThePicture()
    {
        QImage yellow(4, 4, QImage::Format_ARGB32);
        yellow.fill(Qt::yellow);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        yellow.save(&buffer, "PNG");
        FakeJsonServer server;
        server.handler = [png](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", png, "image/png", {}, 200}; };
        const QUrl thumbnail(server.base() + QStringLiteral("/thumb/row.png"));
        SearchResultsModel model(nullptr);
        model.append(std::make_shared<AudioData>(QUrl("https://cdn.example.org/1.mp3"), thumbnail, "First"));
        model.append(std::make_shared<AudioData>(QUrl("https://cdn.example.org/2.mp3"), thumbnail, "Second"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto decoration = [&model](int row) { return model.data(model.index(row, 0), Qt::DecorationRole).value<QIcon>(); };

        QCOMPARE(decoration(0).cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
        QCOMPARE(decoration(1).cacheKey(), defaultOnedriveThumbnailIcon->cacheKey());
        // Checked before the event loop gets to run: both icons above were given without waiting
        // for the server.
        QVERIFY(server.requests.isEmpty());
        // Spins the event loop until the picture has arrived; one signal is expected for each of
        // the two rows sharing the address.
        QTRY_COMPARE(changed.count(), 2);
        // Argument 2 of dataChanged() is the list of roles: only the icon is announced as changed,
        // not the title.
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
        QCOMPARE(decoration(0).pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::yellow));
        QCOMPARE(decoration(1).pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::yellow));
        QCOMPARE(server.requests.size(), 1);
    }

    void optionsDialogWritesBackOnlyOnOk()
    {
        SearchProviders providers;
        const SearchProviders before = providers;
        {
            SearchOptions options(&providers, nullptr);
            for (QCheckBox *box : options.findChildren<QCheckBox *>())
                box->setChecked(true);
            options.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        }
        // Compared after the dialog's scope has ended, so a write-back from its destructor would
        // show here too.
        QVERIFY(providers == before);
        {
            SearchOptions options(&providers, nullptr);
            for (QCheckBox *box : options.findChildren<QCheckBox *>())
                box->setChecked(false);
            // Has to follow the loop, which unchecks this box along with the others.
            options.findChild<QCheckBox *>(QStringLiteral("cbPodcasts"))->setChecked(true);
            options.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        }
        // Starts from the defaults, so fields not set here are expected to come through the dialog
        // unchanged.
        SearchProviders expected;
        expected.bingDocuments = expected.bingImages = expected.eol = expected.nasa = expected.museum =
            expected.wikipedia = expected.youtube = false;
        expected.podcasts = true;
        QVERIFY(providers == expected);
    }
};

// Supplies a main() with the QApplication that widgets and pixmaps need. The moc include has to
// follow the class, because its Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestSearchResults)
#include "TestSearchResults.moc"
