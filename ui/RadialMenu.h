#pragma once

#include "ui/Menu.h"

/// A touch menu that lays its items on a circle over a filled disc instead of
/// in a column; the table shape uses it for its pop-up menu.
///
/// For n items the menu is 50n px square; item i is centred at the angle
/// -pi/2 + i * 2pi/n (the first at the top, the others clockwise on screen),
/// 25n/2 px from the menu's centre, in a 60 x 60 cell. Items become children
/// of the menu; like Menu, the first item that fires closes it. GUI thread.
class RadialMenu : public Menu
{
    Q_OBJECT

public:
    RadialMenu(const QList<QWidget *> &items, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
