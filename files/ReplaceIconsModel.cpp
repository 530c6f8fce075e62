/*
 * Answers the decoration role with one of four pixmaps and leaves the other roles to
 * QFileSystemModel.
 */
#include "files/ReplaceIconsModel.h"

#include "files/FolderView.h"
#include "ui/IconSet.h"
#include "ui/SvgPainting.h"

#include <QAbstractItemView>
#include <QFileInfo>

namespace {

constexpr int iconSide = 20;

} // namespace

ReplaceIconsModel::ReplaceIconsModel(QObject *parent)
    : QFileSystemModel(parent)
    , m_driveIcon(svgToPixmap(filebrowserDriveWhiteIcon.get(), iconSide))
    , m_driveSelectedIcon(svgToPixmap(filebrowserDriveWhite2Icon.get(), iconSide))
    , m_folderIcon(svgToPixmap(filebrowserFolderWhiteIcon.get(), iconSide))
    , m_folderSelectedIcon(svgToPixmap(filebrowserFolderWhite2Icon.get(), iconSide))
{
}

QVariant ReplaceIconsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole)
        return QFileSystemModel::data(index, role);
    // QObject::parent() is the model's owner, not the parent index of a row. The cast gives null
    // when that owner is no item view.
    const bool selected =
        isFolderRowSelected(qobject_cast<const QAbstractItemView *>(QObject::parent()), index);
    // A root such as "/" counts as a drive; any other path gets a folder icon.
    if (QFileInfo(filePath(index)).isRoot())
        return selected ? m_driveSelectedIcon : m_driveIcon;
    return selected ? m_folderSelectedIcon : m_folderIcon;
}
