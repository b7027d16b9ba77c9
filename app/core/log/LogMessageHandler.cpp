#include "core/log/LogMessageHandler.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::atomic<QtMessageHandler> g_qtDefault{nullptr};

// Message texts up to this size are written from the stack.
constexpr int kStackText = 1024;

} // namespace

void LogMessageHandler::install()
{
    if (!qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        return;
    // With no handler installed, Qt answers an install with its default handler.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    if (current != qtDefault) {
        qInstallMessageHandler(current);
        return;
    }
    g_qtDefault.store(qtDefault);
    qInstallMessageHandler(&LogMessageHandler::handle);
}

bool LogMessageHandler::writeAsQtDefault(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The default pattern prefixes the category unless it is the default one; an empty
    // text may come out as no line at all.
    if (type == QtFatalMsg || message.isEmpty()
        || (context.category && std::strcmp(context.category, "default") != 0))
        return false;
    const int size = message.size();
    char stackText[kStackText];
    std::unique_ptr<char[]> heapText;
    char *text = stackText;
    if (size + 1 > kStackText) {
        heapText.reset(new char[size + 1]);
        text = heapText.get();
    }
    // ASCII without NUL reads the same in every locale's encoding, and the default
    // handler's printf writes it whole.
    const ushort *__restrict chars = message.utf16();
    char *__restrict out = text;
    unsigned other = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i];
        other |= unsigned(ushort(c - 1) >= 0x7f);
        out[i] = char(c);
    }
    if (other)
        return false;
    text[size] = '\n';
    std::fwrite(text, 1, size_t(size) + 1, stderr);
    std::fflush(stderr);
    return true;
}

void LogMessageHandler::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!writeAsQtDefault(type, context, message))
        g_qtDefault.load()(type, context, message);
}
