#include "ui/RadialMenu.h"

#include <QPainter>

#include <cmath>

namespace {

const double pi = 4.0 * std::atan(1.0);

constexpr int itemSize = 60;

} // namespace

RadialMenu::RadialMenu(const QList<QWidget *> &items, QWidget *parent)
    : Menu(items, parent, false)
{
    const int n = items.size();
    if (n == 0)
        return;
    const int r = n * 75 / 3;
    resize(2 * r, 2 * r);

    const double step = 2.0 * pi / n;
    const QPoint c = rect().center();
    const int radius = r / 2;
    for (int i = 0; i < n; ++i) {
        QWidget *item = items.at(i);
        if (!item)
            continue;
        const double angle = -pi / 2.0 + i * step;
        // Truncated, not rounded: the places the table shape was laid out for.
        const int x = static_cast<int>(c.x() + radius * std::cos(angle));
        const int y = static_cast<int>(c.y() + radius * std::sin(angle));
        item->setParent(this);
        item->setGeometry(x - itemSize / 2, y - itemSize / 2, itemSize, itemSize);
    }
}

void RadialMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#00A7C9")));
    painter.drawEllipse(rect());
}
