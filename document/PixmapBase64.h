#pragma once

#include <QPixmap>
#include <QString>

/// Pictures as Base64 text, the form in which configuration files (the group
/// list, for one) keep them. GUI thread (QPixmap).

/// The picture as PNG (default quality), in standard Base64 with padding, as
/// Latin-1 text. Empty for a null picture or when encoding fails.
QString encodePixmapBase64(const QPixmap &picture);

/// The picture whose encoded bytes `text` holds in Base64 (any format Qt reads,
/// detected from the data). A null picture when the text is empty, is not
/// Base64, does not decode, or declares a picture too large to hold.
QPixmap decodePixmapBase64(const QString &text);
