#include "shapes/ink/LessonTextDocument.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QUrl>

LessonTextDocument::LessonTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    // Qt's image handler loads a picture straight from disk when the document
    // has none under its name. Changes are announced before the layout sees
    // them, but only once a layout exists: so make it now, and give such
    // pictures a stand-in as soon as they arrive.
    documentLayout();
    connect(this, &QTextDocument::contentsChange, this, &LessonTextDocument::blockOutsidePictures);
}

void LessonTextDocument::blockOutsidePictures(int position, int, int charsAdded)
{
    static const QImage standIn = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    const int end = position + charsAdded;
    for (QTextBlock block = findBlock(position); block.isValid() && block.position() <= end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            const QUrl url(fragment.charFormat().toImageFormat().name());
            if (!dataUrlBytes(url).isEmpty())
                continue;
            addResource(QTextDocument::ImageResource, url, standIn);
        }
    }
}

LessonTextDocument *LessonTextDocument::copyOf(const QTextDocument &source, QObject *parent)
{
    auto *copy = new LessonTextDocument(parent);
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setDocumentMargin(source.documentMargin());
    copy->setIndentWidth(source.indentWidth());
    copy->setDefaultStyleSheet(source.defaultStyleSheet());
    copy->setMetaInformation(QTextDocument::DocumentTitle, source.metaInformation(QTextDocument::DocumentTitle));
    copy->setTextWidth(source.textWidth());
    if (!source.isEmpty())
        QTextCursor(copy).insertFragment(QTextDocumentFragment(&source));
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    copy->setModified(false);
    copy->clearUndoRedoStacks();
    return copy;
}

QByteArray LessonTextDocument::dataUrlBytes(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return {};
    const QByteArray whole = url.toEncoded(QUrl::RemoveScheme);
    const int comma = whole.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray header = whole.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    // Base64 grows by a third: refuse early what cannot decode under the cap.
    if (payload.size() / 4 * 3 > kMaxDataUrlImage)
        return {};
    QByteArray bytes = header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    if (bytes.size() > kMaxDataUrlImage)
        return {};
    return bytes;
}

QVariant LessonTextDocument::loadResource(int type, const QUrl &name)
{
    // Pictures the document holds were found by resource() before this runs;
    // what is left may only come from the HTML itself.
    if (type != QTextDocument::ImageResource)
        return {};
    const QByteArray bytes = dataUrlBytes(name);
    if (bytes.isEmpty())
        return {};
    return bytes;
}
