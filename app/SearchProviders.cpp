#include "app/SearchProviders.h"

const SearchProviders &SearchProviders::imagesOnly()
{
    static const SearchProviders preset = [] {
        SearchProviders p;
        p.bingDocuments = false;
        p.bingImages = true;
        p.eol = false;
        p.nasa = false;
        p.museum = false;
        p.wikipedia = false;
        p.youtube = false;
        p.podcasts = false;
        p.bingImageType = QStringLiteral("Photo");
        return p;
    }();
    return preset;
}

bool SearchProviders::operator==(const SearchProviders &o) const
{
    return bingDocuments == o.bingDocuments && bingImages == o.bingImages && eol == o.eol
        && nasa == o.nasa && museum == o.museum && wikipedia == o.wikipedia
        && youtube == o.youtube && podcasts == o.podcasts && bingImageType == o.bingImageType;
}
