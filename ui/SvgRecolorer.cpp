/*
 * Parses an SVG file once into a DOM tree, then rewrites one attribute on the listed tags and
 * serialises the tree for each renderer requested. The tree carries state between calls: what one
 * call sets is still there for the next.
 */
#include "ui/SvgRecolorer.h"

#include <QFile>
#include <QSvgRenderer>

#include <vector>

SvgRecolorer::SvgRecolorer(const QString &filePath)
    : tags(defaultTags())
{
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly))
        document.setContent(file.readAll(), false);
}

SvgRecolorer::SvgRecolorer(const QString &filePath, const QStringList &tags_)
    : SvgRecolorer(filePath)
{
    // Replaces the defaults that the delegated constructor has already filled in.
    tags = tags_;
}

QStringList SvgRecolorer::defaultTags()
{
    return {QStringLiteral("path"), QStringLiteral("rect"), QStringLiteral("polygon"),
            QStringLiteral("circle")};
}

QSvgRenderer *SvgRecolorer::createRenderer(const QString &color, QObject *parent)
{
    return createRenderer(color, QStringLiteral("fill"), parent);
}

QSvgRenderer *SvgRecolorer::createRenderer(const QString &color, const QString &attributeName,
                                           QObject *parent)
{
    // With an empty colour the tree is used as the last call left it: after "gray", it still
    // renders gray.
    if (!color.isEmpty())
        setAttributeRecursive(document.documentElement(), tags, attributeName, color);
    // The renderer parses these bytes here, so later changes to the document do not reach it.
    return new QSvgRenderer(document.toByteArray(1), parent);
}

void setAttributeRecursive(const QDomElement &element, const QStringList &tags,
                           const QString &attribute, const QString &value)
{
    // Depth-first in document order, with an explicit stack so that a deeply
    // nested file cannot exhaust the call stack.
    std::vector<QDomElement> stack;
    if (!element.isNull())
        stack.push_back(element);
    while (!stack.empty()) {
        QDomElement current = stack.back();
        stack.pop_back();
        // Compares the whole tag name, prefix included: "Path" matches "path", but "svg:path" does
        // not.
        if (tags.contains(current.tagName().toLower()))
            current.setAttribute(attribute, value);
        std::vector<QDomElement> children;
        for (QDomElement child = current.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            children.push_back(child);
        // Pushed in reverse so that the first child is popped next: for children a, b, c the stack
        // ends in c, b, a, and everything below a is visited before b.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}
