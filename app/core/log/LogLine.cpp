#include "core/log/LogLine.h"

namespace {

// Appends text the way the quoting debug stream does when every character is printable
// ASCII: in double quotes, with backslash and double quote escaped. False, with nothing
// appended, for any other character.
bool appendQuotedAscii(QString &out, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return true;
}

} // namespace

void writeDebugMessage(const QString &base, int line, const char *function, const QString &message)
{
    const QString stamp = currentTimeString();
    // The common case built in one go; anything else goes through the debug stream,
    // which writes the same text.
    QString text;
    text.reserve(base.size() + message.size() + stamp.size() + 48);
    if (appendQuotedAscii(text, base)) {
        text += QLatin1Char(' ') + QString::number(line) + QLatin1Char(' ') + QString::fromUtf8(function)
                + QLatin1Char(' ');
        if (appendQuotedAscii(text, stamp)) {
            text += QLatin1Char(' ');
            if (appendQuotedAscii(text, message)) {
                QMessageLogger().debug().noquote() << text;
                return;
            }
        }
    }
    QMessageLogger().debug() << base << line << function << stamp << message;
}
