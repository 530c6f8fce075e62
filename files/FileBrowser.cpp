#include "files/FileBrowser.h"

#include "app/DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileBrowser::FileBrowser(const QString &startFolder, QWidget *parent)
    : Dialog(parent)
    , m_folder(startFolder.isEmpty() ? documentsPath() : startFolder)
    , m_name(new QLineEdit(this))
    , m_folderLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("FileBrowser"));
    auto *layout = new QVBoxLayout(this);
    m_folderLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_folderLabel->setText(QDir::toNativeSeparators(m_folder));
    layout->addWidget(m_folderLabel);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    layout->addWidget(m_name);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okBtn"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    connect(ok, &QPushButton::clicked, this, &FileBrowser::choose);
    connect(m_name, &QLineEdit::returnPressed, this, &FileBrowser::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(640, 200);
    setMode(AddFiles);
    reserveTitleBarSpace();
    setupDialog();
}

FileBrowser::FileBrowser(QWidget *parent)
    : FileBrowser(QString(), parent)
{
}

void FileBrowser::setMode(int mode)
{
    m_mode = mode;
    static const char *const titles[] = {QT_TR_NOOP("Add Files"),    QT_TR_NOOP("Save File"),
                                         QT_TR_NOOP("Load File"),    QT_TR_NOOP("Select Image"),
                                         QT_TR_NOOP("Save Image"),   QT_TR_NOOP("Select Folder")};
    if (mode >= 0 && mode < int(std::size(titles)))
        setWindowTitle(tr(titles[mode]));
}

void FileBrowser::choose()
{
    QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    QString path = QFileInfo(name).isAbsolute() ? name : QDir(m_folder).filePath(name);
    if (m_mode == SaveFile && m_useDefaultExtension && !m_defaultExtension.isEmpty()
        && !path.endsWith(m_defaultExtension, Qt::CaseInsensitive))
        path += m_defaultExtension;
    if (m_mode == LoadFile && !QFileInfo(path).isFile())
        return;
    m_selectedPath = path;
    m_cloudDrive = nullptr;
    accept();
}

QHash<QString, QPixmap> &FileBrowser::thumbnails()
{
    static QHash<QString, QPixmap> map;
    return map;
}

QMutex &FileBrowser::thumbnailMutex()
{
    static QMutex mutex;
    return mutex;
}
