#pragma once

#include "document/FramedShape.h"

/// The score board of the page activity.
/// Made empty by the shape factory and filled by load().
class ScoreBoard : public FramedShape
{
    Q_OBJECT

public:
    explicit ScoreBoard(QObject *parent = nullptr);
    ScoreBoard(const ScoreBoard &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool creatableByTap() const override;

    /// Stores the activity's counts and repaints.
    void setCounts(int total, int correct, int wrong);
    int total() const { return m_total; }
    int correct() const { return m_correct; }
    int wrong() const { return m_wrong; }

private:
    int m_total = 0;
    int m_correct = 0;
    int m_wrong = 0;
};
