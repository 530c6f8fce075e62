#pragma once

#include "document/CaptureEntry.h"
#include "document/Shape.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVector>

#include <functional>

class QAbstractAnimation;

/// A Shape whose geometry is a centre point and a size (canvas pixels): the
/// base of pictures, media, documents, auto-shapes, tasks, grids and the other
/// boxed objects. Created by a drag from corner to corner; carries a capture
/// stack of snapshot pictures shown as a cascade of thumbnails beside its
/// frame, from which a picture can be dragged out as a new image shape.
/// GUI thread only.
class FramedShape : public Shape
{
    Q_OBJECT

public:
    explicit FramedShape(QObject *parent = nullptr);
    FramedShape(const FramedShape &other);
    ~FramedShape() override;

    // Tool
    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    QRectF boundingRect() const override;
    void setBoundingRect(QRectF rect) override;
    QRectF frameRect() const override;

    // Shape
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    std::shared_ptr<ShapeState> captureState() override;
    void restoreState(std::shared_ptr<ShapeState> state) override;
    std::shared_ptr<StyleState> captureStyle() override;
    void applyStyle(std::shared_ptr<StyleState> state) override;
    void restoreStyle(std::shared_ptr<StyleState> state) override;
    void paintAdorner(QPainter *painter) override;
    double distanceTo(QPointF point) const override;
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double px, double py) override;
    void scaleBy(double factor, double px, double py) override;
    void scaleWidthBy(double factor, double px, double py) override;
    void scaleHeightBy(double factor, double px, double py) override;
    void setSize(QSizeF size) override;
    int alpha() const override;
    void setAlpha(int alpha) override;
    ShapePtr takeChildAt(QPointF point, ShapePtr self) override;
    /// The shapes of the capture stack (a task card's attachments).
    QList<ShapePtr> innerShapes() const override;
    QPointF mapToLocal(QPointF point) const override;

    // Added virtual operations
    /// True: every scaling re-renders the texture.
    virtual bool forceTextureAfterScale() const;
    /// True: the creation drag snaps to a square when almost square.
    virtual bool snapsToSquare() const;
    /// Called after every change of centre or size.
    virtual void geometryChanged();
    /// The picture shape of a new capture entry.
    virtual ShapePtr createCaptureImage(QPixmap picture, int page, QPointF centre);
    /// Grabs a snapshot onto the capture stack; calls `done` when it did.
    virtual void capture(std::function<void()> done);

    QPointF center() const { return m_center; }
    void setCenter(QPointF centre);
    /// Stores the size only (no item update), for shapes built before shown.
    void setFrameSize(QSizeF size) { m_size = size; }
    QSizeF frameSize() const { return m_size; }

    int stackWidth() const;
    int stackHeight() const;
    /// Rectangle of capture entry `index` (canvas pixels, unrotated).
    QRect stackEntryRect(int index) const;
    const QVector<CaptureEntry> &captureEntries() const { return m_captureStack; }
    void appendCaptureEntry(const CaptureEntry &entry);
    /// Replaces the whole stack; the caller refreshes the adorner.
    void setCaptureEntries(const QVector<CaptureEntry> &entries) { m_captureStack = entries; }
    /// Removes the first entry whose shape is `shape` (the same object) and
    /// repaints the adorner; false when there is none.
    bool removeCaptureEntryOf(const Shape *shape);
    std::shared_ptr<CaptureStackState> captureStack() const;
    void restoreCaptureStack(std::shared_ptr<CaptureStackState> state);

    /// A short horizontal shake (700 ms). Safe when the shape is deleted
    /// while it runs.
    void shake();
    bool isShaking() const { return !m_shake.isNull(); }

public slots:
    void captureImage();

private:
    void afterScale();
    bool textureOutOfScale() const;
    QRectF baseFrameRect() const;

    QPointF m_center;
    QPointF m_anchor;
    QSizeF m_size;
    int m_stackStepX = 20;
    int m_stackStepY = 30;
    int m_thumbnailWidth = 90;
    int m_thumbnailHeight = 60;
    QVector<CaptureEntry> m_captureStack;
    int m_alpha = 255;
    QPointer<QAbstractAnimation> m_shake;
};
