#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// Protects secrets kept in the settings files for the current system user: AES-256-GCM
// under a per-user key held in a file of mode 0600 (created on first use, never replaced:
// a key file that cannot be read is reported and read again on the next call). A protected
// value is marked, so a value stored in plain form before protection existed is still read.
class SecretProtector
{
public:
    explicit SecretProtector(const QString &keyFilePath);
    SecretProtector(const SecretProtector &) = delete;
    SecretProtector &operator=(const SecretProtector &) = delete;

    // The marked, encrypted text of plain, bound to context (for example the setting's
    // name). Empty text stays empty. No value when no key can be had or encryption fails;
    // the caller must then not store the plain text instead.
    std::optional<QString> protect(const QString &plain, const QString &context);

    // The plain text of a stored value: a protected value is decrypted, any other value
    // is returned unchanged. No value when a protected value cannot be decrypted (missing
    // or other key, altered text, other context).
    std::optional<QString> reveal(const QString &stored, const QString &context);

    // The key file of the current system user in folder: "secret_<user id>.key".
    static QString userKeyFilePath(const QString &folder);

    // True when the stored text carries the protected form's mark.
    static bool isProtected(const QString &stored);

    // Why the last protect or reveal gave no value; empty after success.
    QString lastError() const;
    QString keyFilePath() const { return m_keyFilePath; }

private:
    bool loadKey(bool create);
    // Sets missing when no file is at the key path.
    bool readKeyFile(bool *missing);
    bool createKeyFile();

    const QString m_keyFilePath;
    mutable QMutex m_mutex;
    QByteArray m_key;
    QString m_lastError;
};
