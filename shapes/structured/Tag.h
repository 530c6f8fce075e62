#pragma once

#include "document/FramedShape.h"

#include <QString>

/// A numbered marker on the page with a label text. The marker is a red pin;
/// its label is not drawn on it but in the page's tag list. During the page
/// activity the learners drop the list's rows on the markers: a marker then
/// shows the number of the label dropped on it, on a green disc when that is
/// its own label and on a red disc when not. Only the text is saved; the
/// match state and the two positions are activity state.
/// Made empty by the shape factory and filled by load().
class Tag : public FramedShape
{
    Q_OBJECT

public:
    explicit Tag(QObject *parent = nullptr);
    Tag(const Tag &other);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void paintDecorations(QPainter *painter) override;
    void paintSelection(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    bool tap(QPointF point, ShapePtr self) override;
    bool creatableByTap() const override;
    bool isLocked() const override;
    bool isActivityShape() const override;
    bool needsTagList() const override;
    void resetActivity() override;
    bool canGoFullScreen() const override;
    int controlButtonCount() const override;

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    bool isEditing() const { return m_editing; }

    /// Where the tag was placed in the activity.
    enum MatchState { NotPlaced = 0, MatchedCorrectly = 1, MatchedWrongly = 2 };
    int matchState() const { return m_matchState; }
    /// Stores the state and re-renders the marker.
    void setMatchState(int state);
    /// Position in the tag list of the marker this tag's label was last
    /// dropped on; -1 none.
    int placedOnIndex() const { return m_placedOnIndex; }
    void setPlacedOnIndex(int index) { m_placedOnIndex = index; }
    /// Position in the tag list of the label last dropped on this marker;
    /// -1 none. The marker shows it + 1.
    int placedLabelIndex() const { return m_placedLabelIndex; }
    void setPlacedLabelIndex(int index) { m_placedLabelIndex = index; }
    /// The tag list's names for the two positions.
    int dropIndex() const { return m_placedOnIndex; }
    void setDropIndex(int index) { m_placedOnIndex = index; }
    int answerIndex() const { return m_placedLabelIndex; }
    void setAnswerIndex(int index) { m_placedLabelIndex = index; }

    /// Opens the in-place edit of the label (fresh: right after creation).
    void startEditing(bool fresh);

    /// The marker's number disc inside the rectangle `r`.
    static QRectF discRect(const QRectF &r);

signals:
    /// Return was pressed in the label's editor: the edit ends.
    void enterPressed();

private:
    void paintMarker(QPainter *painter);

    QString m_text;
    bool m_editing = false;
    int m_matchState = NotPlaced;
    int m_placedOnIndex = -1;
    int m_placedLabelIndex = -1;
};
