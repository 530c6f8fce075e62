#pragma once

#include "online/MediaData.h"
#include "online/Podcast.h"
#include "ui/Dialog.h"

#include <QModelIndex>
#include <QPointer>

class ExpandingListView;
class FileSearchResults;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QScrollArea;
class QThread;
class QToolButton;
class PodcastsModel;

/// The dialog in which the user finds podcasts, keeps favourites and picks an
/// episode to place on the page (episodeSelected()).
///
/// Left: a search field, the podcasts found and the favourites; right: the
/// episodes of the podcast last clicked. Every podcast search runs on a
/// thread of its own (ListenNotesSearchService), every episode listing in an
/// OnlineSearchWorker, which fetches each episode's picture before handing it
/// over; a newer job asks the older one to stop without waiting, and its late
/// results are dropped. A spinner shows while any job runs; the on-screen
/// keyboard opens below the search field.
///
/// The favourites model is the process-wide one shared with podcasts.config,
/// not owned; favoritesChanged() tells the lesson window, once the browser is
/// closed, whether to save it. Deletes itself on close. GUI thread.
class PodcastBrowser : public Dialog
{
    Q_OBJECT

public:
    explicit PodcastBrowser(QWidget *parent = nullptr);
    ~PodcastBrowser() override;

    void setFavoritesModel(PodcastsModel *model);
    PodcastsModel *favoritesModel() const { return m_favoritesModel; }
    PodcastsModel *searchModel() const { return m_searchModel; }

    /// True once a favourite was added or removed.
    bool favoritesChanged() const { return m_favoritesChanged; }
    /// Whether a search or episode listing is running.
    bool isBusy() const { return m_busyCount > 0; }

    QLineEdit *searchBox() const { return m_searchBox; }
    ExpandingListView *searchView() const { return m_searchView; }
    ExpandingListView *favoritesView() const { return m_favoritesView; }
    FileSearchResults *episodesView() const { return m_episodesView; }
    QToolButton *clearSearchButton() const { return m_clearSearchBtn; }
    QLabel *searchResultsLabel() const { return m_searchResultsLbl; }
    QLabel *favoritesLabel() const { return m_favoritesLbl; }

signals:
    void episodeSelected(MediaDataPtr episode);

public slots:
    /// Searches podcasts named like the text of the search field.
    void search();
    void addToFavorites(int row);
    /// Asks first; removes the favourite only when the answer is Yes.
    void removeFromFavorites(int row);
    void clearSearchResults();

protected:
    int keyboardPlacement(QWidget *widget) override;
    int secondaryPaneOffset() override;
    bool secondaryPaneOnRight() override;
    QColor secondaryPaneColor() override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void episodeFound(const QString &providerId, MediaDataPtr episode);
    void podcastFound(PodcastPtr podcast);
    void searchResultClicked(const QModelIndex &index);
    void favoriteClicked(const QModelIndex &index);
    void episodeClicked(const QModelIndex &index);
    void searchStarted();
    void searchFinished();

private:
    void buildForm();
    void showEpisodes(const PodcastPtr &podcast);
    void setSearchMode(bool on);
    void applyStyleSheets();

    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_clearSearchBtn = nullptr;
    QLabel *m_busyIndicator = nullptr;
    QScrollArea *m_navArea = nullptr;
    QWidget *m_scrollContents = nullptr;
    QLabel *m_searchResultsLbl = nullptr;
    ExpandingListView *m_searchView = nullptr;
    QLabel *m_favoritesLbl = nullptr;
    ExpandingListView *m_favoritesView = nullptr;
    FileSearchResults *m_episodesView = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QMovie *m_spinner = nullptr;

    PodcastsModel *m_searchModel = nullptr;
    QPointer<PodcastsModel> m_favoritesModel;
    // (null again once the thread has gone, whichever comes first of its
    // deletion and its finished handler)
    QPointer<QThread> m_searchThread;
    QPointer<QThread> m_episodesThread;
    /// Numbers of the current jobs: results of superseded ones are dropped.
    quint64 m_searchJob = 0;
    quint64 m_episodesJob = 0;
    int m_busyCount = 0;
    bool m_favoritesChanged = false;
    bool m_stylesApplied = false;
};
