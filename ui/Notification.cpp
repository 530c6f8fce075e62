/*
 * Shows a line of text for a limited time and then removes it. showFor() picks a free place, sets
 * a deadline in Clock time and starts a single-shot timer. The timer leads to expireIfDue(), which
 * closes the widget only when Clock has reached the deadline and otherwise waits again.
 */
#include "ui/Notification.h"

#include <algorithm>

#include "app/Clock.h"
#include "app/StyleConstants.h"
#include "ui/SvgPainting.h"

#include <QFont>
#include <QPainter>

#include <limits>

Notification::Notification(const QString &text, QWidget *parent, bool isError)
    : QWidget(parent)
    , m_text(text)
    , m_isError(isError)
    , m_lifeTimer(this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The band is wider than its text; it must not swallow taps meant for the
    // buttons under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lifeTimer.setObjectName(QStringLiteral("notificationLifeTimer"));
    m_lifeTimer.setSingleShot(true);
    connect(&m_lifeTimer, &QTimer::timeout, this, &Notification::expireIfDue);
}

void Notification::showFor(int milliseconds)
{
    if (QWidget *parent = parentWidget()) {
        QRect band = parent->rect();
        // In a parent 1000 px wide, left becomes 400 and right 999 - 30 = 969, which makes the
        // band 570 px wide.
        band.setLeft(band.left() + parent->width() - 600);
        band.setRight(band.right() - 30);
        band.setHeight(100);
        // Below the ones still showing, so that two at once do not overlap.
        const QList<Notification *> others = parent->findChildren<Notification *>(QString(), Qt::FindDirectChildrenOnly);
        // A move may land the band on a notification already passed over, so the list is scanned
        // again until nothing overlaps. Each move goes downwards, which ends the loop: one showing
        // at y 0 to 99 pushes the band to y 100.
        for (bool moved = true; moved;) {
            moved = false;
            for (const Notification *other : others) {
                if (other != this && other->isVisible() && other->geometry().intersects(band)) {
                    band.moveTop(other->geometry().bottom() + 1);
                    moved = true;
                }
            }
        }
        setGeometry(band);
    }
    show();
    raise();
    // A negative duration counts as 0. Calling showFor() again replaces the deadline and restarts
    // the timer.
    m_closeAtMs = Clock::nowMs() + qMax(0, milliseconds);
    m_lifeTimer.start(qMax(0, milliseconds));
}

void Notification::expireIfDue()
{
    const qint64 remaining = m_closeAtMs - Clock::nowMs();
    if (remaining > 0) {
        // QTimer takes an int, so a longer rest is cut to the largest int and waited out in
        // several rounds.
        m_lifeTimer.start(int(qMin<qint64>(remaining, std::numeric_limits<int>::max())));
        return;
    }
    // A direct call can come while the timer is still running.
    m_lifeTimer.stop();
    close();
}

void Notification::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(uiFontFamily);
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(m_isError ? Qt::red : Qt::blue);
    drawTextInRect(&painter, m_text, rect(), Qt::AlignRight | Qt::AlignVCenter, 0);
}
