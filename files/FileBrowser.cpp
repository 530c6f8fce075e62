#include "files/FileBrowser.h"

#include "ui_FileBrowser.h"

#include "app/DataPaths.h"

#include <QDir>
#include <QFileInfo>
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
    m_folder = documentsPath();
    connect(ui->saveBtn, &QPushButton::clicked, this, &FileBrowser::save);
    connect(ui->loadBtn, &QPushButton::clicked, this, &FileBrowser::load);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &FileBrowser::cancel);
    connect(ui->fileNameBox, &QLineEdit::returnPressed, this, &FileBrowser::enterPressed);
}

FileBrowser::FileBrowser(const QString &startFolder, QWidget *parent)
    : FileBrowser(parent)
{
    if (!startFolder.isEmpty())
        m_folder = startFolder;
}

void FileBrowser::setMode(int mode)
{
    m_mode = mode;
    static const char *const titles[] = {QT_TR_NOOP("Add Files"), QT_TR_NOOP("Save File"),  QT_TR_NOOP("Load File"),
                                         QT_TR_NOOP("Select Image"), QT_TR_NOOP("Save Image"), QT_TR_NOOP("Select Folder")};
    if (mode >= 0 && mode < int(sizeof(titles) / sizeof(titles[0])))
        setWindowTitle(tr(titles[mode]));
    const bool saving = mode == SaveFile || mode == SaveImage;
    ui->saveBtn->setVisible(saving);
    ui->loadBtn->setVisible(mode == LoadFile);
}

bool FileBrowser::choose()
{
    const QString name = ui->fileNameBox->text().trimmed();
    if (name.isEmpty())
        return false;
    QString path = QFileInfo(name).isAbsolute() ? name : QDir(m_folder).filePath(name);
    if (m_mode == SaveFile && m_useDefaultExtension && !m_defaultExtension.isEmpty()
        && !path.endsWith(m_defaultExtension, Qt::CaseInsensitive))
        path += m_defaultExtension;
    if (m_mode == LoadFile && !QFileInfo(path).isFile())
        return false;
    m_selectedPath = path;
    m_cloudDrive = nullptr;
    accept();
    return true;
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
void FileBrowser::save()
{
    choose();
}

void FileBrowser::load()
{
    choose();
}
void FileBrowser::enterPressed()
{
    if (m_mode == SaveFile || m_mode == SaveImage || m_mode == LoadFile)
        choose();
}
