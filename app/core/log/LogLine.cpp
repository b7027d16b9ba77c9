#include "core/log/LogLine.h"

namespace {

// Appends text the way the quoting debug stream does when every character is printable
// ASCII: in double quotes, with backslash and double quote escaped. False, with nothing
// appended, for any other character.
bool appendQuotedAscii(QString &out, const QChar *chars, int size)
{
    // One pass without early exits, which the compiler turns into vector code.
    const ushort *units = reinterpret_cast<const ushort *>(chars);
    unsigned other = 0;
    int escapes = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = units[i];
        other |= unsigned(ushort(c - 0x20) > 0x5e);
        escapes += int(c == '"') + int(c == '\\');
    }
    if (other)
        return false;
    out += QLatin1Char('"');
    if (escapes == 0) {
        out.append(chars, size);
    } else {
        int start = 0;
        for (int i = 0; i < size; ++i) {
            const ushort c = chars[i].unicode();
            if (c == '"' || c == '\\') {
                out.append(chars + start, i - start);
                out += QLatin1Char('\\');
                start = i;
            }
        }
        out.append(chars + start, size - start);
    }
    out += QLatin1Char('"');
    return true;
}

// The same for bytes (the base name, from the compiler): printable ASCII only.
bool appendQuotedAscii(QString &out, const char *bytes, int size)
{
    int escapes = 0;
    for (int i = 0; i < size; ++i) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x20 || c > 0x7e)
            return false;
        escapes += (c == '"' || c == '\\') ? 1 : 0;
    }
    out += QLatin1Char('"');
    if (escapes == 0) {
        out.append(QLatin1String(bytes, size));
    } else {
        int start = 0;
        for (int i = 0; i < size; ++i) {
            if (bytes[i] == '"' || bytes[i] == '\\') {
                out.append(QLatin1String(bytes + start, i - start));
                out += QLatin1Char('\\');
                start = i;
            }
        }
        out.append(QLatin1String(bytes + start, size - start));
    }
    out += QLatin1Char('"');
    return true;
}

bool isAscii(const char *bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        if (uchar(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

const char *baseNameOf(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

// Decimal digits of value into out (room for 12); returns the length.
int decimal(int value, char *out)
{
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int size = 0;
    if (value < 0)
        out[size++] = '-';
    while (n > 0)
        out[size++] = digits[--n];
    return size;
}

// Empties a buffer of the calling thread, keeping its room unless a message handler
// still holds the text it carried last.
void reuse(QString &buffer, int size)
{
    buffer.resize(0);
    if (buffer.capacity() < size)
        buffer.reserve(qMax(size, 256));
}

// Appends the UTF-8 form of text; ASCII (known or found) is narrowed in place.
void appendUtf8(QByteArray &out, const QString &text, bool ascii)
{
    const int size = text.size();
    const ushort *chars = text.utf16();
    if (!ascii) {
        unsigned high = 0;
        for (int i = 0; i < size; ++i)
            high |= chars[i];
        ascii = high < 0x80;
    }
    if (!ascii) {
        out += text.toUtf8();
        return;
    }
    const int start = out.size();
    out.resize(start + size);
    char *__restrict p = out.data() + start;
    const ushort *__restrict from = chars;
    for (int i = 0; i < size; ++i)
        p[i] = char(from[i]);
}

// The debug message built in buffer for the common case of printable ASCII items; false
// when some item needs the debug stream's own escaping.
bool buildDebugMessage(QString &buffer, const char *base, int baseSize, const char *line, int lineSize,
                       const char *function, int functionSize, const char *stamp, int stampSize,
                       const QString &message)
{
    reuse(buffer, baseSize + lineSize + functionSize + stampSize + message.size() + 16);
    if (!appendQuotedAscii(buffer, base, baseSize))
        return false;
    buffer += QLatin1Char(' ');
    buffer.append(QLatin1String(line, lineSize));
    buffer += QLatin1Char(' ');
    if (isAscii(function, functionSize))
        buffer.append(QLatin1String(function, functionSize));
    else
        buffer += QString::fromUtf8(function, functionSize);
    // The stamp holds digits and separators only.
    buffer += QLatin1Char(' ');
    buffer += QLatin1Char('"');
    buffer.append(QLatin1String(stamp, stampSize));
    buffer += QLatin1String("\" ");
    return appendQuotedAscii(buffer, message.constData(), message.size());
}

// The calling thread's buffers; after they are gone (log sites in destructors that run at
// the thread's or the program's end) each line uses buffers of its own.
thread_local bool t_buffersGone = false;

struct LineBuffers
{
    QString debug;
    QByteArray facade;
};

struct ThreadBuffers : LineBuffers
{
    ~ThreadBuffers() { t_buffersGone = true; }
};

LineBuffers *threadBuffers()
{
    if (t_buffersGone)
        return nullptr;
    thread_local ThreadBuffers buffers;
    return &buffers;
}

} // namespace

void writeLogLine(const char *file, int line, const char *function, const QString &message, bool toFacade)
{
    const char *base = baseNameOf(file);
    const int baseSize = int(qstrlen(base));
    const int functionSize = int(qstrlen(function));
    char lineText[12];
    const int lineSize = decimal(line, lineText);
    char stamp[xlog::kStampSize];
    const int stampSize = xlog::formatStamp(xlog::localNow(), stamp);

    LineBuffers *buffers = threadBuffers();
    LineBuffers own;
    if (!buffers)
        buffers = &own;
    QString &debugBuffer = buffers->debug;
    // The fast debug message holds printable ASCII only, the message included.
    const bool asciiMessage = buildDebugMessage(debugBuffer, base, baseSize, lineText, lineSize, function,
                                                functionSize, stamp, stampSize, message);
    if (asciiMessage) {
        // What the debug stream hands on when it ends, without building one.
        qt_message_output(QtDebugMsg, QMessageLogContext(), debugBuffer);
    } else {
        QMessageLogger().debug() << QString::fromUtf8(base, baseSize) << line << function
                                 << QString::fromLatin1(stamp, stampSize) << message;
    }
    if (!toFacade)
        return;

    // " " + base + " " + function + " " + line + " " + message, in UTF-8.
    QByteArray &facadeBuffer = buffers->facade;
    facadeBuffer.resize(0);
    facadeBuffer.reserve(qMax(facadeBuffer.capacity(), baseSize + functionSize + lineSize + message.size() + 8));
    facadeBuffer += ' ';
    facadeBuffer.append(base, baseSize);
    facadeBuffer += ' ';
    facadeBuffer.append(function, functionSize);
    facadeBuffer += ' ';
    facadeBuffer.append(lineText, lineSize);
    facadeBuffer += ' ';
    appendUtf8(facadeBuffer, message, asciiMessage);
    XLogImp::instance()->i(facadeBuffer.constData(), facadeBuffer.size());
}
