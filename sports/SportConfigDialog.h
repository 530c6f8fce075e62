#pragma once

#include "ui/Dialog.h"
#include "ui/DialogServices.h"

#include <QPixmap>

#include <functional>

class ColorListPicker;
class QCheckBox;
class QComboBox;
class QPushButton;

/// The game settings of a sports field: sport, the two team names (class
/// group names are offered; a name that is a group's name stands for that
/// group), keeper and player shirt colours and pictures of both teams and
/// whether team rosters are added with a new field. "Save as default" stores
/// sport, colours and pictures for new fields; "Teams" opens the class groups
/// editor. Made on the stack by SportsField::showSettings, run modally and
/// read afterwards; changes no field itself. GUI thread.
class SportConfigDialog : public Dialog
{
    Q_OBJECT

public:
    /// `notificationParent`: where "Default settings saved" shows; not owned.
    /// A dialog without services: no shirt picture can be chosen.
    explicit SportConfigDialog(QWidget *notificationParent = nullptr);
    /// A dialog choosing shirt pictures with the picture browser of
    /// `services` and running the class groups editor through them (not
    /// owned; outlives the dialog).
    explicit SportConfigDialog(DialogServices &services, QWidget *notificationParent = nullptr);
    ~SportConfigDialog() override;

    /// The chosen sport index; 8 when the list has no current entry.
    int sport() const;
    void setSport(int sport);
    QString homeTeamName() const;
    void setHomeTeamName(const QString &name);
    QString guestTeamName() const;
    void setGuestTeamName(const QString &name);
    QColor homeKeeperShirtColor() const;
    void setHomeKeeperShirtColor(const QColor &color);
    QColor homePlayerShirtColor() const;
    void setHomePlayerShirtColor(const QColor &color);
    QColor guestKeeperShirtColor() const;
    void setGuestKeeperShirtColor(const QColor &color);
    QColor guestPlayerShirtColor() const;
    void setGuestPlayerShirtColor(const QColor &color);
    QPixmap homeKeeperShirtImage() const { return m_homeKeeperShirt; }
    void setHomeKeeperShirtImage(const QPixmap &picture) { m_homeKeeperShirt = picture; }
    QPixmap homePlayerShirtImage() const { return m_homePlayerShirt; }
    void setHomePlayerShirtImage(const QPixmap &picture) { m_homePlayerShirt = picture; }
    QPixmap guestKeeperShirtImage() const { return m_guestKeeperShirt; }
    void setGuestKeeperShirtImage(const QPixmap &picture) { m_guestKeeperShirt = picture; }
    QPixmap guestPlayerShirtImage() const { return m_guestPlayerShirt; }
    void setGuestPlayerShirtImage(const QPixmap &picture) { m_guestPlayerShirt = picture; }
    bool showRosters() const;

    QComboBox *sportsCombo() const { return m_sports; }
    QComboBox *homeTeamNameBox() const { return m_homeName; }
    QComboBox *guestTeamNameBox() const { return m_guestName; }
    QCheckBox *showRostersBox() const { return m_showRosters; }

    DialogServices &services() const { return m_services; }

public slots:
    void selectHomeKeeperShirtImage();
    void selectHomePlayerShirtImage();
    void selectGuestKeeperShirtImage();
    void selectGuestPlayerShirtImage();
    /// Stores sport, colours and pictures (not the team names) as the
    /// defaults of new fields; the dialog stays open.
    void saveDefault();
    void showTeams();

private:
    DialogServices &m_services;
    void fillTeamNames(QComboBox *box);
    /// Lets the user choose `picture`'s file: a cancelled choice leaves no
    /// picture, a file that does not read as a picture keeps the one there
    /// was and says so.
    void chooseShirtImage(QPixmap &picture);

    QWidget *m_notificationParent = nullptr;
    QComboBox *m_sports = nullptr;
    QComboBox *m_homeName = nullptr;
    QComboBox *m_guestName = nullptr;
    ColorListPicker *m_homeKeeper = nullptr;
    ColorListPicker *m_homePlayer = nullptr;
    ColorListPicker *m_guestKeeper = nullptr;
    ColorListPicker *m_guestPlayer = nullptr;
    QCheckBox *m_showRosters = nullptr;
    QPixmap m_homeKeeperShirt;
    QPixmap m_homePlayerShirt;
    QPixmap m_guestKeeperShirt;
    QPixmap m_guestPlayerShirt;
};
