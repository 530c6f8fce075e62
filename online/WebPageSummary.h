#pragma once

#include "document/FramedShape.h"

#include <QPixmap>
#include <QString>
#include <QUrl>

#include <memory>

class KeptEntry;

/// A summary card of a web page: its picture at the left, the title (14 pt,
/// centred) and the summary (10 pt) beside it; a tap on its link button
/// opens the page.
///
/// Made by the shape maker from a web page item, by the legacy import
/// (loadLegacy()) and empty by the shape factory, filled by load(). A new
/// card is 300 x 100 around (400, 300). Painting stays inside the card's
/// frame. The picture is stored as a PNG entry of the lesson package (JSON
/// "thumbnail" names it); lessons that hold it inline as Base64 still read.
/// GUI thread.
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
    double insertSize() const override;
    void paint(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    /// A legacy content record: the base entries, the record's file as the
    /// picture, the "Title", "Description" (HTML, kept as plain text) and
    /// "Link" entries, and a frame that fits the summary (divided by the
    /// record's size factors, which the import applies afterwards) beside the
    /// picture, or the picture alone.
    void loadLegacy(LegacyContentItem &item) override;
    /// The link button opens the card's web page (a lesson page link or a
    /// local file goes the way of every shape link) and takes the tap; the
    /// full-screen and lock buttons act and leave the tap to the canvas.
    bool tap(QPointF point, ShapePtr self) override;

    /// The page's title and summary text (HTML), its small picture (may be
    /// null) and the address of a larger picture (JSON "hiresImageUrl"; may
    /// be empty).
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString summary() const { return m_summary; }
    void setSummary(const QString &summary) { m_summary = summary; }
    QPixmap thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QPixmap &thumbnail) { m_thumbnail = thumbnail; }
    QUrl hiresImageUrl() const { return m_hiresImageUrl; }
    void setHiresImageUrl(const QUrl &url) { m_hiresImageUrl = url; }
    /// The kind of result the card was made from (JSON "contentType"; 0 when
    /// a stored card has none): 0 encyclopedia article, 1 feed entry, 2
    /// encyclopedia of life, 3 museum, 4 space library.
    int contentType() const { return m_contentType; }
    /// The card shows its picture alone, stretched over the frame (JSON "imageMode").
    bool imageMode() const { return m_imageMode; }
    void setContentType(int contentType) { m_contentType = contentType; }

    /// Fetches the summary without blocking from an encyclopedia extract
    /// address (the first page, in key order, of "query"/"pages" that holds
    /// an "extract"), then refreshes the card; an answer without one leaves
    /// the summary as it was. GUI thread.
    void fetchSummary(const QUrl &url);

    /// Where the picture goes in a card of frame `frame`: its natural size,
    /// centred vertically, when the frame is taller; else scaled to the
    /// frame's height. Left-aligned either way.
    QRectF pictureRect(const QRectF &frame) const;

    /// The size of `text` laid out in the card's family at `pointSize`, 80
    /// widths of "m" wide.
    static QSizeF measureText(const QString &text, int pointSize);

private:
    /// The picture at the left, the title (14 pt, centred) and the summary
    /// (10 pt) beside it.
    void paintCard(QPainter *painter);

    QString m_title;
    QString m_summary;
    QPixmap m_thumbnail;
    /// What the lesson file holds of a picture its reader refused.
    std::shared_ptr<KeptEntry> m_thumbnailKept;
    QUrl m_hiresImageUrl;
    int m_contentType = 1;
    bool m_imageMode = false;
};
