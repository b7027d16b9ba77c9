/*
 * Gives widget tests a fixed look: the resources, a test font as the application's font, and the
 * program's style sheet. prepare() needs a live QApplication and must run before the font getters,
 * which read the family and font it stores. A step that fails its check ends the whole process
 * with status 1.
 */
#include "support/ui/UiTestEnvironment.h"

#include "startup/App.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QtPlugin>

#include <cstdio>
#include <cstdlib>

// The program's own image formats, as main.cpp imports them.
Q_IMPORT_PLUGIN(ApngPlugin)

static void initResources()
{
    // The macro declares an external function, so it must be used outside every namespace.
    Q_INIT_RESOURCE(nerbo_resources_ui);
}

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "widget test environment: %s\n", qPrintable(what));
    std::exit(1);
}

QString &family()
{
    static QString name;
    return name;
}

QFont &programFontStore()
{
    // Built on the first call, not during static initialization before QApplication exists.
    static QFont font;
    return font;
}

} // namespace

void UiTestEnvironment::prepare()
{
    initResources();

    const int id = QFontDatabase::addApplicationFont(QStringLiteral(NERBO_TEST_FONT));
    // Ids count up from 0 and a failed load gives -1, so this also catches a font registered
    // earlier.
    if (id != 0)
        fail(QStringLiteral("test font %1 is not application font 0 (id %2)").arg(QStringLiteral(NERBO_TEST_FONT)).arg(id));
    const QStringList families = QFontDatabase::applicationFontFamilies(0);
    if (families.isEmpty())
        fail(QStringLiteral("test font has no family"));
    family() = families.first();
    programFontStore() = App::loadFonts(QStringLiteral("EN"));
    if (programFontStore().families().isEmpty() || programFontStore().families().first() == QLatin1String("Noto Sans Javanese"))
        fail(QStringLiteral("the program's interface font did not load"));
    // Set ahead of the style sheet, so rules that name no family resolve against the test font.
    QApplication::setFont(testFont());

    QFile sheet(QStringLiteral(":/qss/Resources/qss/common.qss"));
    if (!sheet.open(QIODevice::ReadOnly))
        fail(QStringLiteral("style sheet: %1").arg(sheet.errorString()));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

QString UiTestEnvironment::fontFamily()
{
    return family();
}

QFont UiTestEnvironment::testFont()
{
    QFont font(family());
    // Pixels rather than points keep the size independent of the screen's DPI.
    font.setPixelSize(12);
    return font;
}

QFont UiTestEnvironment::programFont()
{
    // The program's families at the test font's size: a text without a size of its own takes
    // the platform's default size, which differs between desktops.
    QFont font = programFontStore();
    font.setPixelSize(testFont().pixelSize());
    return font;
}
