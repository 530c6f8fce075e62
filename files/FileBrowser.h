#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QAbstractItemModel>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

namespace Ui {
class FileBrowser;
}

/// The one file dialog of the program: local folders and drives, favourite
/// folders, the safety library, cloud drives and online search results, in
/// six modes (opening without blocking, and modal picking, opening and saving).
///
/// Its widget tree comes from the form Ui::FileBrowser (FileBrowser.ui): the
/// navigation column on the left (navArea with the quickAccessView and
/// folderView trees, 300 px wide whatever the dialog's width) and on the right
/// the search and file-name bar, the tabs (first "Local Content" with
/// fileView; one more per online provider at run time) and the button row.
/// The form connects nothing by name; the dialog makes every connection itself.
///
/// The signal and slot table below is the dialog's meta-object interface, in
/// index order. GUI thread only.
class FileBrowser : public Dialog
{
    Q_OBJECT

public:
    explicit FileBrowser(QWidget *parent = nullptr);
    ~FileBrowser() override;

    /// The form; owned by the dialog.
    Ui::FileBrowser *form() const { return ui; }

signals:
    /// A file picked for the workspace (mode 0).
    void addFile(const QString &filePath);
    /// An online or archive item picked for the workspace (mode 0).
    void addOnlineMedia(MediaDataPtr mediaData);
    /// A provider's search is to run again with an image filter.
    void redoSearch(const QString &providerId, const QString &filter);

protected slots:
    /// The round close button: rejects the dialog.
    void closeClicked() override;

private slots:
    void folderChanged(const QModelIndex &current, const QModelIndex &previous);
    void folderViewTapAndHold(const QPoint &pos);
    void fileChanged(const QModelIndex &current, const QModelIndex &previous);
    void startSearch();
    void addSelectedFiles();
    void minimize();
    void toggleMaximized();
    void mediaFound(const QString &providerId, MediaDataPtr mediaData);
    void addProviderSection(const QString &providerId, bool imageFilter);
    void applyProviderFilter(const QString &providerId, const QString &filter);
    void widgetFocused(QWidget *old, QWidget *current) override;
    void fileClicked(const QModelIndex &index);
    void onlineFileClicked(const QModelIndex &index);
    void fileDoubleClicked(const QModelIndex &index);
    void quickAccessClicked(const QModelIndex &index);
    void folderClicked(const QModelIndex &index);
    void quickAccessTapAndHold(const QPoint &pos);
    void filesLayoutChanged(const QList<QPersistentModelIndex> &parents,
                            QAbstractItemModel::LayoutChangeHint hint);
    void toggleFavorite();
    void gridView();
    void listView();
    void onlineOptions();
    void save();
    void load();
    void cancel();
    void enterPressed();

private:
    Ui::FileBrowser *ui;
};
