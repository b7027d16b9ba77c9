/*
 * Builds a throwaway set of EC certificates in memory: an authority with a server certificate it
 * signed, and a second authority with another server certificate. OpenSSL makes and signs them,
 * and PEM text carries them over into Qt's types. The set is built once per process, on the first
 * call of instance(), so the trusted authority and the server identities handed out match. A
 * failed check ends the process.
 */
#include "support/tls/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char *what)
{
    if (!ok)
        qFatal("test certificates: %s failed", what);
}

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    // The context names issuer and subject so that "hash" and "keyid" can be worked out from their
    // keys; the subject's public key must be set by then.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext added a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A certificate for key named cn, signed by issuer (itself when null).
Cert makeCertificate(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuerKey, bool authority)
{
    static long serial = 1;
    Cert cert(X509_new(), &X509_free);
    X509 *x = cert.get();
    // Versions count from 0, so 2 means X.509 version 3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 30L * 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("nerbo tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : x;
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    if (authority) {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
        addExtension(x, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Copies the issuer's subject key identifier, so the issuer must already have that
        // extension, as an earlier call gave it.
        addExtension(x, signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

QByteArray pemOf(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's memory, so it is copied before the BIO is freed.
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and QSslKey needs no passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
}

TestCertificates::Identity identityOf(X509 *cert, EVP_PKEY *key)
{
    return {QSslCertificate(pemOf(cert), QSsl::Pem), QSslKey(pemOf(key), QSsl::Ec, QSsl::Pem)};
}

} // namespace

TestCertificates::TestCertificates()
{
    Key caKey = makeKey();
    Cert ca = makeCertificate(caKey.get(), "nerbo test authority", nullptr, nullptr, true);
    Key serverKey = makeKey();
    Cert server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);

    Key strangerKey = makeKey();
    Cert stranger = makeCertificate(strangerKey.get(), "untrusted authority", nullptr, nullptr, true);
    // This server carries the same name and addresses as the first one, so a client that trusts
    // only the first authority refuses it for its signer alone.
    Key otherKey = makeKey();
    Cert other = makeCertificate(otherKey.get(), "127.0.0.1", stranger.get(), strangerKey.get(), false);

    authority = QSslCertificate(pemOf(ca.get()), QSsl::Pem);
    trustedServer = identityOf(server.get(), serverKey.get());
    untrustedServer = identityOf(other.get(), otherKey.get());
}

const TestCertificates &TestCertificates::instance()
{
    static const TestCertificates certificates;
    return certificates;
}

void TestCertificates::trustInThisProcess()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the list, so sockets using the default configuration no longer accept the system's
    // authorities.
    configuration.setCaCertificates({instance().authority});
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QSslConfiguration TestCertificates::serverConfiguration(const Identity &identity)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
