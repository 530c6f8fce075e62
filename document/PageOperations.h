#pragma once

#include "document/ShapePtr.h"

class Document;

/// The page operations that the add and remove page commands run. This base
/// acts on the Document alone and keeps its current page in step; the main
/// window derives from it to refresh the canvas and the page bar as well.
/// GUI thread only.
class PageOperations
{
public:
    explicit PageOperations(Document *document);
    virtual ~PageOperations();

    Document *document() const { return m_document; }

    /// Appends `page` and makes it the current page.
    virtual void appendPage(PagePtr page);
    /// Removes `page`; when the document is then empty, adds `replacement`
    /// (a new blank page while it is null) and answers true.
    virtual bool takePage(PagePtr page, PagePtr replacement);
    /// The same for the page at `index`.
    virtual bool takePageAt(int index, PagePtr replacement);
    /// Removes page 0 first when `removeReplacement`, then inserts `page` at
    /// `index` and makes it current.
    virtual void insertPage(PagePtr page, int index, bool removeReplacement);

private:
    Document *m_document = nullptr;
};
