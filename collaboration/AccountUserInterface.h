#pragma once

#include <QObject>
#include <QPointer>

class Menu;
class QMainWindow;
class QWidget;

/// The account's windows and menu: parents its dialogs to a host window,
/// builds the account menu and logs the account out. Process-wide; GUI
/// thread only.
class AccountUserInterface : public QObject
{
    Q_OBJECT

public:
    static AccountUserInterface *instance();

    /// The window the account dialogs open over; forgotten when it is destroyed.
    void setHostWindow(QMainWindow *window);
    QMainWindow *hostWindow() const;

    /// A new menu of account actions over `parent`: "Log out" while logged
    /// in, else "Log in"; the other actions come with the account client.
    Menu *createMenu(QWidget *parent);

    /// Closes the account's dialogs and logs the account out.
    void logout();

signals:
    /// The user asked to log in (the account client shows its dialog).
    void loginRequested();

private:
    using QObject::QObject;
    QPointer<QMainWindow> m_hostWindow;
};
