#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

/// Where the credential store keeps its secrets: the platform's per-user
/// secret service in the program, an in-memory map in tests.
class CredentialBackend
{
public:
    enum class Result {
        Ok,
        NotFound,    ///< no entry under that name (read and remove only)
        Unavailable, ///< no secret service runs for this user
        Failed,      ///< the service refused or failed this one request
    };

    virtual ~CredentialBackend() = default;
    virtual Result read(const QString &name, QString *secret) = 0;
    virtual Result write(const QString &name, const QString &secret) = 0;
    virtual Result remove(const QString &name) = 0;
};

/// The freedesktop secret service (or the platform's own vault) reached
/// through QtKeychain. Each call runs its job to the end in a local event
/// loop, so callers see a plain synchronous API. Needs the application
/// object; GUI thread.
class KeychainCredentialBackend : public CredentialBackend
{
public:
    explicit KeychainCredentialBackend(const QString &service);
    Result read(const QString &name, QString *secret) override;
    Result write(const QString &name, const QString &secret) override;
    Result remove(const QString &name) override;

private:
    QString m_service;
};

/// A backend that keeps its entries in memory; tests install it to see what
/// was stored.
class MemoryCredentialBackend : public CredentialBackend
{
public:
    Result read(const QString &name, QString *secret) override;
    Result write(const QString &name, const QString &secret) override;
    Result remove(const QString &name) override;

    /// Every entry the backend holds, by name.
    const QHash<QString, QString> &entries() const { return m_entries; }
    /// When set, every request answers Unavailable (a machine without a service).
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }

private:
    QHash<QString, QString> m_entries;
    bool m_unavailable = false;
};

/// The per-user store of the program's secrets (SMTP password, lock-screen
/// code, cloud tokens): store, read and remove one text under a name.
///
/// When the backend reports that no secret service runs, or refuses to keep
/// a value, the secret is held in memory for this run only (logged once) and
/// never written anywhere else; write() tells the caller so, and a caller
/// that migrates a secret from elsewhere keeps its old copy until write()
/// answers true.
///
/// A read that fails (locked keyring, dismissed prompt) gives the empty text
/// and marks the name: for the rest of the run the backend entry under that
/// name is neither written nor removed, since the program does not know what
/// it holds. Values set for such a name are held for the run only.
///
/// The process-wide instance uses the keychain backend until setBackend()
/// replaces it. GUI thread.
class CredentialStore
{
public:
    static CredentialStore &instance();

    explicit CredentialStore(std::unique_ptr<CredentialBackend> backend);
    ~CredentialStore();
    CredentialStore(const CredentialStore &) = delete;
    CredentialStore &operator=(const CredentialStore &) = delete;

    /// Replaces the backend and forgets the secrets held for the run and the
    /// failed reads.
    void setBackend(std::unique_ptr<CredentialBackend> backend);
    CredentialBackend *backend() const { return m_backend.get(); }

    /// The secret stored under name; the empty text when there is none or the
    /// read failed.
    QString read(const QString &name);
    /// Stores secret under name; an empty secret removes the entry. True when
    /// the backend now keeps it lastingly (for an empty secret: holds no entry
    /// under name); false when it is held for this run only.
    bool write(const QString &name, const QString &secret);
    /// Removes the entry; true when the backend holds none under name now.
    bool remove(const QString &name);

    /// True when a read of name failed in this run, so its entry is left alone.
    bool readFailed(const QString &name) const { return m_failedReads.contains(name); }

    /// True once the backend has proved unavailable; secrets then live for the run only.
    bool sessionOnly() const { return m_sessionOnly; }
    /// Whether this computer has no key store, so secrets last only until the
    /// program ends: sessionOnly(), after asking the backend once (a read of
    /// an entry that is never written) when no request has reached it yet.
    bool probeSessionOnly();

private:
    void noteUnavailable();
    void noteRefused(const QString &name);
    void noteReadFailed(const QString &name);

    std::unique_ptr<CredentialBackend> m_backend;
    QHash<QString, QString> m_session;
    QSet<QString> m_failedReads;
    bool m_sessionOnly = false;
    bool m_backendAnswered = false;
    bool m_refusalLogged = false;
    bool m_readFailureLogged = false;
};
