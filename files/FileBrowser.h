#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QAbstractItemModel>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

class CloudDrive;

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
    enum Mode { AddFiles = 0, SaveFile = 1, LoadFile = 2, SelectImage = 3, SaveImage = 4, SelectFolder = 5 };

    /// The "Add Files" mode in the first Documents location.
    explicit FileBrowser(QWidget *parent = nullptr);
    /// Opens in startFolder (the Documents product folder when empty).
    FileBrowser(const QString &startFolder, QWidget *parent);
    ~FileBrowser() override;

    /// One of Mode: sets the title and which of Save and Load is offered.
    void setMode(int mode);
    int mode() const { return m_mode; }
    /// Whether a saved name without the default extension gets it (on).
    void setUseDefaultExtension(bool use) { m_useDefaultExtension = use; }
    /// The extension of saved files (".klp" unless set), with its dot.
    void setDefaultExtension(const QString &extension) { m_defaultExtension = extension; }
    void setNameFilters(const QStringList &filters) { m_nameFilters = filters; }
    QStringList nameFilters() const { return m_nameFilters; }
    /// The folder names are taken in.
    QString folder() const { return m_folder; }
    /// The chosen path once the dialog was accepted; empty when cancelled. A
    /// cloud path reads prefix + folder id + "::" + name.
    QString selectedPath() const { return m_selectedPath; }
    /// The drive of a cloud path, null for a local one.
    CloudDrive *cloudDrive() const { return m_cloudDrive; }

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
    /// Takes the typed name as the chosen path and accepts; false (the dialog
    /// stays) without a name, or in the load mode without such a file.
    bool choose();

    Ui::FileBrowser *ui;
    QString m_folder;
    int m_mode = AddFiles;
    bool m_useDefaultExtension = true;
    QString m_defaultExtension = QStringLiteral(".klp");
    QStringList m_nameFilters;
    QString m_selectedPath;
    CloudDrive *m_cloudDrive = nullptr;
};
