#include "importexport/Progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kBarHeight = 6;
}

Progress::Progress(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("Progress"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("#Progress { background: #383838; } QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12 + kBarHeight + 6);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    resize(360, 64);
}

void Progress::setText(const QString &text)
{
    m_label->setText(text);
}

QString Progress::text() const
{
    return m_label->text();
}

void Progress::update(int percentage)
{
    m_value = std::clamp(percentage, 0, 100);
    QWidget::update();
}

void Progress::updateAndRepaint(int percentage)
{
    update(percentage);
    if (isVisible())
        repaint();
    QCoreApplication::processEvents();
    emit eventsProcessed();
}

void Progress::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x38, 0x38, 0x38));
    const QRect bar(16, height() - 12 - kBarHeight, width() - 32, kBarHeight);
    painter.fillRect(bar, QColor(90, 90, 90));
    painter.fillRect(QRect(bar.topLeft(), QSize(bar.width() * m_value / 100, bar.height())), QColor(0x00, 0x8a, 0xb8));
}
