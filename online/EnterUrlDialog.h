#pragma once

#include "ui/Dialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QToolButton;

/// The touch dialog in which the user types a web address and, in some modes,
/// a title: plain (a link's address), bookmark (title and address), folder
/// (title only) and feed (an RSS address).
///
/// Made without a parent on the caller's stack, given its mode, run with
/// exec() and read before it goes. Load (or Return in the address box)
/// accepts 100 ms later. Nothing typed is validated: the caller gets the text
/// as it stands, the "http://" the address box starts with included; while the
/// box holds only that, its cursor stays after it. When shown, the first box
/// of the mode gets the focus (and the on-screen keyboard below it), its
/// cursor after the text it holds. GUI thread.
class EnterUrlDialog : public Dialog
{
    Q_OBJECT

public:
    /// How long after Load or Return the dialog is accepted, in ms.
    static constexpr int acceptDelayMs = 100;

    explicit EnterUrlDialog(QWidget *parent = nullptr);
    ~EnterUrlDialog() override;

    QString url() const;
    QString title() const;
    void setUrl(const QString &url);
    void setTitle(const QString &title);

    void setBookmarkMode();
    void setFolderMode();
    void setFeedMode();

    int keyboardPlacement(QWidget *widget) override;
    bool hasTitleBar() override;

public slots:
    /// Opens the list of the bookmark tree's web addresses (bookmarksModel(),
    /// loaded when it was not; shown by name, in name order) below the
    /// boxes, once.
    void showBookmarks();
    /// Choosing an address of the list puts it into the address box.
    void bookmarkSelected(const QModelIndex &current, const QModelIndex &previous);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptLater();

    QLabel *m_titleLbl = nullptr;
    QLineEdit *m_titleBox = nullptr;
    QLineEdit *m_urlBox = nullptr;
    QToolButton *m_bookmarksBtn = nullptr;
    QListView *m_bookmarksView = nullptr;
    QPushButton *m_loadBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    /// The text the address box starts with.
    QString m_addressStart;
};
