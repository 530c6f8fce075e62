/*
 * Lays out and paints a bar that can sit at any of the four edges of its parent and collapse to
 * its menu and home buttons. Edges are numbered 0 left, 1 top, 2 right and 3 bottom. Dragging
 * picks the nearest edge and calls setEdge, which expands a collapsed bar, turns the layouts,
 * announces the new edge and stores it. toggleExpanded takes the two inner rows out of the main
 * layout, and putRowsBack restores them at fixed positions. The bar also keeps track of one
 * highlighted button and reaches the popups through the buttons that own them.
 */
#include "mainwindow/CommandBar.h"

#include "app/Settings.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "ui/Animations.h"
#include "ui/SvgPainting.h"
#include "ui/SvgRecolorer.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSvgRenderer>

#include <cstdlib>

namespace {
const QColor barColor(0x38, 0x38, 0x38);

void animateAngle(CommandBarButton *button, int from, int to, bool zeroWhenDone)
{
    auto *animation = createPropertyAnimation(button, "iconAngle", from, to, CommandBar::toggleDurationMs,
                                              QEasingCurve::InCubic);
    // The button is also the connection's context object, so the lambda is not called once the
    // button has been destroyed.
    QObject::connect(animation, &QPropertyAnimation::finished, button, [button, zeroWhenDone] {
        if (zeroWhenDone)
            button->setIconAngle(0);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

// Shared by all bars, unlike m_edge, which belongs to one bar.
CommandBar::Edge CommandBar::s_currentEdge = 3;

CommandBar::CommandBar(int buttonSize, QWidget *parent)
    : MixedInputWidgetBase<QWidget>(parent)
    , m_buttonSize(buttonSize)
{
    m_menuButton = makeFixedButton(QStringLiteral("menu"));
    // Half a turn is the icon's expanded position: the expanding animation ends at 180 and the
    // collapsing one starts there.
    m_menuButton->setIconAngle(180);
    m_homeButton = makeFixedButton(QStringLiteral("home"));
    m_undoButton = makeFixedButton(QStringLiteral("edit_undo"));
    m_redoButton = makeFixedButton(QStringLiteral("edit_redo"));

    m_mainLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_categoryRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_categoryRow->setContentsMargins(0, 0, 0, 0);
    m_categoryRow->setSpacing(0);
    m_undoRedoRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_undoRedoRow->setContentsMargins(0, 0, 0, 0);
    m_undoRedoRow->setSpacing(0);
    m_undoRedoRow->addWidget(m_undoButton);
    m_undoRedoRow->addWidget(m_redoButton);
    m_undoRedoRow->addSpacing(20);
    // The order gives menu 0, stretch 1, categories 2, stretch 3, undo and redo 4, home 5.
    // putRowsBack relies on these positions, so a change here has to be matched there.
    m_mainLayout->addWidget(m_menuButton);
    m_mainLayout->addStretch();
    m_mainLayout->addLayout(m_categoryRow);
    m_mainLayout->addStretch();
    m_mainLayout->addLayout(m_undoRedoRow);
    m_mainLayout->addWidget(m_homeButton);

    SvgRecolorer arrow(QStringLiteral(":/icons/svg/up-arrow.svg"));
    m_arrowRenderer = arrow.createRenderer(QStringLiteral("white"), this);
    m_activeArrowRenderer = arrow.createRenderer(QStringLiteral("white"), this);

    connect(m_menuButton, &CommandBarButton::clicked, this, &CommandBar::toggleExpanded);
    connect(m_menuButton, &CommandBarButton::highlight, this, &CommandBar::buttonHighlighted);
    connect(m_homeButton, &CommandBarButton::highlight, this, &CommandBar::buttonHighlighted);
    setLayout(m_mainLayout);
    setEdge(commandBarEdge());
}

CommandBar::~CommandBar() = default;

CommandBarButton *CommandBar::makeFixedButton(const QString &name)
{
    auto *button = new CommandBarButton(name, this);
    button->setButtonSize(m_buttonSize);
    button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
    return button;
}

CommandBar::Edge CommandBar::currentEdge()
{
    return s_currentEdge;
}

void CommandBar::setCurrentEdge(Edge edge)
{
    s_currentEdge = edge;
}

CommandBarButton *CommandBar::addButton(const QString &name, const QString &iconPath)
{
    auto *button = new CommandBarButton(name, this);
    button->setButtonSize(m_buttonSize);
    button->setIcon(iconPath);
    m_categoryRow->addWidget(button);
    m_categoryButtons.append(button);
    // A button added to a collapsed bar stays hidden until putRowsBack shows the whole row.
    if (!m_expanded)
        button->hide();
    connect(button, &CommandBarButton::highlight, this, &CommandBar::buttonHighlighted);
    return button;
}

void CommandBar::setEdge(Edge edge)
{
    // A drag asks again and again; returning for an unchanged edge avoids repeated docked signals
    // and settings writes.
    if (edge == m_edge)
        return;
    // The bar is expanded before it turns, at once and without animation. m_savedSize is valid
    // here because toggleExpanded stores it before every collapse.
    if (!m_expanded) {
        setGeometry(QRect(pos(), m_savedSize));
        putRowsBack();
        m_expanded = true;
    }
    m_edge = edge;
    setHorizontal(edge == 1 || edge == 3);
    // Directly connected slots run before the shared edge is updated, so they have to use the
    // signal's argument; currentEdge() may still give the previous edge.
    emit docked(edge);
    setCurrentEdge(edge);
    setCommandBarEdge(edge);
    update();
}

bool CommandBar::isHorizontal() const
{
    // The main layout's direction is the only record of the orientation, so it must change
    // together with the two inner rows.
    return m_mainLayout->direction() == QBoxLayout::LeftToRight;
}

void CommandBar::setHorizontal(bool horizontal)
{
    if (horizontal == isHorizontal())
        return;
    const auto direction = horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    m_mainLayout->setDirection(direction);
    m_categoryRow->setDirection(direction);
    m_undoRedoRow->setDirection(direction);
}

void CommandBar::putRowsBack()
{
    // A collapsed layout holds menu, stretch, stretch, home. Inserting the categories at 2 pushes
    // the second stretch to 3 and home to 4, and inserting the other row at 4 then puts it just
    // before home. Swapping the two insertions would break the order.
    m_mainLayout->insertLayout(2, m_categoryRow);
    for (CommandBarButton *button : m_categoryButtons) {
        m_categoryRow->addWidget(button);
        button->show();
    }
    m_mainLayout->insertLayout(4, m_undoRedoRow);
    // The row kept its trailing 20 pixel space while collapsed, so the buttons go in at 0 and 1,
    // ahead of it, instead of being appended.
    m_undoRedoRow->insertWidget(0, m_undoButton);
    m_undoRedoRow->insertWidget(1, m_redoButton);
}

void CommandBar::toggleExpanded()
{
    const QRect present = geometry();
    if (m_expanded) {
        m_savedSize = size();
        QRect target = present;
        // Leaves room for the two buttons that stay in the layout, plus a little: a button size of
        // 64 gives 134.4, cut to 134. Only the length along the bar changes.
        const int collapsed = int(m_buttonSize * 2.1);
        if (isHorizontal())
            target.setWidth(collapsed);
        else
            target.setHeight(collapsed);
        animateRect(this, "geometry", present, target, toggleDurationMs, QEasingCurve::InCubic);
        for (CommandBarButton *button : m_categoryButtons) {
            button->hide();
            m_categoryRow->removeWidget(button);
        }
        // removeItem takes the row out without deleting it, and the member pointer keeps it for
        // putRowsBack.
        m_mainLayout->removeItem(m_categoryRow);
        m_undoRedoRow->removeWidget(m_undoButton);
        m_undoRedoRow->removeWidget(m_redoButton);
        m_mainLayout->removeItem(m_undoRedoRow);
        m_expanded = false;
        // Ends at 360 and is then set to 0, which looks the same, so the next expansion can run
        // from 0 to 180 and the icon keeps turning in one direction.
        animateAngle(m_menuButton, 180, 360, true);
    } else {
        animateRect(this, "geometry", present, QRect(present.topLeft(), m_savedSize), toggleDurationMs,
                    QEasingCurve::InCubic);
        putRowsBack();
        m_expanded = true;
        animateAngle(m_menuButton, 0, 180, false);
    }
    update();
}

// Only the category buttons and home take part in popup handling; menu, undo and redo are left
// out.
QList<CommandBarButton *> CommandBar::popupOwners() const
{
    QList<CommandBarButton *> owners = m_categoryButtons;
    owners.append(m_homeButton);
    return owners;
}

QList<CommandBarPopup *> CommandBar::visiblePopups() const
{
    QList<CommandBarPopup *> popups;
    for (CommandBarButton *button : popupOwners()) {
        CommandBarPopup *popup = button->popup();
        if (popup && popup->isVisible())
            popups.append(popup);
    }
    return popups;
}

void CommandBar::hidePopups()
{
    for (CommandBarButton *button : popupOwners())
        button->hidePopup();
}

void CommandBar::setPopupsParent(QWidget *parent)
{
    m_popupsParent = parent;
    for (CommandBarButton *button : popupOwners())
        button->setPopupParent(parent);
}

QWidget *CommandBar::popupsParent() const
{
    // Without a popup parent of its own, the bar uses the widget it sits in.
    return m_popupsParent ? m_popupsParent.data() : parentWidget();
}

void CommandBar::updatePopups()
{
    for (CommandBarPopup *popup : visiblePopups())
        popup->update();
}

void CommandBar::buttonHighlighted(CommandBarButton *button)
{
    // Only one button is highlighted at a time. Passing null clears the old highlight without
    // setting a new one.
    if (m_highlightedButton && m_highlightedButton != button) {
        update(m_highlightedButton->geometry());
        m_highlightedButton->setHighlighted(false);
    }
    m_highlightedButton = button;
    if (button)
        update(button->geometry());
}

void CommandBar::pointerMoveEvent(PointerEvent *event)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    for (const auto &point : event->contactPoints()) {
        if (point->state() != Qt::TouchPointMoved)
            continue;
        const QPoint p = mapTo(parent, point->pos().toPoint());
        const QRect r = parent->rect();
        // The array order matches the edge numbers. In a 1920 by 1080 parent, the point (100, 500)
        // gives 100, 500, 1819 and 579, so edge 0 is nearest.
        const int distances[4] = {std::abs(p.x() - r.left()), std::abs(p.y() - r.top()),
                                  std::abs(p.x() - r.right()), std::abs(p.y() - r.bottom())};
        Edge nearest = 0;
        for (int e = 1; e < 4; ++e) {
            // The strict comparison lets the lower number win a tie: the top left corner counts as
            // left, not top.
            if (distances[e] < distances[nearest])
                nearest = e;
        }
        if (nearest != m_edge)
            setEdge(nearest);
    }
}

// Places the arrow's square on the button side that faces away from the docked edge. For a button
// size of 64, s is 8 and the square is 16 wide; at edge 3, a 64 by 64 button at (0, 0) gets it at
// (23, 0).
QRect CommandBar::arrowSquare(const QRect &g) const
{
    const int s = m_buttonSize / 8;
    const QPoint c = g.center();
    switch (currentEdge()) {
    case 0:
        return QRect(g.right() - 2 * s, c.y() - s, 2 * s, 2 * s);
    case 1:
        return QRect(c.x() - s, g.bottom() - 2 * s, 2 * s, 2 * s);
    case 2:
        return QRect(g.left(), c.y() - s, 2 * s, 2 * s);
    default:
        return QRect(c.x() - s, g.top(), 2 * s, 2 * s);
    }
}

void CommandBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient background(rect().topRight(), rect().bottomLeft());
    background.setColorAt(0, barColor);
    background.setColorAt(1, barColor);
    painter.fillRect(rect(), background);
    if (!m_expanded)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const bool horizontal = isHorizontal();
    const QPen separator(QColor(0x99, 0x99, 0x99), 1);
    // Child widgets are drawn after their parent, so the gradient, arrow and separator painted
    // here lie beneath the buttons.
    for (CommandBarButton *button : m_categoryButtons) {
        const QRect g = button->geometry();
        const bool active = button->isCategoryActive();
        if (active) {
            QLinearGradient gradient(g.topRight(), g.bottomLeft());
            gradient.setColorAt(0, QColor(0x00, 0x8a, 0xb8));
            gradient.setColorAt(1, QColor(0x23, 0xb3, 0xaf));
            painter.fillRect(g, gradient);
        }
        if (button->hasPopup()) {
            const QRect square = arrowSquare(g);
            // Clockwise turns of an arrow that points up, indexed by edge: at the left edge 90
            // makes it point right, at the bottom edge 0 leaves it pointing up.
            static const int angles[4] = {90, 180, 270, 0};
            painter.save();
            // Moving the origin to the square's centre and back makes the arrow turn about its own
            // middle; rotating alone would swing it around the widget's corner.
            painter.translate(QRectF(square).center());
            painter.rotate(angles[qBound(0, currentEdge(), 3)]);
            painter.translate(-QRectF(square).center());
            drawSvg(&painter, active ? m_activeArrowRenderer : m_arrowRenderer, square);
            painter.restore();
        }
        painter.setPen(separator);
        if (horizontal)
            painter.drawLine(g.topLeft(), g.bottomLeft());
        else
            painter.drawLine(g.topLeft(), g.topRight());
    }
    // Each button drew only its leading line, so the last one needs a closing line: three buttons
    // get four lines. An empty row must be skipped because last() requires an element.
    if (!m_categoryButtons.isEmpty()) {
        const QRect g = m_categoryButtons.last()->geometry();
        painter.setPen(separator);
        if (horizontal)
            painter.drawLine(g.topRight(), g.bottomRight());
        else
            painter.drawLine(g.bottomLeft(), g.bottomRight());
    }
}
