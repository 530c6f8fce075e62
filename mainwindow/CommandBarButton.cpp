#include "mainwindow/CommandBarButton.h"

#include "document/ShapeHooks.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Shapes make their context buttons through this maker (document/ makes no widget).
[[maybe_unused]] const bool contextButtonsRegistered = [] {
    ShapeHooks::setContextButtonMaker([](const QString &name, QWidget *parent, std::function<void()> clicked) {
        auto *button = new CommandBarButton(name, parent);
        button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
        QObject::connect(button, &CommandBarButton::clicked, button, std::move(clicked));
        return button;
    });
    return true;
}();

} // namespace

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

void CommandBarButton::setActive(bool active)
{
    m_forcedActive = active;
    update();
}

bool CommandBarButton::isActive() const
{
    return m_forcedActive;
}

void CommandBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_activeBackground && isActive()) {
        QLinearGradient gradient(rect().topRight(), rect().bottomLeft());
        gradient.setColorAt(0, QColor(0x00, 0x8a, 0xb8));
        gradient.setColorAt(1, QColor(0x23, 0xb3, 0xaf));
        painter.fillRect(rect(), gradient);
    }
    if (!m_iconRenderer || !m_iconRenderer->isValid())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    m_iconRenderer->render(&painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

void CommandBarButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    if (m_pressed && !m_highlightOnRelease && !m_highlighted) {
        m_highlighted = true;
        emit highlight(this);
        update();
    }
}

void CommandBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    const bool tapped = wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    if (tapped && m_highlightOnRelease && !m_highlighted) {
        m_highlighted = true;
        emit highlight(this);
    }
    if (m_highlighted) {
        // The highlight is the feedback of one tap; it does not stay.
        m_highlighted = false;
        update();
    }
    if (tapped)
        emit clicked();
}
