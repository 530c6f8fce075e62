#pragma once

#include "shapes/media/Image.h"

/// The ball of a sports field, showing its sport's ball picture. The picture
/// is never stored: it comes from the sport. Made empty by the shape factory
/// and filled by load().
class SportBall : public Image
{
    Q_OBJECT

public:
    SportBall(int sport, QObject *parent = nullptr);
    SportBall(const SportBall &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isScaleFixed() const override;
    bool isRotationFixed() const override;
    bool hasNoHoldMenu() const override;
    bool canFlip() const override;
    int controlButtonCount() const override;
    bool storesPicture() const override;
    /// Tells positionChanged after a drag.
    void moved() override;
    void paintDecorations(QPainter *painter) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;

    int sport() const { return m_sport; }
    /// Shows the ball picture of `sport`.
    void setSport(int sport);

signals:
    /// A drag on the canvas that moved the ball has ended.
    void positionChanged();

private:
    int m_sport = 0;
};
