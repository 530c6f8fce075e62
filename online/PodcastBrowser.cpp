#include "online/PodcastBrowser.h"

#include "online/PodcastsModel.h"

PodcastBrowser::PodcastBrowser(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PodcastBrowser"));
    resize(989, 722);
    setupDialog();
    setAttribute(Qt::WA_DeleteOnClose);
}

PodcastBrowser::~PodcastBrowser() = default;

void PodcastBrowser::setFavoritesModel(PodcastsModel *model)
{
    m_favoritesModel = model;
}
