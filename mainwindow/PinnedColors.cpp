#include "mainwindow/PinnedColors.h"

#include "app/Settings.h"

PinnedColors *PinnedColors::instance()
{
    static PinnedColors *colors = new PinnedColors;
    return colors;
}

PinnedColors::PinnedColors()
{
    // An app.config written before the limit existed may hold more.
    trim();
}

const QList<QColor> &PinnedColors::colors() const
{
    return pinnedColors();
}

void PinnedColors::pin(const QColor &color)
{
    if (!color.isValid())
        return;
    pinnedColors().append(color);
    trim();
    emit changed();
}

void PinnedColors::unpin(int row, const QColor &color)
{
    QList<QColor> &list = pinnedColors();
    int index = -1;
    if (row >= 0 && row < list.size() && list.at(row) == color)
        index = row;
    else
        index = list.indexOf(color);
    if (index < 0)
        return;
    list.removeAt(index);
    emit changed();
}

void PinnedColors::trim()
{
    QList<QColor> &list = pinnedColors();
    while (list.size() > maxColors)
        list.removeFirst();
}
