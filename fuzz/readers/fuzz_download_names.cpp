// Feeds arbitrary addresses to the download's file-name and redirection rules.
//
// Byte 0 is the redirection's count in a row (0 to 7). The rest is cut at line feeds into
// the address asked for, the Location a server answered with, and a text for the log form.
// A file name taken from a URL must be a plain one; a redirection followed must lead to
// http or https, never from https to http, within the limit.
//
//   fuzz_download_names -max_len=2000 corpus/ seeds/fuzz_download_names/

#include "cloud/http/HttpDownload.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void checkName(const QUrl &url)
{
    const QString name = HttpDownload::fileNameOf(url);
    if (!name.isEmpty() && !HttpDownload::isPlainFileName(name))
        std::abort();
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".."))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int count = data[0] & 7;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)).split('\n');
    const QString asked = QString::fromUtf8(parts.value(0));
    const QString location = QString::fromUtf8(parts.value(1));
    const QString text = QString::fromUtf8(parts.value(2));

    const QUrl first = QUrl::fromUserInput(asked);
    checkName(first);
    checkName(QUrl(asked));
    const bool fetched = HttpDownload::urlRefusal(first).isEmpty();
    if (fetched && first.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        && first.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        std::abort();

    const QUrl next = first.resolved(QUrl(location));
    checkName(next);
    if (HttpDownload::redirectRefusal(first, next, count).isEmpty()) {
        const QString scheme = next.scheme().toLower();
        if (count > HttpDownload::MaxRedirects || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || (first.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")))
            std::abort();
    }
    HttpDownload::displayUrl(next);
    HttpDownload::withoutQueries(text);
    HttpDownload::withoutQueries(asked + QLatin1Char(' ') + location);
    HttpDownload::isPlainFileName(text);
    return 0;
}
