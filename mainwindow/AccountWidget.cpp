/*
 * Shows the signed-in account's picture as a button and turns a mouse release on it into a request
 * for the account menu. The picture is read from the account manager at construction and later
 * follows the manager's profile image and logout signals, with a repaint after each change. The
 * host window and the menu come from the shared account user interface, so the widget stores
 * neither.
 */
#include "mainwindow/AccountWidget.h"

#include "collaboration/AccountManager.h"
#include "collaboration/AccountUserInterface.h"
#include "app/StyleConstants.h"
#include "ui/SvgPainting.h"

#include <algorithm>

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

AccountWidget::AccountWidget(QWidget *parent)
    : QWidget(parent)
{
    AccountManager *manager = AccountManager::instance();
    // The signals connected below report only later changes, so a picture that is already there
    // has to be picked up here.
    if (const AccountPtr account = manager->currentAccount(); account && !account->profileImage.isNull())
        m_avatar = account->profileImage;
    connect(manager, &AccountManager::profileImageSuccess, this, &AccountWidget::profileImageSuccess);
    connect(manager, &AccountManager::logoutSuccess, this, &AccountWidget::logoutSuccess);
}

void AccountWidget::setHostWindow(QMainWindow *window)
{
    AccountUserInterface::instance()->setHostWindow(window);
}

QMainWindow *AccountWidget::hostWindow() const
{
    return AccountUserInterface::instance()->hostWindow();
}

void AccountWidget::showMenu(QPoint)
{
    // Made over this button: the canvas opens it at the button's top-right corner.
    emit requestMenu(AccountUserInterface::instance()->createMenu(this));
}

void AccountWidget::profileImageSuccess(QPixmap, AccountPtr account)
{
    const AccountPtr current = AccountManager::instance()->currentAccount();
    // An image may arrive after a logout or an account switch; comparing the ids keeps it from
    // replacing the current picture.
    if (!current || !account || current->id != account->id)
        return;
    m_avatar = account->profileImage;
    update();
}

void AccountWidget::logoutSuccess()
{
    m_avatar = QPixmap();
    update();
}

void AccountWidget::paintEvent(QPaintEvent *)
{
    static const QIcon defaultAvatar(QStringLiteral(":/icons/svg/chat_default_avatar.svg"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_avatar.isNull()) {
        // The default avatar is white: a dark disc under it keeps it visible
        // on the white board.
        const int side = std::min(width(), height());
        // In a 40 by 40 widget the centre is (19, 19), so the disc starts at (0, 0) and is 38
        // wide.
        const QRect disc(rect().center().x() - side / 2 + 1, rect().center().y() - side / 2 + 1, side - 2, side - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(panelColor);
        painter.drawEllipse(disc);
        defaultAvatar.paint(&painter, rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    else
        drawPixmapInRect(&painter, m_avatar, rect(), false);
}

void AccountWidget::mouseReleaseEvent(QMouseEvent *event)
{
    showMenu(event->pos());
}
