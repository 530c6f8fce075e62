#pragma once

#include "document/FramedShape.h"

/// A sports field of one sport (an index into the sport list).
/// Made empty by the shape factory and filled by load().
class SportsField : public FramedShape
{
    Q_OBJECT

public:
    SportsField(int sport, QObject *parent = nullptr);
    SportsField(const SportsField &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool isSyncSource() const override;

private:
    int m_sport = 0;
};
