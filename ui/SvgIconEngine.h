#pragma once

#include <QIconEngine>

#include <memory>

class QSvgRenderer;

/// Shows an SVG renderer (typically a recoloured one, see SvgRecolorer) as a
/// QIcon that is drawn from the vector image at every size Qt asks for, so it
/// stays sharp. Mode and state do not change the picture.
///
/// Over a plain pointer the renderer is not owned and must outlive every copy
/// of the icon; over a shared pointer the engine and its clones keep the
/// renderer alive. GUI thread only.
class SvgIconEngine : public QIconEngine
{
public:
    explicit SvgIconEngine(QSvgRenderer *renderer);
    explicit SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer);
    ~SvgIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

    QSvgRenderer *renderer() const { return m_renderer; }

private:
    QSvgRenderer *m_renderer;
    std::shared_ptr<QSvgRenderer> m_shared;
};
