#pragma once

#include "shapes/media/MediaPlayer.h"

/// The sound shape: plays a local audio file or an audio address and shows
/// the episode's thumbnail picture, else the audio player icon. A local file is
/// stored in the lesson package ("audio<N>.<suffix>") and played from a
/// temporary copy after loading. Made empty by the shape factory and filled by
/// load(). GUI thread only.
class Audio : public MediaPlayer
{
    Q_OBJECT

public:
    explicit Audio(QString path, QObject *parent = nullptr);
    Audio(const Audio &other);
    ~Audio() override;

    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    QQuickItem *quickItem() override;
    QList<CommandBarButton *> contextButtons() override;
    int controlButtonCount() const override;
};
