#pragma once

#include "document/Container.h"

#include <QByteArray>
#include <QPixmap>

class Canvas;

/// A picture shape showing a pixmap in its frame (canvas pixels). Keeps the
/// picture's encoded bytes and source when it was made from a file.
class Image : public Container
{
    Q_OBJECT

public:
    Image(QPixmap picture, QObject *parent);
    Image(QPixmap picture, Canvas *canvas);
    Image(const Image &other);

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool clipsChildren() const override;
    /// A picture always shows through its own item.
    bool needsOwnItem() const override;
    void paint(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    bool canFlip() const override;

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

private:
    QPixmap m_picture;
    QByteArray m_encodedBytes;
    QString m_source;
};
