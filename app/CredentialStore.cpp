#include "app/CredentialStore.h"

#include <QEventLoop>
#include <QtDebug>

#include <qt5keychain/keychain.h>

namespace {

using Result = CredentialBackend::Result;

Result resultOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return Result::Ok;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Result::Unavailable;
    case QKeychain::OtherError:
        // Without a session bus or a secret service QtKeychain reports a plain
        // error rather than NoBackendAvailable.
        return Result::Unavailable;
    default:
        return Result::Failed;
    }
}

// Runs the job to the end, handling the thread's events meanwhile.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job.start();
    // Not a local QEventLoop: once QCoreApplication::quit() has been called, every
    // loop of the thread ends (or does not start) at once, and an unfinished job
    // reports no error, so its empty answer would be taken for the stored secret
    // and written back over it. The job ends on its own (its D-Bus calls time out).
    QEventLoop loop;
    while (!finished)
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

KeychainCredentialBackend::KeychainCredentialBackend(const QString &service) : m_service(service) {}

Result KeychainCredentialBackend::read(const QString &name, QString *secret)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(name);
    runJob(job);
    const Result result = resultOf(job);
    if (result == Result::Ok)
        *secret = job.textData();
    return result;
}

Result KeychainCredentialBackend::write(const QString &name, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(name);
    job.setTextData(secret);
    runJob(job);
    return resultOf(job);
}

Result KeychainCredentialBackend::remove(const QString &name)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(name);
    runJob(job);
    return resultOf(job);
}

Result MemoryCredentialBackend::read(const QString &name, QString *secret)
{
    if (m_unavailable)
        return Result::Unavailable;
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return Result::NotFound;
    *secret = it.value();
    return Result::Ok;
}

Result MemoryCredentialBackend::write(const QString &name, const QString &secret)
{
    if (m_unavailable)
        return Result::Unavailable;
    m_entries.insert(name, secret);
    return Result::Ok;
}

Result MemoryCredentialBackend::remove(const QString &name)
{
    if (m_unavailable)
        return Result::Unavailable;
    return m_entries.remove(name) > 0 ? Result::Ok : Result::NotFound;
}

CredentialStore &CredentialStore::instance()
{
    static CredentialStore store(std::make_unique<KeychainCredentialBackend>(QStringLiteral("KelpaLumo")));
    return store;
}

CredentialStore::CredentialStore(std::unique_ptr<CredentialBackend> backend)
    : m_backend(std::move(backend))
{
}

CredentialStore::~CredentialStore() = default;

void CredentialStore::setBackend(std::unique_ptr<CredentialBackend> backend)
{
    m_backend = std::move(backend);
    m_session.clear();
    m_failedReads.clear();
    m_sessionOnly = false;
    m_backendAnswered = false;
    m_refusalLogged = false;
    m_readFailureLogged = false;
}

QString CredentialStore::read(const QString &name)
{
    const auto held = m_session.constFind(name);
    if (held != m_session.constEnd())
        return held.value();
    if (m_sessionOnly || !m_backend || m_failedReads.contains(name))
        return {};
    QString secret;
    const Result result = m_backend->read(name, &secret);
    m_backendAnswered = m_backendAnswered || result != Result::Unavailable;
    switch (result) {
    case Result::Ok:
        return secret;
    case Result::Unavailable:
        noteUnavailable();
        return {};
    case Result::Failed:
        noteReadFailed(name);
        return {};
    case Result::NotFound:
        return {};
    }
    return {};
}

bool CredentialStore::write(const QString &name, const QString &secret)
{
    if (secret.isEmpty())
        return remove(name);
    if (m_sessionOnly || !m_backend || m_failedReads.contains(name)) {
        m_session.insert(name, secret);
        return false;
    }
    const Result result = m_backend->write(name, secret);
    m_backendAnswered = m_backendAnswered || result != Result::Unavailable;
    switch (result) {
    case Result::Ok:
        m_session.remove(name);
        return true;
    case Result::Unavailable:
        noteUnavailable();
        m_session.insert(name, secret);
        return false;
    case Result::NotFound:
    case Result::Failed:
        noteRefused(name);
        m_session.insert(name, secret);
        return false;
    }
    return false;
}

bool CredentialStore::remove(const QString &name)
{
    m_session.remove(name);
    if (m_sessionOnly || !m_backend || m_failedReads.contains(name))
        return false;
    const Result result = m_backend->remove(name);
    m_backendAnswered = m_backendAnswered || result != Result::Unavailable;
    switch (result) {
    case Result::Ok:
    case Result::NotFound:
        return true;
    case Result::Unavailable:
        noteUnavailable();
        return false;
    case Result::Failed:
        return false;
    }
    return false;
}

bool CredentialStore::probeSessionOnly()
{
    if (!m_sessionOnly && !m_backendAnswered && m_backend) {
        QString ignored;
        const Result result = m_backend->read(QStringLiteral("availability-check"), &ignored);
        if (result == Result::Unavailable)
            noteUnavailable();
        else
            m_backendAnswered = true;
    }
    return m_sessionOnly || !m_backend;
}

void CredentialStore::noteUnavailable()
{
    if (m_sessionOnly)
        return;
    m_sessionOnly = true;
    qWarning("credential store: no secret service available, secrets are kept for this run only");
}

void CredentialStore::noteRefused(const QString &name)
{
    if (m_refusalLogged)
        return;
    m_refusalLogged = true;
    qWarning("credential store: the secret service refused to keep \"%s\", it is kept for this run only",
             qPrintable(name));
}

void CredentialStore::noteReadFailed(const QString &name)
{
    m_failedReads.insert(name);
    if (m_readFailureLogged)
        return;
    m_readFailureLogged = true;
    qWarning("credential store: the secret service could not read \"%s\"; its entry is left as it is, "
             "and changes to it are kept for this run only",
             qPrintable(name));
}
