#pragma once

#include <QString>

/// Which online search services the content search asks; saved under the
/// "search" key of app.config. A plain record: the settings hand out a
/// pointer to the live one, which the settings dialog and the file browser
/// change in place. GUI thread.
struct SearchProviders
{
    bool bingDocuments = false; ///< document web search
    bool bingImages = true;     ///< image web search
    bool eol = false;           ///< nature encyclopedia
    bool nasa = false;          ///< space image library
    bool museum = true;         ///< museum collection
    bool wikipedia = false;     ///< encyclopedia articles
    bool youtube = true;        ///< video search
    bool podcasts = false;      ///< podcast search
    /// Image type asked of the image web search; empty means all types
    /// (stored as "All").
    QString bingImageType = QStringLiteral("Photo");

    /// Read-only preset with only the image web search on, for the file
    /// browser's picture searches. Made on first use; never saved.
    static const SearchProviders &imagesOnly();

    bool operator==(const SearchProviders &other) const;
    bool operator!=(const SearchProviders &other) const { return !(*this == other); }
};
