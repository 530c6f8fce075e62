#include "online/BookmarkBrowser.h"

#include "online/BookmarksModel.h"

BookmarkBrowser::BookmarkBrowser(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("BookmarkBrowser"));
    setWindowTitle(tr("Web links"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(929, 616);
    setupDialog();
}

BookmarkBrowser::~BookmarkBrowser() = default;

void BookmarkBrowser::setModel(BookmarksModel *model)
{
    m_model = model;
}
