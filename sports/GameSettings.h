#pragma once

#include <QColor>
#include <QJsonObject>
#include <QPixmap>
#include <QString>

#include <memory>

class KeptEntry;

/// The starting set-up of a sports field: the sport, the two team names, the
/// shirt colours of keepers and players of both teams and optional shirt
/// pictures. A plain value record; new sports fields copy the process-wide
/// default (defaultGameSettings(), sports/GameSettingsConfig.h). GUI thread.
struct GameSettings
{
    /// The built-in defaults: sport 8, "Home Team" / "Guest Team" (translated),
    /// home shirts #0077A2, guest shirts #ED145B, no pictures.
    GameSettings();

    int sport; ///< index into the sport set-up dialog's list of sports
    QString homeTeamName;
    QString guestTeamName;
    QColor homeKeeperShirtColor;
    QColor homePlayerShirtColor;
    QColor guestKeeperShirtColor;
    QColor guestPlayerShirtColor;
    QPixmap homeKeeperShirtImage; ///< null when none
    QPixmap homePlayerShirtImage;
    QPixmap guestKeeperShirtImage;
    QPixmap guestPlayerShirtImage;
    /// For a field read from a lesson: what the lesson file holds of a shirt
    /// picture its reader refused (the picture is null then, and saves copy
    /// the entry as it is). Never part of sport.config.
    std::shared_ptr<KeptEntry> homeKeeperShirtKept;
    std::shared_ptr<KeptEntry> homePlayerShirtKept;
    std::shared_ptr<KeptEntry> guestKeeperShirtKept;
    std::shared_ptr<KeptEntry> guestPlayerShirtKept;

    /// The sport.config form: sport, names, colours as signed 32-bit ARGB
    /// integers, and each picture that is not null as Base64 PNG text.
    QJsonObject toJson() const;
    /// Takes every key that is present; absent keys keep the current values.
    void readJson(const QJsonObject &json);
};
