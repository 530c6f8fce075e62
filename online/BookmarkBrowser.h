#pragma once

#include "ui/Dialog.h"

#include <QPointer>

class BookmarksModel;

/// The "Web links" dialog over the global bookmark tree: opens addresses in
/// the desktop's web browser (linkOpened()) and edits the bookmarks.
///
/// So far only its frame and the model it is handed (not owned);
/// isModified() tells the lesson window, once it is closed, whether to write
/// bookmarks.config. Deletes itself on close. GUI thread.
class BookmarkBrowser : public Dialog
{
    Q_OBJECT

public:
    explicit BookmarkBrowser(QWidget *parent = nullptr);
    ~BookmarkBrowser() override;

    void setModel(BookmarksModel *model);
    BookmarksModel *model() const { return m_model; }

    /// True once a bookmark or folder was added, edited, removed or imported.
    bool isModified() const { return m_modified; }

signals:
    /// An address was handed to the desktop's web browser.
    void linkOpened();

private:
    QPointer<BookmarksModel> m_model;
    bool m_modified = false;
};
