/*
 * Asks the file manager over D-Bus to show a file, and falls back to opening the containing
 * folder. The bus helper reports failure as text rather than a flag, so the reason can go into the
 * log line if the fallback fails too.
 */
#include "platform/desktop/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace {

FileRevealer::Opener &fileRevealerOpener()
{
    static FileRevealer::Opener opener;
    return opener;
}

// The error text of the bus call; empty when the file manager accepted it.
QString fileRevealerShowItems(const QUrl &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus");
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Events are still handled during this wait, so other GUI code can run before reveal returns.
    // A timeout comes back as an error message, just like a missing service, and leads to the
    // folder fallback.
    const QDBusMessage answer = bus.call(call, QDBus::BlockWithGui, FileRevealer::CallTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        return answer.errorName();
    return QString();
}

} // namespace

bool FileRevealer::reveal(const QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    const QFileInfo info(filePath);
    const QString whyNot = fileRevealerShowItems(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (whyNot.isEmpty())
        return true;
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    const Opener &opener = fileRevealerOpener();
    if (opener ? opener(folder) : QDesktopServices::openUrl(folder))
        return true;
    qWarning().noquote() << QStringLiteral("showing %1 failed: file manager: %2; folder not opened")
                                .arg(info.absoluteFilePath(), whyNot);
    return false;
}

void FileRevealer::setOpener(Opener opener)
{
    fileRevealerOpener() = std::move(opener);
}
