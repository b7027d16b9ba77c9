#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// Certificates for TLS servers on 127.0.0.1, made with OpenSSL once per process: a test
// authority with a server certificate it signed for 127.0.0.1 and localhost, and a
// second server certificate of an authority that nothing trusts. trustInThisProcess
// makes the test authority the only one the process's default configuration trusts.
// Test thread only.
class TestCertificates
{
public:
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    static const TestCertificates &instance();
    static void trustInThisProcess();

    // A server configuration presenting the identity, asking nothing of its clients.
    static QSslConfiguration serverConfiguration(const Identity &identity);

    QSslCertificate authority;
    Identity trustedServer;
    Identity untrustedServer;

private:
    TestCertificates();
};
