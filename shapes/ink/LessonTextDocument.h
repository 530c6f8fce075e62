#pragma once

#include <QTextDocument>

/// The rich-text document of a text box. It differs from QTextDocument only
/// in where pictures may come from: an <img> of a lesson's HTML is served from
/// a data: URL or from the pictures the document itself holds, never from a
/// file, a Qt resource or the network (a lesson could otherwise pull a private
/// picture into exports, or name a device such as "/dev/zero" that never
/// ends). Thread: that of its owner; it only reads its own data.
class LessonTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    /// Largest picture a data: URL may carry, bytes after decoding.
    static constexpr int kMaxDataUrlImage = 32 * 1024 * 1024;

    explicit LessonTextDocument(QObject *parent = nullptr);

    /// A copy of `source` (text, formats, default font and layout options)
    /// as a LessonTextDocument; the caller owns it.
    static LessonTextDocument *copyOf(const QTextDocument &source, QObject *parent = nullptr);

    /// The bytes of a data: URL ("data:[type][;base64],payload"); empty for
    /// any other URL or a malformed or oversized one.
    static QByteArray dataUrlBytes(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    /// Gives every picture of the changed range that is not a data: URL an
    /// empty stand-in, before the layout looks for its file.
    void blockOutsidePictures(int position, int charsRemoved, int charsAdded);
};
