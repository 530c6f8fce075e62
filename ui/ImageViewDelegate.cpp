/*
 * Paints a list cell from the model's decoration and display roles. The scaled picture comes from
 * the row cache, or is made and stored there on a row's first paint. The caption is drawn next and
 * takes its strip off the bottom, and the picture then fills what is left.
 */
#include "ui/ImageViewDelegate.h"

#include "app/StyleConstants.h"
#include "ui/SvgPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

ImageViewDelegate::ImageViewDelegate(QObject *parent, Qt::AspectRatioMode mode)
    : QStyledItemDelegate(parent)
    , m_mode(mode)
{
}

void ImageViewDelegate::clearCache()
{
    m_cache.clear();
}

void ImageViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QString caption = index.data(Qt::DisplayRole).toString();
    const int row = index.row();

    QPixmap picture;
    auto cached = m_cache.constFind(row);
    if (cached != m_cache.constEnd()) {
        picture = cached.value();
    } else {
        const QPixmap source = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!source.isNull())
            picture = source.scaled(option.rect.size(), m_mode, Qt::SmoothTransformation);
        // A row without a picture is stored as a null pixmap too, so the model is not asked for
        // its decoration again until clearCache().
        m_cache.insert(row, picture);
    }

    // The view uses the same painter for its other cells, so the font and pen set here must not
    // leak out.
    painter->save();
    QRectF area = option.rect;
    if (!caption.isEmpty()) {
        QFont font(uiFontFamily);
        font.setPointSize(8);
        painter->setFont(font);
        painter->setPen(Qt::white);
        const int flags = Qt::AlignLeft | Qt::AlignBottom;
        const QFontMetricsF metrics(font);
        const QString elided = metrics.elidedText(caption, Qt::ElideRight, area.width());
        drawTextInRect(painter, elided, area, flags, 0);
        const QRectF bounds = metrics.boundingRect(area, flags, caption);
        // The picture gives up the caption's height plus 4 px: with a 12 px line, a 100 px area
        // shrinks to 84.
        area.setBottom(area.bottom() - (bounds.height() + 4));
    }
    if (!picture.isNull()) {
        if (m_mode == Qt::KeepAspectRatio)
            drawPixmapInRect(painter, picture, area, false);
        else
            painter->drawPixmap(area, picture, QRectF(picture.rect()));
    }
    painter->restore();
}
