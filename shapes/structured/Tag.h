#pragma once

#include "document/FramedShape.h"

/// A tag that pupils place on the page during the activity.
/// Made empty by the shape factory and filled by load().
class Tag : public FramedShape
{
    Q_OBJECT

public:
    explicit Tag(QObject *parent = nullptr);
    Tag(const Tag &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool creatableByTap() const override;
    bool isActivityShape() const override;
    bool needsTagList() const override;

    /// Where the tag was placed in the activity.
    enum MatchState { NotPlaced = 0, MatchedCorrectly = 1, MatchedWrongly = 2 };
    int matchState() const { return m_matchState; }
    void setMatchState(int state) { m_matchState = state; }

private:
    int m_matchState = NotPlaced;
};
