#pragma once

#include <QList>
#include <QWidget>

/// The touch context menu: a dark, slightly see-through rounded panel holding
/// MenuItems, big enough to hit with a finger.
///
/// Usage: build the items with new, build the menu over the widget it belongs
/// to, connect closed() where needed, move it next to the touch point inside
/// the parent, show() and raise() it. The first item that fires closes the
/// menu, emits closed() and schedules the menu and its items for deletion; a
/// menu that no item fires stays open. GUI thread; owned by its parent.
class Menu : public QWidget
{
    Q_OBJECT

public:
    /// A plain child of `parent` holding `items` (MenuItems). With
    /// `withLayout` the items are stacked in a column in list order and the
    /// menu takes the column's size; without it a subclass places them.
    Menu(const QList<QWidget *> &items, QWidget *parent, bool withLayout);

signals:
    void closed();

public slots:
    /// An item fired: closes the menu, emits closed() and deletes it later.
    void itemClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
};
