#pragma once

#include "ui/Dialog.h"

#include <QHash>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <QStringList>

class CloudDrive;
class QLineEdit;
class QLabel;

/// The program's file dialog. In its save and load modes it asks for one
/// file in a local folder; selectedPath() is the chosen file, empty when the
/// dialog was cancelled. A path in a cloud location reads prefix + folder id
/// + "::" + name (cloudDrive() is then the drive; null for local paths).
///
/// The lesson thumbnail map (path -> picture) is shared with the thumbnail
/// worker thread: touch it only under thumbnailMutex().
/// GUI thread only (the map excepted).
class FileBrowser : public Dialog
{
    Q_OBJECT

public:
    enum Mode { AddFiles = 0, SaveFile = 1, LoadFile = 2, SelectImage = 3, SaveImage = 4, SelectFolder = 5 };

    /// Opens in startFolder (the Documents product folder when empty).
    explicit FileBrowser(const QString &startFolder, QWidget *parent = nullptr);
    /// The "Add Files" mode in the Documents product folder.
    explicit FileBrowser(QWidget *parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    /// Whether a typed name without the default extension gets it (on).
    void setUseDefaultExtension(bool use) { m_useDefaultExtension = use; }
    /// The extension of saved lessons (".klp" unless set), with its dot.
    void setDefaultExtension(const QString &extension) { m_defaultExtension = extension; }
    void setNameFilters(const QStringList &filters) { m_nameFilters = filters; }
    QStringList nameFilters() const { return m_nameFilters; }
    QString folder() const { return m_folder; }

    /// The chosen path after exec(); empty when cancelled.
    QString selectedPath() const { return m_selectedPath; }
    /// The drive of a cloud path, else null.
    CloudDrive *cloudDrive() const { return m_cloudDrive; }

    /// Lesson thumbnails shown by the browser, by path. Lock thumbnailMutex().
    static QHash<QString, QPixmap> &thumbnails();
    static QMutex &thumbnailMutex();

    bool hasTitleBar() override { return true; }

private:
    void choose();

    QString m_folder;
    int m_mode = AddFiles;
    bool m_useDefaultExtension = true;
    QString m_defaultExtension = QStringLiteral(".klp");
    QStringList m_nameFilters;
    QString m_selectedPath;
    CloudDrive *m_cloudDrive = nullptr;
    QLineEdit *m_name;
    QLabel *m_folderLabel;
};
