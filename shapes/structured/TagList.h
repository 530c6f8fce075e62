#pragma once

#include "document/FramedShape.h"

/// The list of the tags of a page.
/// Made empty by the shape factory and filled by load().
class TagList : public FramedShape
{
    Q_OBJECT

public:
    explicit TagList(QObject *parent = nullptr);
    TagList(const TagList &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;

    /// Height of the empty list and of each further tag row, page pixels.
    static constexpr double emptyHeight = 70;
    static constexpr double rowHeight = 60;

    /// Fits the height to the tags of its page (one row each, the first in
    /// the empty list's height), keeping the top edge.
    void updateSize();
};
