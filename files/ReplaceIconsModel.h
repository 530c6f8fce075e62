#pragma once

#include <QFileSystemModel>
#include <QPixmap>

/// The folder tree's file-system model: drives and folders show the white
/// drive and folder icons of the icon set (20 x 20) instead of the platform's.
///
/// "Selected" follows isFolderRowSelected() for the model's Qt parent, which
/// is the folder tree that shows it. The icon set must be filled (initIcons)
/// before the model is made; the four pixmaps are rendered once. GUI thread only.
class ReplaceIconsModel : public QFileSystemModel
{
    Q_OBJECT

public:
    explicit ReplaceIconsModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QPixmap m_driveIcon;
    QPixmap m_driveSelectedIcon;
    QPixmap m_folderIcon;
    QPixmap m_folderSelectedIcon;
};
