#include "online/FileDownloader.h"

#include <QPointer>
#include <QTimer>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
}

FileDownloader::~FileDownloader() = default;

void FileDownloader::download(DownloadableMedia *item)
{
    m_busy = true;
    m_ok = false;
    m_data.clear();
    const quint64 number = ++m_number;
    if (!item) {
        QTimer::singleShot(0, this, [this, number] {
            if (number == m_number)
                deliver(QByteArray(), false);
        });
        return;
    }
    QPointer<FileDownloader> self(this);
    item->download([self, number](QByteArray data, bool ok) {
        if (self && number == self->m_number)
            self->deliver(data, ok);
    });
}

void FileDownloader::deliver(const QByteArray &data, bool ok)
{
    m_data = ok ? data : QByteArray();
    m_ok = ok;
    m_busy = false;
    emit downloaded();
}
