#pragma once

#include "document/FramedShape.h"

/// The video chat shape: a framed place on the page where a call with a
/// contact of the account is shown. This shape is its frame on the page
/// (type name "videoChat"): it is placed, moved, scaled, saved and loaded
/// like any framed shape and paints a dark panel with its title until a call
/// is shown in it. Made only by the lesson window (Ctrl+W); the lesson
/// reader's shape factory has no entry for it.
class VideoChat : public FramedShape
{
    Q_OBJECT

public:
    explicit VideoChat(QObject *parent = nullptr);
    VideoChat(const VideoChat &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void paint(QPainter *painter) override;
};
