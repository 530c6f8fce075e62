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
    /// Back to no match and no indexes, repainted.
    void resetActivity() override;

    /// Where the tag was placed in the activity.
    enum MatchState { NotPlaced = 0, MatchedCorrectly = 1, MatchedWrongly = 2 };
    int matchState() const { return m_matchState; }
    /// Sets the match state and repaints.
    void setMatchState(int state);

    /// The tag's text as the tag list shows it.
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    /// Position, in the tag list's order, of the tag this tag's row was last
    /// dropped on; -1 when none.
    int dropIndex() const { return m_dropIndex; }
    void setDropIndex(int index) { m_dropIndex = index; }
    /// Position, in the tag list's order, of the row last dropped on this
    /// tag; -1 when none.
    int answerIndex() const { return m_answerIndex; }
    void setAnswerIndex(int index) { m_answerIndex = index; }

private:
    int m_matchState = NotPlaced;
    QString m_text;
    int m_dropIndex = -1;
    int m_answerIndex = -1;
};
