/*
 * Implements an image shape whose picture is derived from a sport index. Saving adds only that
 * index to what Image writes, and loading turns it back into a picture through setSport().
 */
#include "sports/SportBall.h"

#include "document/ShapeFactory.h"
#include "sports/SportConfig.h"

#include <QJsonObject>

SportBall::SportBall(int sport, QObject *parent)
    : Image(SportConfig::ballPixmap(sport), parent, QByteArray(), QString())
    , m_sport(sport)
{
}

SportBall::SportBall(const SportBall &other)
    : Image(other)
    , m_sport(other.m_sport)
{
}

// Ignores the deep flag: both kinds of clone go through the copy constructor.
ShapePtr SportBall::clone(bool)
{
    return std::make_shared<SportBall>(*this);
}

QString SportBall::typeName() const
{
    return QStringLiteral("sportBall");
}

bool SportBall::isScaleFixed() const
{
    return true;
}

bool SportBall::isRotationFixed() const
{
    return true;
}

bool SportBall::hasNoHoldMenu() const
{
    return true;
}

bool SportBall::canFlip() const
{
    return false;
}

int SportBall::controlButtonCount() const
{
    return 0;
}

void SportBall::moved()
{
    Image::moved();
    emit positionChanged();
}

bool SportBall::storesPicture() const
{
    return false;
}

// Deliberately empty, so nothing the base class might draw here appears on a ball.
void SportBall::paintDecorations(QPainter *)
{
}

void SportBall::setSport(int sport)
{
    m_sport = sport;
    setPicture(SportConfig::ballPixmap(sport));
}

void SportBall::save(QJsonObject &json, ArchiveContext *archive)
{
    Image::save(json, archive);
    json.insert(QStringLiteral("sport"), m_sport);
}

void SportBall::load(const QJsonObject &json, ArchiveContext *archive)
{
    Image::load(json, archive);
    // Runs after Image::load(), so the sport's picture is the one that stays. A missing or
    // non-numeric key gives 0, the first sport in the list.
    setSport(json.value(QStringLiteral("sport")).toInt());
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("sportBall"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportBall>(SportConfig::kDefaultSport, p);
});
} // namespace
