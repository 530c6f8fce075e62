#pragma once

#include "document/FramedShape.h"

#include <QString>

#include <memory>

class QTextDocument;

/// A rich text box: a framed shape whose content is a rich-text document.
/// Made empty by the shape factory and filled by load(); its text changes
/// only through the in-place editor and setHtml / setDocument. GUI thread.
class Text : public FramedShape
{
    Q_OBJECT

public:
    explicit Text(QObject *parent = nullptr);
    /// The copy holds an independent copy of the document.
    Text(const Text &other);
    ~Text() override;

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool canGoFullScreen() const override;
    bool canCrop() const override;
    bool creatableByTap() const override;

    /// The document shown, owned by the box.
    QTextDocument *document() const { return m_document.get(); }
    /// The whole content as HTML.
    QString toHtml() const;
    /// Replaces the whole content; neither resizes nor repaints.
    void setHtml(const QString &html);

private:
    std::unique_ptr<QTextDocument> m_document;
};
