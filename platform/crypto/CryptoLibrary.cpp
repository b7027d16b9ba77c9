/*
 * Makes OpenSSL's first initialisation an explicit step with a chosen option, and turns a failure
 * into text from its error queue.
 */
#include "platform/crypto/CryptoLibrary.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

QString CryptoLibrary::startWithoutExitCleanup()
{
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1)
        return QString();
    char reason[256] = "no reason given";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    return QString::fromLatin1(reason);
}
