#pragma once

#include <QStyledItemDelegate>

/// Paints the rows of a FolderView: a full-width #00A7C9 bar behind a
/// selected row (selected as isFolderRowSelected() decides), the row's icon
/// and text, and a white chevron at the right edge (up for an expanded row,
/// down otherwise, on every row).
///
/// A row whose model gives an SVG path for Qt::WhatsThisRole (the quick-access
/// tree) gets that SVG recoloured white as its icon: by "fill" when the path
/// contains "_drive" or "_favorite", else by "stroke"; the icons are cached in
/// folderViewIconCache under "colour:path". Its parent must be the view it
/// serves. GUI thread only.
class FolderViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FolderViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    /// The attribute that recolours the icon at `path`: "fill" or "stroke".
    static QString recolorAttribute(const QString &path);
    /// The folderViewIconCache key of `path` in `color`: "colour:path".
    static QString iconCacheKey(const QString &color, const QString &path);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
