#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

/// A time text that changes often (the stopwatches' counts, the clock's
/// digits): white "Lato Light" (or another family) at a settable point size,
/// centred in the widget (or aligned as set) over its transparent background.
///
/// It is set up to 100 times a second on a translucent dialog, so it is
/// painted by hand: a new text repaints only this widget's rectangle and
/// only when the text differs, and the layout is asked again only when the
/// text's size changes (a new point size or a text of another width).
/// At these sizes the raster engine would fill every glyph's outline anew
/// on each paint, so each character is drawn once per point size into an
/// image and the text is put together from those images. GUI thread only.
class StopwatchDisplay : public QWidget
{
public:
    explicit StopwatchDisplay(const QString &text, QWidget *parent = nullptr,
                              const QString &family = QStringLiteral("Lato Light"));

    QString text() const { return m_text; }
    /// Shows `text`; the same text again does nothing.
    void setText(const QString &text);
    int pointSize() const { return m_font.pointSize(); }
    /// The text's point size; at least 1.
    void setPointSize(int points);
    /// Left or centred across, bottom or centred down (default: centred).
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    QSize sizeHint() const override { return m_textSize; }
    QSize minimumSizeHint() const override { return m_textSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Glyph
    {
        QImage image;
        QPoint offset; ///< of the image's top left from the pen position, px
        qreal advance = 0;
    };
    void measure();
    const Glyph &glyph(QChar c);

    QHash<QChar, Glyph> m_glyphs;
    qreal m_glyphRatio = 0; ///< device pixel ratio the glyphs were drawn for

    QString m_text;
    QFont m_font;
    QSize m_textSize;
    QString m_measuredShape; ///< the digit-neutral text m_textSize is for
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
