#pragma once

#include "document/FramedShape.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>

#include <memory>

class Tag;

/// The numbered list of the tags of the page it is shown on.
///
/// It keeps no list of its own: its rows are the Tag shapes of its canvas's
/// current page in ascending order of their time stamps (equal stamps keep
/// the page's order), numbered from 1. While the page activity runs a row is
/// dragged onto the tag it belongs to and judged there (TagDragDrop); while
/// the page is edited, dragging a row out of the list deletes its tag.
/// Sizes are canvas pixels; the layout constants are not saved. Saved and
/// loaded by FramedShape alone. Made empty by the shape factory and filled by
/// load(). GUI thread only.
class TagList : public FramedShape
{
    Q_OBJECT

public:
    explicit TagList(QObject *parent = nullptr);
    TagList(const TagList &other);

    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    /// A drag of the row under `point` (a canvas point; the list's rotation is
    /// taken out first): matching while the activity runs, removal otherwise.
    /// Null without a canvas or when no row is hit.
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    void resetActivity() override;

    static constexpr double rowHeight = 50;
    static constexpr double margin = 12;
    static constexpr double spacing = 3;

    /// The rows: the tags of the canvas's page by time stamp; empty without a
    /// canvas or page.
    QList<std::shared_ptr<Tag>> pageTags() const;

    /// Fits the height to the rows (53 n + 21), keeping the top-left corner.
    void updateSize();

    /// Paints the rows in the list's own unrotated coordinates.
    void paintList(QPainter *painter);

private:
    struct Row
    {
        QRect circle; ///< the number's circle
        QRect row;    ///< the text row
        QRect mark;   ///< the square of the match mark
    };
    /// The parts of the row whose top is at `y` in a list of bounds `b`.
    static Row rowAt(const QRect &b, int y);
    /// The background, number circles, connectors and row fills.
    static void paintRows(QPainter *painter, const QRect &b, int count);
    const QStaticText &staticText(const QString &text, const QFont &font);

    QImage m_rowsPicture;
    int m_rowsPictureCount = -1;
    bool m_rowsPictureSmooth = false;

    QHash<QString, QStaticText> m_texts;
    QFont m_textFont;
};
