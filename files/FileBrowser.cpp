#include "files/FileBrowser.h"

#include "ui_FileBrowser.h"

#include <QListView>
#include <QMetaType>

FileBrowser::FileBrowser(QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::FileBrowser)
{
    // widgetFocused can also be reached through queued connections.
    qRegisterMetaType<QWidget *>("QWidget*");
    qRegisterMetaType<MediaDataPtr>("MediaDataPtr");
    ui->setupUi(this);
}

FileBrowser::~FileBrowser()
{
    delete ui;
}

void FileBrowser::closeClicked()
{
    reject();
}

void FileBrowser::widgetFocused(QWidget *old, QWidget *current)
{
    Dialog::widgetFocused(old, current);
}

void FileBrowser::minimize()
{
    showMinimized();
}

void FileBrowser::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void FileBrowser::cancel()
{
    reject();
}

// What the browser does with folders, files, searches and saving is filled in
// by its modes; until then these reactions do nothing.
void FileBrowser::folderChanged(const QModelIndex &, const QModelIndex &) {}
void FileBrowser::folderViewTapAndHold(const QPoint &) {}
void FileBrowser::fileChanged(const QModelIndex &, const QModelIndex &) {}
void FileBrowser::startSearch() {}
void FileBrowser::addSelectedFiles() {}
void FileBrowser::mediaFound(const QString &, MediaDataPtr) {}
void FileBrowser::addProviderSection(const QString &, bool) {}
void FileBrowser::applyProviderFilter(const QString &, const QString &) {}
void FileBrowser::fileClicked(const QModelIndex &) {}
void FileBrowser::onlineFileClicked(const QModelIndex &) {}
void FileBrowser::fileDoubleClicked(const QModelIndex &) {}
void FileBrowser::quickAccessClicked(const QModelIndex &) {}
void FileBrowser::folderClicked(const QModelIndex &) {}
void FileBrowser::quickAccessTapAndHold(const QPoint &) {}
void FileBrowser::filesLayoutChanged(const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint) {}
void FileBrowser::toggleFavorite() {}
void FileBrowser::gridView() {}
void FileBrowser::listView() {}
void FileBrowser::onlineOptions() {}
void FileBrowser::save() {}
void FileBrowser::load() {}
void FileBrowser::enterPressed() {}
