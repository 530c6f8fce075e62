#include "collaboration/AccountUserInterface.h"

#include "collaboration/AccountManager.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <QMainWindow>

AccountUserInterface *AccountUserInterface::instance()
{
    static AccountUserInterface *ui = new AccountUserInterface(nullptr);
    return ui;
}

void AccountUserInterface::setHostWindow(QMainWindow *window)
{
    m_hostWindow = window;
}

QMainWindow *AccountUserInterface::hostWindow() const
{
    return m_hostWindow.data();
}

Menu *AccountUserInterface::createMenu(QWidget *parent)
{
    QList<QWidget *> items;
    if (AccountManager::instance()->isLoggedIn())
        items.append(new MenuItem(tr("Log out"), [this] { logout(); }, nullptr));
    else
        items.append(new MenuItem(tr("Log in"), [this] { emit loginRequested(); }, nullptr));
    return new Menu(items, parent, true);
}

void AccountUserInterface::logout()
{
    AccountManager::instance()->logout();
}
