/*
 * Paints an account row from left to right as a chain of rectangles, each column starting where
 * the one before it ends. The icon square's side w, taken from the row height, also sizes the
 * option marks and the stopwatch, so the columns shift together when the height changes. The
 * stopwatch alone is placed from the row's right edge.
 */
#include "files/CloudAccountDelegate.h"

#include "ui/SvgPainting.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QWidget>

namespace {

const QColor kSelectionColor(QStringLiteral("#00A7C9"));

// Loaded on first use and kept for the life of the process.
const QIcon &tickIcon()
{
    // Held in the function because a global icon would be built before the application object that
    // pixmaps need.
    static const QIcon icon(QStringLiteral(":/icons/icons/tick.png"));
    return icon;
}

const QIcon &crossIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/svg/crop_cancel.svg"));
    return icon;
}

const QIcon &stopwatchIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/svg/stopwatch_digital.svg"));
    return icon;
}

QFont rowFont(int pointSize)
{
    QFont font(QStringLiteral("Lato Semibold"));
    font.setPointSize(pointSize);
    return font;
}

void drawElided(QPainter *painter, const QString &text, const QRect &rect, const QFont &font,
                const QColor &color)
{
    painter->setFont(font);
    painter->setPen(color);
    // Measured with the font that was just set on the painter, so the shortened text fits the
    // rectangle it is drawn in.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    drawTextInRect(painter, shown, rect, Qt::AlignLeft | Qt::AlignVCenter, 0);
}

// One option of the row: a tick and a white caption when on, a smaller cross
// and a dark grey caption when off. `area` starts at the mark square.
void drawOption(QPainter *painter, const QRect &area, int markSize, bool on, const QString &caption)
{
    const QRect mark(area.left(), area.top(), markSize, area.height());
    // The caption keeps the full width of `area`, so it ends markSize + 5 px beyond it; paint()
    // allows for that when it places the second option.
    const QRect captionRect = area.translated(markSize + 5, 0);
    if (on) {
        tickIcon().paint(painter, mark, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        drawElided(painter, caption, captionRect, rowFont(10), Qt::white);
    } else {
        crossIcon().paint(painter, mark.adjusted(5, 5, -5, -5), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        drawElided(painter, caption, captionRect, rowFont(10), Qt::darkGray);
    }
}

} // namespace

CloudAccountDelegate::CloudAccountDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void CloudAccountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QRect r = option.rect;
    const int w = r.height() - 10;

    // The view uses the same painter for other rows, so hints, font and pen are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, kSelectionColor);

    const QRect inner = r.adjusted(5, 5, -5, -5);
    const QRect iconSquare(inner.left(), inner.top(), w, inner.height());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, iconSquare, Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    // QRect::right() is the last pixel inside, hence the + 1 before the 5 px gap. In a 40 px row
    // at x = 0, w is 30, the icon covers 5 to 34 and the name starts at 40.
    const QRect nameRect(iconSquare.right() + 1 + 5, iconSquare.top(), w + 155, iconSquare.height());
    const QString name = index.data(Qt::DisplayRole).toString();
    if (!name.isEmpty())
        drawElided(painter, name, nameRect, rowFont(13), Qt::white);

    const int optionWidth = w + 187;
    const QRect showArea(nameRect.right() + 1 + 5, nameRect.top(), optionWidth, nameRect.height());
    drawOption(painter, showArea, w, index.data(Qt::CheckStateRole).toInt() != 0,
               tr("Show in content browser"));

    // Measures from the end of the first caption, not of its area: with w = 30 the area covers 230
    // to 446, the caption 265 to 481, and the second option starts at 487.
    const QRect showCaption = showArea.translated(w + 5, 0);
    const QRect autoArea(showCaption.right() + 1 + 5, showCaption.top(), optionWidth, showCaption.height());
    drawOption(painter, autoArea, w, index.data(Qt::UserRole + 2).toBool(),
               tr("Log out automatically"));

    if (index.data(Qt::UserRole + 3).toInt() != 0) {
        const QRect stopwatch(r.right() + 1 - (w + 5), iconSquare.top(), w, iconSquare.height());
        stopwatchIcon().paint(painter, stopwatch, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    painter->restore();
}

QSize CloudAccountDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (auto *widget = qobject_cast<QWidget *>(parent()))
        return QSize(widget->width() - 30, 40);
    return QSize(300, 40);
}
