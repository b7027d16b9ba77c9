/*
 * Checks start-up decisions, font choices and answers about the machine against literal
 * expectations. QtTest calls each slot once per row of the slot with the same name plus "_data",
 * so the column names and types there must match the QFETCH lines, and the values of a row must
 * follow the order of the addColumn calls. The first slots compare return values only, while later
 * ones register fonts, run commands and probe files. Those that write files ask for a fresh folder
 * first, so no row sees what an earlier row left behind.
 */
#include "core/system/SystemInfo.h"
#include "startup/App.h"
#include "startup/Startup.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFontDatabase>

// The decisions of start-up and the application object as tables, and the machine answers.
class StartupStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void scaleTextIsTheNumberInShortestForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default") << QStringLiteral("1.0") << QByteArray("1");
        QTest::newRow("one and a quarter") << QStringLiteral("1.25") << QByteArray("1.25");
        QTest::newRow("one and a half") << QStringLiteral("1.5") << QByteArray("1.5");
        QTest::newRow("two") << QStringLiteral("2.0") << QByteArray("2");
        // At most six significant digits survive, so 1.123456789 is rounded to 1.12346, while
        // "1.0" and "2.0" above lose their zero fraction.
        QTest::newRow("many digits") << QStringLiteral("1.123456789") << QByteArray("1.12346");
        // Text that is no number gives "0", as the empty text below does; the function does not
        // fall back to a factor of 1.
        QTest::newRow("not a number") << QStringLiteral("big") << QByteArray("0");
        QTest::newRow("empty") << QString() << QByteArray("0");
    }

    void scaleTextIsTheNumberInShortestForm()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, expected);
        QCOMPARE(Startup::scaleFactorText(stored), expected);
    }

    void interfaceLanguageComesFromTheStoredKeyElseTheLocale_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("expected");
        QTest::newRow("China") << QString() << int(QLocale::China) << QStringLiteral("CN");
        QTest::newRow("Japan") << QString() << int(QLocale::Japan) << QStringLiteral("JA");
        QTest::newRow("Germany") << QString() << int(QLocale::Germany) << QStringLiteral("EN");
        // Taiwan has its own QLocale country value and takes the same EN default as Germany.
        QTest::newRow("Taiwan is not China") << QString() << int(QLocale::Taiwan) << QStringLiteral("EN");
        QTest::newRow("stored EN wins over Japan") << QStringLiteral("EN") << int(QLocale::Japan) << QStringLiteral("EN");
        // A stored key is returned unchanged even when it is none of the three keys the country
        // rows yield.
        QTest::newRow("stored CN_CANTONESE kept") << QStringLiteral("CN_CANTONESE") << int(QLocale::UnitedStates)
                                                 << QStringLiteral("CN_CANTONESE");
    }

    void interfaceLanguageComesFromTheStoredKeyElseTheLocale()
    {
        QFETCH(QString, stored);
        QFETCH(int, country);
        QFETCH(QString, expected);
        QCOMPARE(Startup::interfaceLanguageKey(stored, QLocale::Country(country)), expected);
    }

    void firstRunTypeIsStoredOnlyWhenEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first start as administrator") << QString() << true << QStringLiteral("1");
        QTest::newRow("first start as user") << QString() << false << QStringLiteral("0");
        // An empty result means that nothing is to be stored, so the type recorded at the first
        // start survives a later change of rights.
        QTest::newRow("elevated first run, now user") << QStringLiteral("1") << false << QString();
        QTest::newRow("user first run, now administrator") << QStringLiteral("0") << true << QString();
    }

    void firstRunTypeIsStoredOnlyWhenEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(bool, administrator);
        QFETCH(QString, expected);
        QCOMPARE(Startup::firstRunTypeToStore(stored, administrator), expected);
    }

    void elevationGatePassesWithRightsOrAWritablePlace_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("dataRoot");
        QTest::addColumn<bool>("passes");
        // Each passing row sets exactly one condition, so dropping any of the three from the gate
        // makes one row fail.
        QTest::newRow("administrator") << true << false << false << true;
        QTest::newRow("writable marker") << false << true << false << true;
        QTest::newRow("writable data root") << false << false << true << true;
        QTest::newRow("nothing writable") << false << false << false << false;
    }

    void elevationGatePassesWithRightsOrAWritablePlace()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, marker);
        QFETCH(bool, dataRoot);
        QFETCH(bool, passes);
        QCOMPARE(Startup::passesElevationGate(administrator, marker, dataRoot), passes);
    }

    void interfaceFontFollowsTheLanguageCaseSensitively_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("font");
        const QString en = QStringLiteral("://font/Resources/font/en.ttf");
        const QString cn = QStringLiteral("://font/Resources/font/OPPO Sans/OPPOSans-R.ttf");
        const QString ja = QStringLiteral("://font/Resources/font/ja.ttf");
        QTest::newRow("empty") << QString() << en;
        QTest::newRow("EN") << QStringLiteral("EN") << en;
        QTest::newRow("CN") << QStringLiteral("CN") << cn;
        QTest::newRow("JA") << QStringLiteral("JA") << ja;
        // The whole key is compared, not its beginning: this key takes the ja font although it
        // starts with CN. The lower-case row below lands there too.
        QTest::newRow("CN_CANTONESE") << QStringLiteral("CN_CANTONESE") << ja;
        QTest::newRow("lower-case cn") << QStringLiteral("cn") << ja;
    }

    void interfaceFontFollowsTheLanguageCaseSensitively()
    {
        QFETCH(QString, language);
        QFETCH(QString, font);
        QCOMPARE(App::interfaceFontPath(language), font);
    }

    void everyResourceFontRegistersAndTheFamiliesFallBack()
    {
        // Registers the compiled-in resource explicitly. When it sits in a static library, the
        // linker can leave out its otherwise unreferenced initialiser, and every path below would
        // then be missing.
        Q_INIT_RESOURCE(fonts);
        QStringList paths = App::resourceFontPaths();
        // Appended last on purpose: paths.last() further down relies on it being the EN font.
        paths << App::interfaceFontPath(QStringLiteral("EN"));
        for (const QString &path : paths) {
            const int id = QFontDatabase::addApplicationFont(path);
            // A file that cannot be loaded yields -1. The family list is checked as well, because
            // the families are what a font is later selected by.
            QVERIFY2(id >= 0, qPrintable(path));
            QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
        }
        // The index ties this test to the order of resourceFontPaths(): the sixth entry has to be
        // the Javanese font.
        const int javanese = QFontDatabase::addApplicationFont(paths.at(5));
        QCOMPARE(QFontDatabase::applicationFontFamilies(javanese).first(), QStringLiteral("Noto Sans Javanese"));
        const QStringList en = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(paths.last()));
        // The first loaded family leads, followed by the two fixed fallbacks; with no loaded
        // family, only the fallbacks remain, as the last check shows.
        QCOMPARE(App::fontFamilies(en),
                 (QStringList{en.first(), QStringLiteral("Noto Sans Javanese"), QStringLiteral("Arial")}));
        // Shows that the id check in the loop can fail: an unknown resource path gives -1.
        QCOMPARE(QFontDatabase::addApplicationFont(QStringLiteral("://font/Resources/font/missing.ttf")), -1);
        QCOMPARE(App::fontFamilies({}), (QStringList{QStringLiteral("Noto Sans Javanese"), QStringLiteral("Arial")}));
    }

    void commandOutputDropsTheHeaderAndTheLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QString>("expected");
        // wmic ends its lines with CR CR LF when its output is redirected, so the stray CR, the
        // padding and the blank lines all have to go.
        QTest::newRow("header, blanks, CR/LF, value")
            << QByteArray("Name  \r\r\nIntel(R) Core(TM) i7-8550U CPU @ 1.80GHz  \r\r\n\r\r\n")
            << QStringLiteral("Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz");
        QTest::newRow("header in other case, inner runs of blanks")
            << QByteArray("NAME\nThinkPad   X1\tCarbon\n") << QStringLiteral("ThinkPad X1 Carbon");
        // The word is removed inside other words too and in either case: "nameless Name box"
        // leaves "less", a gap and "box", and the gap shrinks to one blank.
        QTest::newRow("every occurrence of the word goes")
            << QByteArray("Name\nnameless Name box\n") << QStringLiteral("less box");
        // The cut to 50 comes after the cleaning. Cutting the 66 raw bytes first would leave only
        // 44 x once the six bytes of header and line break were gone.
        QTest::newRow("over 50 characters")
            << QByteArray("Name\r\n") + QByteArray(60, 'x') << QString(50, QLatin1Char('x'));
        QTest::newRow("nothing printed") << QByteArray() << QString();
    }

    void commandOutputDropsTheHeaderAndTheLineBreaks()
    {
        QFETCH(QByteArray, printed);
        QFETCH(QString, expected);
        // The bytes go into a file of their own which the script prints with cat, so no shell
        // quoting can alter the CR, LF and tab characters under test.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("command"));
        QFile output(folder + QStringLiteral("/output"));
        QVERIFY(output.open(QIODevice::WriteOnly));
        output.write(printed);
        output.close();
        QFile script(folder + QStringLiteral("/print.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncat \"$(dirname \"$0\")/output\"\n");
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The added words imitate a real query; the script ignores its arguments.
        QCOMPARE(SystemInfo::commandOutput(script.fileName() + QStringLiteral(" get Name")), expected);
    }

    void commandOutputOfAMissingProgramIsEmpty()
    {
        // A program that cannot be started gives the same empty text as one that prints nothing.
        QCOMPARE(SystemInfo::commandOutput(QStringLiteral("/nonexistent/wmic cpu get Name")), QString());
    }

    void machineAnswersAreCleanedAndKept()
    {
        const QString cpu = SystemInfo::cpuName();
        // Only the upper limit is checked, so a machine that reports no processor name passes too.
        QVERIFY(cpu.size() <= SystemInfo::MaxTextLength);
        QVERIFY(!cpu.contains(QLatin1Char('\n')));
        QCOMPARE(SystemInfo::cpuName(), cpu);
        QVERIFY(SystemInfo::machineModel().size() <= SystemInfo::MaxTextLength);
        QVERIFY(SystemInfo::osVersionText().startsWith(QLatin1String("productver=")));
        // These two expectations are those of a non-Windows system: the Windows version check is
        // false, and starting a program reports success as a non-zero value.
        QVERIFY(!SystemInfo::isWindows8OrGreater());
        QVERIFY(SystemInfo::runAsAdmin(QStringLiteral("/bin/true"), false) != 0);
    }

    void fileWritableAppendsOneByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("writable");
        // The number of bytes the probe leaves in the file: a successful probe is not free of
        // traces.
        QTest::addColumn<int>("grows");
        QTest::newRow("missing") << QStringLiteral("missing") << false << 0;
        QTest::newRow("read-only") << QStringLiteral("read-only") << false << 0;
        QTest::newRow("writable") << QStringLiteral("writable") << true << 1;
        QTest::newRow("a folder") << QStringLiteral("folder") << false << 0;
    }

    void fileWritableAppendsOneByte()
    {
        QFETCH(QString, kind);
        QFETCH(bool, writable);
        QFETCH(int, grows);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("writable"));
        QString path = folder + QStringLiteral("/marker");
        if (kind == QLatin1String("read-only") && SystemInfo::isAdministrator()) {
            // The administrator writes any read-only file of ours: take one no one can append to.
            QFile system(QStringLiteral("/proc/version"));
            QVERIFY(system.open(QIODevice::ReadOnly));
            // The text is read before and after the probe to show that a refused probe changes
            // nothing.
            const QByteArray text = system.readAll();
            system.close();
            QVERIFY(!SystemInfo::isFileWritable(system.fileName()));
            QVERIFY(system.open(QIODevice::ReadOnly));
            QCOMPARE(system.readAll(), text);
            return;
        }
        if (kind == QLatin1String("folder")) {
            // The folder takes the very path that is probed, so the path exists but cannot be
            // opened as a file.
            QVERIFY(QDir().mkpath(path));
        } else if (kind != QLatin1String("missing")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("xyz");
            file.close();
            if (kind == QLatin1String("read-only"))
                QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
        }
        // The -1 of the missing and folder rows is never used, because both return before the size
        // comparison.
        const qint64 before = QFileInfo(path).isFile() ? QFileInfo(path).size() : -1;
        QCOMPARE(SystemInfo::isFileWritable(path), writable);
        if (kind == QLatin1String("missing")) {
            // Opening for append normally creates the file, so this makes sure that a probe of a
            // missing path leaves nothing behind.
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        if (kind == QLatin1String("folder"))
            return;
        // With "xyz" inside, the read-only row stays at 3 bytes and the writable row reaches 4.
        QCOMPARE(QFileInfo(path).size(), before + grows);
        if (writable) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The extra byte is an "a" at the end; the earlier content stays in place.
            QCOMPARE(file.readAll(), QByteArray("xyza"));
        }
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file.
NERBO_TEST_MAIN(StartupStepsTest)
#include "tst_startupsteps.moc"
