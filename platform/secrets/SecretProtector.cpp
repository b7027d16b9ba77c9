/*
 * Turns text into marked base64 of nonce, ciphertext and tag, and back, under one 32-byte key read
 * from a file of the current user. Both directions hold m_mutex from start to end, clear
 * m_lastError first and get the key through loadKey, which keeps it in m_key after the first good
 * read. Only encryption may create the key file, since a fresh key could not open values protected
 * earlier. loadKey and the key file methods take no lock themselves and rely on their caller
 * holding it.
 */
#include "SecretProtector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMark = QStringLiteral("nbsec1:");
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reads errno, so it belongs directly after the failed call, before another one can overwrite it.
QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A write may take only part of the bytes: after 20 of 32, the loop goes on with the last 12. An
// interrupted write is repeated; a result of 0 counts as failure, so the loop cannot spin.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

const unsigned char *ucharData(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

SecretProtector::SecretProtector(const QString &keyFilePath) : m_keyFilePath(keyFilePath) {}

QString SecretProtector::userKeyFilePath(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The effective user id matches the owner check in readKeyFile: for id 1000 and folder "/a"
    // the path is "/a/secret_1000.key".
    return path + QStringLiteral("secret_%1.key").arg(::geteuid());
}

bool SecretProtector::isProtected(const QString &stored)
{
    return stored.startsWith(kMark);
}

QString SecretProtector::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

std::optional<QString> SecretProtector::protect(const QString &plain, const QString &context)
{
    QMutexLocker lock(&m_mutex);
    m_lastError.clear();
    // An empty string is a value, unlike nullopt, and needs no key, so no key file is created for
    // it.
    if (plain.isEmpty())
        return QString();
    if (!loadKey(true))
        return std::nullopt;

    // GCM must not see the same nonce twice under one key, so each call draws a new one; equal
    // texts therefore give different stored values.
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceBytes) != 1) {
        m_lastError = QStringLiteral("no random nonce");
        return std::nullopt;
    }
    const QByteArray text = plain.toUtf8();
    const QByteArray aad = context.toUtf8();
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(text.size(), '\0');
    QByteArray tag(kTagBytes, '\0');
    int n = 0;
    int tail = 0;
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    // The order matters: the nonce length is set before the key and nonce are loaded, the context
    // goes in with a null output so that it is authenticated but not encrypted, and the tag exists
    // only after the final step. The chain stops at the first failure.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
                    && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, ucharData(m_key), ucharData(nonce)) == 1
                    && EVP_EncryptUpdate(ctx.get(), nullptr, &n, ucharData(aad), aad.size()) == 1
                    && EVP_EncryptUpdate(ctx.get(), out, &n, ucharData(text), text.size()) == 1
                    && EVP_EncryptFinal_ex(ctx.get(), out + n, &tail) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
    if (!ok) {
        m_lastError = QStringLiteral("encryption failed");
        return std::nullopt;
    }
    cipher.resize(n + tail);
    // The nonce leads and the tag ends the bytes, so reveal can cut them apart by length alone. A
    // text of 3 bytes gives 12 + 3 + 16 = 31 bytes, 44 base64 characters and, with the mark, 51.
    return kMark + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> SecretProtector::reveal(const QString &stored, const QString &context)
{
    QMutexLocker lock(&m_mutex);
    m_lastError.clear();
    // Checked before the key is loaded, so unmarked values stay readable even when no key file
    // exists.
    if (!isProtected(stored))
        return stored;
    // fromBase64 skips characters it cannot decode, so damaged text shows up below as a wrong
    // length or a tag that does not match.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kMark.size()).toLatin1());
    if (raw.size() < kNonceBytes + kTagBytes) {
        m_lastError = QStringLiteral("protected value is truncated");
        return std::nullopt;
    }
    if (!loadKey(false))
        return std::nullopt;

    const QByteArray nonce = raw.left(kNonceBytes);
    const QByteArray cipher = raw.mid(kNonceBytes, raw.size() - kNonceBytes - kTagBytes);
    // Not const, because the control call that sets the tag takes a non-const pointer.
    QByteArray tag = raw.right(kTagBytes);
    const QByteArray aad = context.toUtf8();
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), '\0');
    int n = 0;
    int tail = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // Mirrors the order used in protect, with the expected tag set before the final step, which
    // compares it. The bytes in plain are unverified until that step succeeds and are dropped when
    // it fails.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
                    && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, ucharData(m_key), ucharData(nonce)) == 1
                    && EVP_DecryptUpdate(ctx.get(), nullptr, &n, ucharData(aad), aad.size()) == 1
                    && EVP_DecryptUpdate(ctx.get(), out, &n, ucharData(cipher), cipher.size()) == 1
                    && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1
                    && EVP_DecryptFinal_ex(ctx.get(), out + n, &tail) == 1;
    if (!ok) {
        m_lastError = QStringLiteral("protected value does not decrypt with this user's key");
        return std::nullopt;
    }
    plain.resize(n + tail);
    return QString::fromUtf8(plain);
}

bool SecretProtector::loadKey(bool create)
{
    // m_key is filled only after a full valid read, so its size tells whether it is loaded; later
    // changes to the file are not noticed by this object.
    if (m_key.size() == kKeyBytes)
        return true;
    bool missing = false;
    if (readKeyFile(&missing))
        return true;
    // A key file that exists is never replaced: values protected under it would become
    // unreadable for good. Its failure is reported and the next call reads it again.
    if (!create || !missing)
        return false;
    // The new key is read back from the file instead of being taken from memory, because the file
    // in place may hold the key of another process that was faster.
    if (!createKeyFile() || !readKeyFile(&missing))
        return false;
    // The first read left its "missing" text here, which no longer applies.
    m_lastError.clear();
    return true;
}

bool SecretProtector::readKeyFile(bool *missing)
{
    const QByteArray path = QFile::encodeName(m_keyFilePath);
    // With O_NOFOLLOW a symbolic link in the last path component fails with ELOOP, which does not
    // count as missing, so no key is created over it.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) {
        m_lastError = systemError(QStringLiteral("key file ") + m_keyFilePath);
        return false;
    }
    // Checks the opened descriptor rather than the path, so the file examined is the one that is
    // read.
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        m_lastError = systemError(QStringLiteral("key file ") + m_keyFilePath);
    else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        // Fifos, devices and files of other users are refused; a file of this user with mode 0644
        // passes and is tightened to 0600.
        m_lastError = QStringLiteral("key file %1 is not a file of this user").arg(m_keyFilePath);
        ok = false;
    } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        m_lastError = systemError(QStringLiteral("key file ") + m_keyFilePath + QStringLiteral(" cannot be made private"));
        ok = false;
    }
    QByteArray key;
    if (ok) {
        // One byte more than a key is requested, so that a longer file is noticed: 32 bytes read
        // is valid, 31 or 33 is not.
        key.resize(kKeyBytes + 1);
        ssize_t n;
        do {
            n = ::read(fd, key.data(), size_t(key.size()));
        } while (n < 0 && errno == EINTR);
        ok = n == kKeyBytes;
        if (!ok)
            m_lastError = QStringLiteral("key file %1 has no valid key").arg(m_keyFilePath);
        key.resize(kKeyBytes);
    }
    ::close(fd);
    if (ok)
        m_key = key;
    return ok;
}

bool SecretProtector::createKeyFile()
{
    const QString folder = QFileInfo(m_keyFilePath).absolutePath();
    QDir().mkpath(folder);
    // This key stays local; m_key is set by readKeyFile alone.
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes) != 1) {
        m_lastError = QStringLiteral("no random key");
        return false;
    }
    // Written in full to a private temporary file, then put in place in one step, so no
    // reader ever sees a partial key.
    QByteArray temporary = QFile::encodeName(m_keyFilePath) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        m_lastError = systemError(QStringLiteral("key file ") + m_keyFilePath + QStringLiteral(" cannot be created"));
        return false;
    }
    // The sync comes before the link, so the final name does not appear ahead of the key's bytes
    // on disk.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key) && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray path = QFile::encodeName(m_keyFilePath);
    // Put in place only where no file is: a key another process created meanwhile wins.
    const bool placed = written && (::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST);
    if (!placed)
        m_lastError = systemError(QStringLiteral("key file ") + m_keyFilePath + QStringLiteral(" cannot be written"));
    ::unlink(temporary.constData());
    return placed;
}
