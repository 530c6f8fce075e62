#pragma once

#include <QMap>
#include <QPixmap>
#include <QStyledItemDelegate>

/// Item delegate for lists of pictures (page backgrounds, task and medical
/// record pictures): each row's decoration scaled once to its cell and kept
/// in a cache by row, with an optional white caption along the bottom.
///
/// The cache is keyed by row only: after the view is resized or the model
/// changes, rows keep their old pictures until clearCache() is called.
/// GUI thread only.
class ImageViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    /// mode: how the picture is scaled into its cell; Qt::KeepAspectRatio
    /// fits it centred, any other mode stretches it to the cell.
    ImageViewDelegate(QObject *parent, Qt::AspectRatioMode mode);

    /// Forgets every scaled picture.
    void clearCache();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    mutable QMap<int, QPixmap> m_cache;
    Qt::AspectRatioMode m_mode;
};
