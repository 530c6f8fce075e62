#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QPointer>

class PodcastsModel;

/// The dialog in which the user finds podcasts, keeps favourites and picks an
/// episode to place on the page (episodeSelected()).
///
/// So far only its frame and the favourites it is handed: the process-wide
/// model shared with podcasts.config, not owned. favoritesChanged() tells the
/// lesson window, once the browser is closed, whether to save them. Deletes
/// itself on close (also when rejected through its close button). GUI thread.
class PodcastBrowser : public Dialog
{
    Q_OBJECT

public:
    explicit PodcastBrowser(QWidget *parent = nullptr);
    ~PodcastBrowser() override;

    void setFavoritesModel(PodcastsModel *model);
    PodcastsModel *favoritesModel() const { return m_favoritesModel; }

    /// True once a favourite was added or removed.
    bool favoritesChanged() const { return m_favoritesChanged; }

signals:
    void episodeSelected(MediaDataPtr episode);

private:
    QPointer<PodcastsModel> m_favoritesModel;
    bool m_favoritesChanged = false;
};
