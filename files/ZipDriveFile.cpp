/*
 * Defines construction and destruction of the tree node that ZipDrive fills.
 */
#include "files/ZipDriveFile.h"

ZipDriveFile::ZipDriveFile(QObject *parent)
    : QObject(parent)
{
}

ZipDriveFile::~ZipDriveFile() = default;
