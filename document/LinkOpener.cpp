#include "document/LinkOpener.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace {

LinkOpener::OpenFunction &openFunction()
{
    static LinkOpener::OpenFunction function;
    return function;
}

LinkOpener::ConfirmFunction &confirmFunction()
{
    static LinkOpener::ConfirmFunction function;
    return function;
}

const QSet<QString> &runnableSuffixes()
{
    static const QSet<QString> suffixes{
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("cpl"), QStringLiteral("lnk"), QStringLiteral("hta"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"),
        QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("ps1"), QStringLiteral("psm1"),
        QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pl"), QStringLiteral("rb"),
        QStringLiteral("php"), QStringLiteral("jar"), QStringLiteral("command"), QStringLiteral("app"),
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("so"), QStringLiteral("dll"),
        QStringLiteral("reg"), QStringLiteral("inf")};
    return suffixes;
}

bool isRunnableMimeType(const QMimeType &type)
{
    static const QStringList runnable{
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"), QStringLiteral("application/x-ruby"),
        QStringLiteral("application/javascript"), QStringLiteral("application/x-executable-script")};
    for (const QString &name : runnable) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

} // namespace

namespace LinkOpener {

Kind classify(const QString &link, QUrl *url, QString *path, int *pageIndex)
{
    if (link.startsWith(QLatin1String("page://"))) {
        bool ok = false;
        const int index = link.mid(7).toInt(&ok, 10);
        if (pageIndex)
            *pageIndex = ok && index >= 0 ? index : -1;
        return Kind::Page;
    }
    if (link.startsWith(QLatin1String("file://"))) {
        // A local absolute path only: the host is empty or "localhost" (a
        // host would make it a network path), and the path is decoded
        // ("%20" is a space).
        QUrl parsed(link, QUrl::TolerantMode);
        const QString host = parsed.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return Kind::Refused;
        parsed.setHost(QString());
        const QString local = parsed.isValid() && parsed.isLocalFile() ? parsed.toLocalFile() : QString();
        if (local.isEmpty() || !QDir::isAbsolutePath(local) || local.startsWith(QLatin1String("//")))
            return Kind::Refused;
        if (path)
            *path = local;
        return Kind::File;
    }
    QUrl parsed(link.trimmed(), QUrl::TolerantMode);
    if (parsed.scheme().isEmpty())
        parsed = QUrl::fromUserInput(link.trimmed());
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return Kind::Refused;
    if (url)
        *url = parsed;
    return Kind::Web;
}

bool isSafeLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFileInfo target(info.canonicalFilePath());
    if (target.isDir())
        return true;
    if (target.isExecutable())
        return false;
    if (runnableSuffixes().contains(info.suffix().toLower())
        || runnableSuffixes().contains(target.suffix().toLower()))
        return false;
    const QMimeDatabase mimes;
    return !isRunnableMimeType(mimes.mimeTypeForFile(target.absoluteFilePath()))
        && !isRunnableMimeType(mimes.mimeTypeForFile(target.absoluteFilePath(), QMimeDatabase::MatchContent));
}

void setOpenFunction(OpenFunction function)
{
    openFunction() = std::move(function);
}

void setConfirmFunction(ConfirmFunction function)
{
    confirmFunction() = std::move(function);
}

bool open(const QUrl &url)
{
    if (openFunction())
        return openFunction()(url);
    return QDesktopServices::openUrl(url);
}

bool confirmFile(const QString &path, QWidget *parent)
{
    if (confirmFunction())
        return confirmFunction()(path, parent);
    qWarning() << "No one to ask before opening a linked file; not opening" << path;
    return false;
}

Outcome openOutside(const QString &link, QWidget *parent)
{
    QUrl url;
    QString path;
    switch (classify(link, &url, &path)) {
    case Kind::Web:
        return open(url) ? Outcome::Opened : Outcome::Declined;
    case Kind::File:
        if (!isSafeLocalFile(path)) {
            qWarning() << "Refusing to open linked file (missing, or a program or script):" << path;
            return Outcome::RefusedFile;
        }
        if (!confirmFile(path, parent))
            return Outcome::Declined;
        return open(QUrl::fromLocalFile(path)) ? Outcome::Opened : Outcome::Declined;
    case Kind::Page:
    case Kind::Refused:
        break;
    }
    qWarning() << "Refusing to open link with an unsupported scheme or no local path:" << link;
    return Outcome::RefusedLink;
}

} // namespace LinkOpener
