#include "sports/ColorListView.h"

#include "ui/Utilities.h"

#include <QStandardItemModel>

ColorListView::ColorListView(QWidget *parent)
    : ColorListView(defaultColors(), parent)
{
}

ColorListView::ColorListView(const QList<QColor> &colors, QWidget *parent)
    : QListView(parent)
    , m_colors(colors)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    auto *model = new QStandardItemModel(this);
    for (const QColor &color : m_colors) {
        auto *item = new QStandardItem(QIcon(filledPixmap(color, 64, 64)), QString());
        model->appendRow(item);
    }
    setModel(model);
}

QList<QColor> ColorListView::defaultColors()
{
    return {QColor(QStringLiteral("#FE0000")), QColor(QStringLiteral("#002157")), QColor(QStringLiteral("#BD8DBF")),
            QColor(QStringLiteral("#8EC63F")), QColor(QStringLiteral("#603912")), QColor(QStringLiteral("#111111")),
            QColor(QStringLiteral("#F36523")), QColor(QStringLiteral("#0077A2")), QColor(QStringLiteral("#ED145B")),
            QColor(QStringLiteral("#FEF200")), QColor(QStringLiteral("#C69C6C")), QColor(QStringLiteral("#FFFFFF"))};
}

void ColorListView::updateCellSize()
{
    const int cell = width() / 6 - 1;
    setGridSize(QSize(cell, cell));
    setIconSize(QSize(cell, cell));
}

void ColorListView::resizeEvent(QResizeEvent *event)
{
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    updateCellSize();
    QListView::resizeEvent(event);
}
