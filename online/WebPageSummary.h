#pragma once

#include "document/FramedShape.h"

/// A summary card of a web page.
/// Made empty by the shape factory and filled by load().
class WebPageSummary : public FramedShape
{
    Q_OBJECT

public:
    explicit WebPageSummary(QObject *parent = nullptr);
    WebPageSummary(const WebPageSummary &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool forceTextureAfterScale() const override;
    bool fullScreenCovers() const override;
};
