#pragma once

#include "collaboration/Account.h"

#include <QPixmap>
#include <QWidget>

class Menu;
class QMainWindow;

/// The avatar button of the logged-in account (the default avatar without
/// one). A release asks the account user interface for its menu and hands
/// it out with requestMenu; the owner shows it. GUI thread only.
class AccountWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AccountWidget(QWidget *parent = nullptr);

    /// The window the account dialogs open over.
    void setHostWindow(QMainWindow *window);
    QMainWindow *hostWindow() const;
    /// The picture drawn; null while the default avatar is shown.
    QPixmap avatar() const { return m_avatar; }

signals:
    void requestMenu(Menu *menu);

public slots:
    void showMenu(QPoint pos);
    void profileImageSuccess(QPixmap image, AccountPtr account);
    void logoutSuccess();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_avatar;
};
