/*
 * Draws the rounded panel and ties its items to it, so that a click on one of them leads through
 * itemClicked() to closing and deletion.
 */
#include "ui/Menu.h"

#include "app/StyleConstants.h"
#include "ui/MenuItem.h"

#include <QPainter>
#include <QVBoxLayout>

Menu::Menu(const QList<QWidget *> &items, QWidget *parent, bool withLayout)
    : QWidget(parent)
{
    if (withLayout) {
        auto *layout = new QVBoxLayout(this);
        // addWidget() makes the menu the parent of each item, so the items are deleted with it.
        for (QWidget *item : items)
            layout->addWidget(item);
        adjustSize();
    }
    for (QWidget *item : items) {
        if (auto *menuItem = qobject_cast<MenuItem *>(item))
            connect(menuItem, &MenuItem::clicked, this, &Menu::itemClicked);
    }
}

void Menu::itemClicked()
{
    close();
    emit closed();
    // This runs inside MenuItem::fire(), which still has to run its action after the signal;
    // deleting at once would destroy the item under it.
    deleteLater();
}

void Menu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = panelColor;
    background.setAlphaF(0.85);
    painter.setBrush(background);
    painter.drawRoundedRect(rect(), 12, 12);
}
