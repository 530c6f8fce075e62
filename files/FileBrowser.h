#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class CloudDrive;
class CloudFile;
class QAbstractItemView;
class GoogleDrive;
class QMovie;
class QStandardItem;
class QStandardItemModel;
class ReplaceIconsModel;
class ThumbnailProxyModel;
class ZipDrive;
class ZipDriveFile;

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
    /// Data roles of the quick-access items.
    enum ItemRole {
        LocationRole = Qt::UserRole,      ///< QStandardPaths::StandardLocation as int
        PathRole = Qt::UserRole + 1,      ///< a local folder
        DriveKindRole = Qt::UserRole + 2, ///< 1 Google Drive, 2 OneDrive, 3 safety library
        FolderIdRole = Qt::UserRole + 3,  ///< drive folder id ("root": the account's own item)
        DriveRole = Qt::UserRole + 4      ///< QPointer<QObject> to the drive; null once it is gone
    };
    enum DriveKind { GoogleDriveKind = 1, OneDriveKind = 2, ArchiveKind = 3 };

    /// Starts in the folder the last browser showed.
    explicit FileBrowser(QWidget *parent = nullptr);
    /// Opens in startFolder, or the first Documents folder when it is empty
    /// or does not exist.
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
    void setAddFilesButtonText(const QString &text);
    QStringList nameFilters() const { return m_nameFilters; }
    /// The folder the file view shows (typed names are taken in it).
    QString folder() const;
    /// The chosen path once the dialog was accepted; empty when cancelled. A
    /// cloud path reads prefix + folder id + "::" + name.
    QString selectedPath() const { return m_selectedPath; }
    /// The drive of a cloud path, null for a local one.
    CloudDrive *cloudDrive() const { return m_cloudDrive; }

    /// The form; owned by the dialog.
    Ui::FileBrowser *form() const { return ui; }
    QStandardItemModel *quickAccess() const { return quickAccessModel; }
    ReplaceIconsModel *folders() const { return folderModel; }
    ThumbnailProxyModel *files() const { return fileModel; }
    QWidget *openMenu() const { return menu; }
    /// The result section of a provider, or null.
    QWidget *section(const QString &providerId) const { return sections.value(providerId); }
    /// The drive an item's DriveRole names; null when none or when it is gone.
    static QObject *itemDrive(const QModelIndex &index);

    /// Adds a folder to the favourites (the settings' list) with a
    /// notification; nothing when it is listed already.
    void addFavorite(const QString &path);
    /// Removes a favourite folder with a notification; nothing when unlisted.
    void removeFavorite(const QString &path);
    /// Logs a drive out: its results, tokens and folder items go.
    void logOut(CloudDrive *drive);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    bool isResizable() override;
    int keyboardPlacement(QWidget *widget) override;
    /// The content area right of the navigation column is painted as a panel.
    int secondaryPaneOffset() override;
    bool secondaryPaneOnRight() override;
    QColor secondaryPaneColor() override;

signals:
    /// A file picked for the workspace (mode 0).
    void addFile(const QString &filePath);
    /// An online or archive item picked for the workspace (mode 0).
    void addOnlineMedia(MediaDataPtr mediaData);
    /// A provider's search is to run again with an image filter.
    void redoSearch(const QString &providerId, const QString &filter);

protected slots:
    /// The round close button: as Cancel.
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
    void buildQuickAccess();
    void showFolder(const QString &path);
    /// Gives the file view a model with these filters showing root.
    void setFileFilters(QDir::Filters filter, const QStringList &nameFilters, const QString &root);
    void openLocalFolder(const QString &path, QStandardItem *item);
    void startThumbnails(const QString &path);
    void showMenu(const QList<QWidget *> &items, QWidget *view, const QPoint &pos);
    QWidget *favoriteMenuItem(const QString &path);
    void notify(const QString &text);
    void openCloudFolder(const QModelIndex &index);
    /// Adds a cloud folder's sub-folders below its item, recursively.
    void addCloudFolderItems(const CloudFile *folder, QStandardItem *item, int kind);
    void addArchiveFolderItems(const ZipDriveFile *entry, QStandardItem *item);
    QStandardItem *findDriveItem(QObject *drive) const;
    QModelIndex currentDriveIndex(int kind) const;
    /// Shows a modal message box centred on the browser.
    void tellUser(const QString &title, const QString &text);
    bool resolveLocalName();
    bool resolveCloudName();
    /// A save into a cloud folder at `index`; false when the browser stays.
    void saveToCloud(const QModelIndex &index, const QString &prefix);
    void restoreWindow();
    void clearProviderSections();
    void searchIn(int kind, CloudDrive *drive, const QString &folderId);
    void startSearchWorker(bool addSections, const QString &imageType, int kind, CloudDrive *drive,
                           const QString &folderId);
    void openArchiveFolder(ZipDrive *drive, const QString &folderPath);
    void removeSection(const QString &providerId);
    void returnPressed(QWidget *field);
    /// In mode 0 a tap places its file or item at once; the tapped entry is
    /// remembered while it stays selected, so that "Add to workspace" does
    /// not place it a second time.
    void rememberTapPlaced(const QAbstractItemView *view, const QModelIndex &index);
    bool tapPlaced(const QModelIndex &index) const;
    void watchTapPlaced(const QAbstractItemView *view);

    Ui::FileBrowser *ui;
    /// Result section (a FileSearchResults) per provider name; each is a tab.
    QMap<QString, QWidget *> sections;
    ReplaceIconsModel *folderModel = nullptr;
    ThumbnailProxyModel *fileModel = nullptr;
    QStandardItemModel *quickAccessModel = nullptr;
    ZipDrive *zipDrive = nullptr;
    QPointer<QWidget> menu;
    QMovie *busyMovie = nullptr;
    QWidget *owner = nullptr;
    QRect savedGeometry;
    bool maximizedInOwner = false;
    bool scrollBarsStyled = false;
    int m_mode = AddFiles;
    bool m_useDefaultExtension = true;
    QString m_defaultExtension = QStringLiteral(".klp");
    QStringList m_nameFilters;
    QString m_selectedPath;
    CloudDrive *m_cloudDrive = nullptr;
    QList<QPersistentModelIndex> m_tapPlaced;
};
