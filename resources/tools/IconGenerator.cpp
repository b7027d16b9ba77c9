// Draws the program's images and writes them, with the resource file that lists them.
//   nerbo_icongen <output folder> <qrc file>
// Every table in icons/ registers its assets; a file named twice stops the run. Text in a
// glyph needs fonts, so the generator runs as a GUI application (offscreen by default).

#include "IconKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

namespace {

bool writeAsset(const QDir &folder, const iconkit::Asset &asset)
{
    const QString path = folder.filePath(asset.file);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        std::fprintf(stderr, "creating the folder of %s failed\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = asset.bytes();
    QSaveFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "writing %s failed\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: nerbo_icongen <output folder> <qrc file>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "creating %s failed\n", argv[1]);
        return 1;
    }
    QSet<QString> seen;
    QByteArray qrc = "<RCC>\n  <qresource prefix=\"/img\">\n";
    for (const iconkit::Asset &asset : iconkit::registry()) {
        if (seen.contains(asset.file)) {
            std::fprintf(stderr, "%s is in two tables\n", qPrintable(asset.file));
            return 1;
        }
        seen.insert(asset.file);
        if (!writeAsset(folder, asset))
            return 1;
        qrc += "    <file alias=\"Resources/image/" + asset.file.toUtf8() + "\">"
               + folder.absoluteFilePath(asset.file).toUtf8() + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    QSaveFile list(QString::fromLocal8Bit(argv[2]));
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc) != qrc.size() || !list.commit()) {
        std::fprintf(stderr, "writing %s failed\n", argv[2]);
        return 1;
    }
    return 0;
}
