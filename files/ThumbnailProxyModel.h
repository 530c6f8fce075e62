#pragma once

#include <QFileSystemModel>

/// The file view's file-system model: a file that has a thumbnail in
/// thumbnailMap shows it as its decoration, every other entry the platform
/// icon. Before each lookup it moves the pictures that workers have finished
/// into the map (publishPendingThumbnails), so a thumbnail shows as soon as
/// the view asks again. GUI thread only.
class ThumbnailProxyModel : public QFileSystemModel
{
    Q_OBJECT

public:
    explicit ThumbnailProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
