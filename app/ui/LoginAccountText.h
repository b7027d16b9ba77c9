#pragma once

#include <QString>

// How the sign-in pages show an account. A phone account is "+", the calling code filled
// with zeros to four digits and the national number ("+008613800000000").
namespace LoginAccountText {

// The phone account as shown: the calling code without its fill zeros, a blank and the
// number ("+86 13800000000"); the first five characters are the code.
QString shownPhone(const QString &account);

} // namespace LoginAccountText
