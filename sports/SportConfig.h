#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <memory>

/// The translated display name of a sport index (0 to 10, see SportConfig);
/// an index outside the list names Soccer.
QString sportName(int sport);
/// The resource folder of a sport, ending in "/"; an index outside the list
/// gives Soccer's folder.
QString sportFolder(int sport);

/// One sport's read-only configuration: its field and ball pictures and the
/// start positions of both teams, read from the "config.txt" of the sport's
/// resource folder. Positions are relative to the field's centre in units of
/// half its width and height; the first entry of each block is the keeper's.
/// Records are cached per sport for the whole run (forSport). GUI thread.
class SportConfig
{
public:
    /// The number of sports; indexes run from 0 to kSportCount - 1.
    static constexpr int kSportCount = 11;
    /// The sport new fields use unless the settings say otherwise (Soccer).
    static constexpr int kDefaultSport = 8;

    /// Reads the sport's resource folder.
    explicit SportConfig(int sport);
    /// Reads folder + "config.txt"; the folder ends in "/". A missing file
    /// leaves the record empty.
    explicit SportConfig(const QString &folder);

    /// The cached record of a sport, read on the first request.
    static std::shared_ptr<SportConfig> forSport(int sport);
    /// The sport's field or ball picture of the cached record (forSport);
    /// null when it cannot be loaded.
    static QPixmap fieldPixmap(int sport);
    static QPixmap ballPixmap(int sport);
    /// The record's field or ball picture, decoded on the first request and
    /// then kept: every field and ball of the sport shares its pixels.
    QPixmap fieldPicture() const;
    QPixmap ballPicture() const;

    int sport = -1;
    QString fieldImage;
    QString ballImage;
    QList<QPointF> guestPositions;
    QList<QPointF> homePositions;

private:
    mutable QPixmap m_fieldPicture;
    mutable QPixmap m_ballPicture;
    mutable bool m_fieldRead = false;
    mutable bool m_ballRead = false;
};
