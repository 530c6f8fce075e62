#include "mainwindow/CommandBarButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

CommandBarButton::CommandBarButton(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
{
    setObjectName(name);
}

void CommandBarButton::setIcon(const QString &svgPath)
{
    m_iconPath = svgPath;
    delete m_iconRenderer;
    m_iconRenderer = new QSvgRenderer(svgPath, this);
    update();
}

QSize CommandBarButton::sizeHint() const
{
    return QSize(m_buttonSize, m_buttonSize);
}

void CommandBarButton::paintEvent(QPaintEvent *)
{
    if (!m_iconRenderer || !m_iconRenderer->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    m_iconRenderer->render(&painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

void CommandBarButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void CommandBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
}
