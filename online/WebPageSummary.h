#pragma once

#include "document/FramedShape.h"

#include <QPixmap>
#include <QString>
#include <QUrl>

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
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;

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

private:
    QString m_title;
    QString m_summary;
    QPixmap m_thumbnail;
    QUrl m_hiresImageUrl;
};
