#include "instruments/RandomizerBall.h"

#include <QWidget>

RandomizerBall::RandomizerBall(QWidget *widget)
    : m_widget(widget)
{
}

RandomizerBall::RandomizerBall(const RandomizerBall &other)
    : QObject(nullptr)
    , m_widget(other.m_widget)
    , m_name(other.m_name)
    , m_sortKey(other.m_sortKey)
    , m_position(other.m_position)
    , m_color(other.m_color)
    , m_radius(other.m_radius)
{
}

RandomizerBall &RandomizerBall::operator=(const RandomizerBall &other)
{
    m_widget = other.m_widget;
    m_name = other.m_name;
    m_sortKey = other.m_sortKey;
    m_position = other.m_position;
    m_color = other.m_color;
    m_radius = other.m_radius;
    return *this;
}

void RandomizerBall::repaint()
{
    if (m_widget)
        m_widget->update();
}

void RandomizerBall::setName(const QString &name)
{
    m_name = name;
    repaint();
}

void RandomizerBall::setPosition(const QPoint &position)
{
    m_position = position;
    repaint();
}

void RandomizerBall::setColor(const QColor &color)
{
    m_color = color;
    repaint();
}

void RandomizerBall::setRadius(int radius)
{
    m_radius = radius;
    repaint();
}
