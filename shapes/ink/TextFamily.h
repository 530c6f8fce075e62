#pragma once

#include <QString>
#include <QStringList>
#include <QTextCharFormat>

/// Gives `format` the font family `family`, for every rich-text edit of the
/// program (the format bar, text boxes). Qt keeps a list of families beside
/// the family, and text read from HTML carries one: a format with the family
/// alone merged over such text leaves the old list in front, the HTML
/// written next names the old family first (`'Lato Semibold','Lato Heavy'`)
/// and the text comes back in it. With the list set too, the chosen family
/// is the one written.
inline void setTextFamily(QTextCharFormat &format, const QString &family)
{
    format.setFontFamily(family);
    format.setFontFamilies(QStringList{family});
}
