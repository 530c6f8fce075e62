#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

/// One node of an archive's entry tree (ZipDrive): a folder or a file.
///
/// Held through std::shared_ptr, never with a Qt parent. Built once by its
/// drive on the GUI thread and read-only afterwards, so the archive thumbnail
/// worker may read it on its thread.
class ZipDriveFile : public QObject
{
    Q_OBJECT

public:
    explicit ZipDriveFile(QObject *parent = nullptr);
    ~ZipDriveFile() override;

    /// The last component of the entry's path: the text shown for it.
    QString name;
    /// The entry's full path inside the archive, without a trailing "/".
    QString path;
    bool isDir = false;
    /// The entries directly inside a folder, in the archive's sorted order.
    QList<std::shared_ptr<ZipDriveFile>> children;
};
