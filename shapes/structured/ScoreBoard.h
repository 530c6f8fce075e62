#pragma once

#include "document/FramedShape.h"

/// The score board of the page activity: a panel with three lines, the
/// lesson's number of questions and the correct and wrong answers so far.
/// It keeps no count of its own: the canvas pushes its counts to the first
/// board of the shown page. The counts are never saved; a loaded or copied
/// board shows 0, 0, 0 until the canvas pushes some.
/// Made empty by the shape factory and filled by load().
class ScoreBoard : public FramedShape
{
    Q_OBJECT

public:
    explicit ScoreBoard(QObject *parent = nullptr);
    ScoreBoard(const ScoreBoard &other);

    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    bool creatableByTap() const override;

    /// Stores the activity's counts and repaints.
    void setCounts(int total, int correct, int wrong);
    int total() const { return m_total; }
    int correct() const { return m_correct; }
    int wrong() const { return m_wrong; }

    /// Panel geometry: height of a line, inner margin (also the text's
    /// indent) and the gap between lines.
    static constexpr double rowHeight = 50;
    static constexpr double margin = 12;
    static constexpr double spacing = 3;
    /// Size of a board made by a tap: the three lines with their margins.
    static constexpr double defaultWidth = 240;
    static constexpr double defaultHeight = 3 * rowHeight + 2 * margin + 2 * spacing;

    /// The rectangle of line `row` (0 to 2) inside the panel `r`.
    static QRect lineRect(const QRectF &r, int row);

private:
    void paintPanel(QPainter *painter);

    int m_total = 0;
    int m_correct = 0;
    int m_wrong = 0;
};
