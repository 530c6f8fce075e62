#include "shapes/structured/TagList.h"

#include "document/Page.h"
#include "canvas/ActivityShapes.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHost.h"
#include "shapes/structured/Tag.h"

#include <algorithm>

TagList::TagList(QObject *parent)
    : FramedShape(parent)
{
}

TagList::TagList(const TagList &other)
    : FramedShape(other)
{
}

ShapePtr TagList::clone(bool)
{
    return std::make_shared<TagList>(*this);
}

void TagList::updateSize()
{
    ShapeHost *host = this->host();
    const PagePtr page = host ? host->page() : nullptr;
    if (!page)
        return;
    int tags = 0;
    for (const ShapePtr &shape : page->shapes()) {
        if (qobject_cast<Tag *>(shape.get()))
            ++tags;
    }
    const double height = emptyHeight + rowHeight * std::max(0, tags - 1);
    const double top = center().y() - frameSize().height() / 2;
    setSize(QSizeF(frameSize().width(), height));
    setCenter(QPointF(center().x(), top + height / 2));
    repaint();
}

QString TagList::typeName() const
{
    return QStringLiteral("tagList");
}

namespace {
[[maybe_unused]] const bool fitterInstalled = [] {
    ActivityShapes::setTagListFitter([](Shape &shape) { static_cast<TagList &>(shape).updateSize(); });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("tagList"), [](QObject *p) -> ShapePtr {
    return std::make_shared<TagList>(p);
});
} // namespace
