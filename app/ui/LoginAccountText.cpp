/*
 * Splits an account at index 5 and drops the zeros right after its first character: "+0086138"
 * becomes "+0086" and "138", then "+86 138".
 */
#include "ui/LoginAccountText.h"

namespace LoginAccountText {

QString shownPhone(const QString &account)
{
    QString code = account.left(5);
    int zeros = 0;
    // The size check stops the scan on short accounts and on a code of zeros alone.
    while (1 + zeros < code.size() && code.at(1 + zeros) == QLatin1Char('0'))
        ++zeros;
    code.remove(1, zeros);
    return code + QLatin1Char(' ') + account.mid(5);
}

} // namespace LoginAccountText
