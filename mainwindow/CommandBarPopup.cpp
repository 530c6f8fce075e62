#include "mainwindow/CommandBarPopup.h"

#include "app/StyleConstants.h"
#include "mainwindow/CommandBarButton.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int extraTop = 16;
constexpr double closeDiameter = 18.2;
constexpr double closeOffsetX = 7.5;
constexpr double closeOffsetY = 4.9;
} // namespace

CommandBarPopup::CommandBarPopup(const QList<CommandBarButton *> &buttons, QWidget *parent)
    : QWidget(parent)
    , m_buttons(buttons)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(sideInset, topInset, rightInset, sideInset);
    m_layout->setSpacing(0);
    for (CommandBarButton *button : buttons) {
        if (!button)
            continue;
        m_layout->addWidget(button);
        button->show();
    }
    resize(m_layout->sizeHint());
}

CommandBarPopup::CommandBarPopup(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QHBoxLayout(this);
    const QMargins m = m_layout->contentsMargins();
    m_layout->setContentsMargins(m.left(), m.top() + extraTop + topInset, rightInset, m.bottom());
    if (content)
        m_layout->addWidget(content);
    resize(m_layout->sizeHint());
}

QRect CommandBarPopup::panelRect() const
{
    return rect().adjusted(sideInset, topInset, -rightInset, -sideInset);
}

QRect CommandBarPopup::closeButtonRect() const
{
    return QRect(width() - closeSize, 0, closeSize, closeSize);
}

void CommandBarPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect panel = panelRect();
    QLinearGradient gradient(panel.topLeft(), panel.bottomLeft());
    gradient.setColorAt(0, popupGradientStartColor);
    gradient.setColorAt(1, popupGradientEndColor);
    painter.setOpacity(0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(panel, 10, 10);
    painter.setOpacity(1);

    const QPointF centre(panel.right() + 1 + closeOffsetX, panel.top() - closeOffsetY);
    const double r = closeDiameter / 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::gray, 2));
    painter.drawEllipse(centre, r, r);
    painter.setPen(QPen(Qt::black, 2));
    const double d = r / 2;
    painter.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
    painter.drawLine(centre + QPointF(-d, d), centre + QPointF(d, -d));
}

void CommandBarPopup::mousePressEvent(QMouseEvent *event)
{
    m_pressedOnClose = closeButtonRect().contains(event->pos());
    event->accept();
}

void CommandBarPopup::mouseReleaseEvent(QMouseEvent *event)
{
    const bool close = m_pressedOnClose && closeButtonRect().contains(event->pos());
    m_pressedOnClose = false;
    event->accept();
    if (close) {
        hide();
        emit closed();
    }
}
