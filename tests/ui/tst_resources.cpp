/*
 * Checks the resource paths and text classes used by the screens against the resources and style
 * sheet built into the test. The names come from a text list whose location is fixed at compile
 * time, and each entry becomes one data row. Further tests load a few images, polish a label to
 * see the font a class really yields, and confirm that the test font is the one in use.
 */
#include "support/ui/UiTestMain.h"

#include "support/ui/WidgetGrab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

// What the screens name of the resource tree is there.
class TestResources : public QObject
{
    Q_OBJECT

private:
    struct Use
    {
        QString name;
        QString source;
    };

    // Reads lines of the form "kind name source", split at single spaces. A line without exactly
    // three fields is skipped, so a name containing a space would drop out. A list that can't be
    // opened gives an empty result, which is why the callers fail on empty instead of passing with
    // no rows.
    static QList<Use> uses(const QString &kind)
    {
        QList<Use> result;
        QFile list(QStringLiteral(NERBO_UI_RESOURCE_LIST));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            return result;
        while (!list.atEnd()) {
            const QStringList fields = QString::fromUtf8(list.readLine()).trimmed().split(QLatin1Char(' '));
            if (fields.size() == 3 && fields.at(0) == kind)
                result.append({fields.at(1), fields.at(2)});
        }
        return result;
    }

    // Returns an empty string if the sheet can't be opened, so every class lookup then fails.
    static QString styleSheet()
    {
        QFile sheet(QStringLiteral(":/qss/Resources/qss/common.qss"));
        return sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
    }

private slots:
    void everyNamedPathExists_data()
    {
        QTest::addColumn<QString>("path");
        const QList<Use> paths = uses(QStringLiteral("path"));
        QVERIFY2(!paths.isEmpty(), "no resource path collected from app/ui");
        // The source is part of the row's label, so a failure shows where the name is used.
        for (const Use &use : paths)
            QTest::newRow(qPrintable(use.name + QLatin1Char(' ') + use.source)) << use.name;
    }

    void everyNamedPathExists()
    {
        QFETCH(QString, path);
        if (!path.contains(QLatin1Char('%'))) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            return;
        }
        // A name made with arg(): some file of its folder must fit the pattern.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = path.left(slash);
        // Only the file name may hold placeholders, since a single folder is listed.
        QVERIFY2(!folder.contains(QLatin1Char('%')), qPrintable(path));
        // For example, "ic_%1_s.png" splits into "ic_" and "_s.png". Escaped and joined they match
        // "ic_tab_s.png", but not "ic__s.png", because a placeholder must stand for at least one
        // character. Without the escaping, the dot would match any character.
        QStringList pieces = path.mid(slash + 1).split(QRegularExpression(QStringLiteral("%[0-9]+")));
        for (QString &piece : pieces)
            piece = QRegularExpression::escape(piece);
        const QRegularExpression fits(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral("[^/]+"))));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY2(std::any_of(files.cbegin(), files.cend(), [&](const QString &f) { return fits.match(f).hasMatch(); }),
                 qPrintable(path));
    }

    void imagesLoadAtTwiceTheirSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QString dir = QStringLiteral(":/img/Resources/image/");
        QTest::newRow("close icon") << dir + QStringLiteral("ic_close_dialog.png") << QSize(64, 64);
        QTest::newRow("window icon") << dir + QStringLiteral("ic_title.ico") << QSize(64, 64);
        QTest::newRow("tray icon") << dir + QStringLiteral("ic_title.png") << QSize(64, 64);
        QTest::newRow("tab icon") << dir + QStringLiteral("ic_tab_record_s.png") << QSize(128, 104);
        QTest::newRow("logo") << dir + QStringLiteral("ic_logo.png") << QSize(56, 38);
        QTest::newRow("check") << dir + QStringLiteral("ic_check.png") << QSize(32, 32);
    }

    void imagesLoadAtTwiceTheirSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // A reader is used instead of loading a QImage directly because it can say why loading
        // failed.
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
        QCOMPARE(image.size(), size);
        QVERIFY(WidgetGrab::hasContent(image));
    }

    void everyNamedTextClassIsStyled_data()
    {
        QTest::addColumn<QString>("name");
        const QList<Use> classes = uses(QStringLiteral("class"));
        QVERIFY2(!classes.isEmpty(), "no text class collected from app/ui");
        for (const Use &use : classes)
            QTest::newRow(qPrintable(use.name + QLatin1Char(' ') + use.source)) << use.name;
    }

    void everyNamedTextClassIsStyled()
    {
        QFETCH(QString, name);
        // A plain text search: the sheet must write the selector exactly so, with double quotes
        // and no inner spaces.
        QVERIFY(styleSheet().contains(QStringLiteral("[class=\"%1\"]").arg(name)));
    }

    void textClassesSetSizeAndWeight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("medium");
        QTest::newRow("t_14") << QStringLiteral("t_14") << 14 << false;
        QTest::newRow("t_16_m") << QStringLiteral("t_16_m") << 16 << true;
        QTest::newRow("t_9") << QStringLiteral("t_9") << 9 << false;
    }

    void textClassesSetSizeAndWeight()
    {
        QFETCH(QString, name);
        QFETCH(int, pixelSize);
        QFETCH(bool, medium);
        QLabel label;
        // The property has to be set before polishing, since property selectors are evaluated then
        // and a later change isn't picked up by itself. ensurePolished() applies the style without
        // showing the label.
        label.setProperty("class", name);
        label.ensurePolished();
        QCOMPARE(label.font().pixelSize(), pixelSize);
        // Any weight above Normal counts as medium, so a bold font would pass too.
        QCOMPARE(label.font().weight() > QFont::Normal, medium);
    }

    void testFontIsApplicationFontZero()
    {
        // Id 0 is the first font registered with the application. value(0) gives an empty string
        // rather than failing when there is none.
        QCOMPARE(QFontDatabase::applicationFontFamilies(0).value(0), UiTestEnvironment::fontFamily());
        QCOMPARE(QApplication::font().family(), UiTestEnvironment::fontFamily());
    }
};

NERBO_UI_TEST_MAIN(TestResources)
#include "tst_resources.moc"
