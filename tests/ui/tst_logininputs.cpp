/*
 * Drives the sign-in widgets with simulated keys, clicks and events, and checks the country data
 * and text helpers behind them. A new host window is shown before a test function or data row runs
 * and destroyed after it, so widgets parented to it carry no state over. The country tests take
 * one JSON resource and follow it from its raw fields, through the flag pictures named after its
 * entries, to the menu rows built from its two arrays. The array sizes 8 and 189 return as 197
 * flags and 199 menu rows, so these numbers must change together.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "core/paths/SystemConfig.h"
#include "ui/LoginAccountText.h"
#include "ui/LoginCountryComboxListMenu.h"
#include "ui/WebPageUrl.h"
#include "ui/loginBaseFocusQLineEdit.h"

#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QSet>

namespace {

// Reads the resource anew on each call. When it can't be opened the result is an empty object,
// whose missing keys turn into empty arrays, so the size and count checks fail instead of the test
// crashing.
QJsonObject countryLists()
{
    QFile file(QStringLiteral(":/json/Resources/json/CountryCode.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds the text a country row must have, spaces included: "US" and 1 give three blanks, "US",
// three blanks and "+1".
QString rowText(const QString &ab, int code)
{
    return QStringLiteral("   %1   +%2").arg(ab).arg(code);
}

// The two-letter codes and calling codes of the full list, in the order the list keeps them.
const char kLoginInputsAllCodes[] =
        "AO 244, AF 93, AL 355, DZ 213, AD 376, AI 1264, AG 1268, AR 54, AM 374, SH 247, AU 61, AT 43, AZ 994, "
        "BS 1242, BH 973, BD 880, BB 1246, BY 375, BE 32, BZ 501, BJ 229, BM 1441, BO 591, BW 267, BR 55, BN 673, "
        "BG 359, BF 226, MM 95, BI 257, CM 237, CA 1, KY 1345, CF 236, TD 235, CL 56, CN 86, CO 57, CG 242, CK 682, "
        "CR 506, CU 53, CY 357, CZ 420, DK 45, DJ 253, DO 1890, EC 593, EG 20, SV 503, EE 372, ET 251, FJ 679, "
        "FI 358, FR 33, GF 594, GA 241, GM 220, GE 995, DE 49, GH 233, GI 350, GR 30, GD 1809, GU 1671, GT 502, "
        "GN 224, GY 592, HT 509, HN 504, HK 852, HU 36, IS 354, IN 91, ID 62, IR 98, IQ 964, IE 353, IL 972, IT 39, "
        "CI 225, JM 1876, JP 81, JO 962, KH 855, KZ 327, KE 254, KR 82, KW 965, KG 331, LA 856, LV 371, LB 961, "
        "LS 266, LR 231, LY 218, LI 423, LT 370, LU 352, MO 853, MG 261, MW 265, MY 60, MV 960, ML 223, MT 356, "
        "MP 1670, MQ 596, MU 230, MX 52, MD 373, MC 377, MN 976, MS 1664, MA 212, MZ 258, NA 264, NR 674, NP 977, "
        "NL 31, NZ 64, NI 505, NE 227, NG 234, KP 850, NO 47, OM 968, PK 92, PA 507, PG 675, PY 595, PE 51, PH 63, "
        "PL 48, PF 689, PT 351, PR 1787, QA 974, RE 262, RO 40, RU 7, AS 684, WS 685, SM 378, ST 239, SA 966, "
        "SN 221, SC 248, SL 232, SG 65, SK 421, SI 386, SB 677, SO 252, ZA 27, ES 34, LK 94, LC 1758, VC 1784, "
        "SD 249, SR 597, SZ 268, SE 46, CH 41, SY 963, TW 886, TJ 992, TZ 255, TH 66, TG 228, TO 676, TT 1809, "
        "TN 216, TR 90, TM 993, UG 256, UA 380, AE 971, GB 44, US 1, UY 598, UZ 233, VE 58, VN 84, YE 967, YU 381, "
        "ZW 263, ZR 243, ZM 260";

// A white top-level window the widgets live in.
class LoginInputsHost : public QWidget
{
public:
    LoginInputsHost()
    {
        // The name ties the style sheet below to this window alone. A plain QWidget selector would
        // also match the widgets under test and change their look.
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // Has Qt paint the style sheet's background for this widget, which has no paint code of
        // its own.
        setAttribute(Qt::WA_StyledBackground);
        setGeometry(120, 90, 640, 480);
    }
};

} // namespace

// The one-digit box, the country menu and its resource, the account and link texts.
class TestLoginInputs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, and doesn't run the
    // test when a check in here fails.
    void init()
    {
        m_host.reset(new LoginInputsHost);
        m_host->show();
        // Grabs and mouse clicks need a window that is really on the screen, and show() alone does
        // not wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Runs after the test's locals are gone. Widgets made with new and parented to the host are
    // deleted here.
    void cleanup() { m_host.reset(); }

    // Pairs the keys typed with the text that must remain. A refused key leaves the earlier text
    // as it was: "4x" keeps "4", and "12" keeps "1" rather than being replaced by "2".
    void digitBoxTakesOneDigit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("a digit") << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("a letter is refused") << QStringLiteral("a") << QString();
        QTest::newRow("a second digit is refused") << QStringLiteral("12") << QStringLiteral("1");
        QTest::newRow("a blank is refused") << QStringLiteral(" ") << QString();
        QTest::newRow("a letter after a digit") << QStringLiteral("4x") << QStringLiteral("4");
    }

    void digitBoxTakesOneDigit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        // The box is a local with the host as parent. It is destroyed first and takes itself off
        // the host's child list, so the host doesn't delete it again.
        loginBaseFocusQLineEdit box(m_host.get());
        QCOMPARE(box.size(), QSize(48, 48));
        // Sends the characters as separate key presses, so acceptance is decided one character at
        // a time.
        QTest::keyClicks(&box, typed);
        QCOMPARE(box.text(), text);
    }

    // A paste reaches the box as one string instead of single keys, so it needs its own check: six
    // digits must be cut down to the first, not refused as a whole.
    void digitBoxKeepsTheFirstDigitOfAPaste()
    {
        loginBaseFocusQLineEdit box(m_host.get());
        QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("1"));
    }

    // The order matters to whoever listens to the signal: the text at that moment tells a
    // Backspace in an empty box from one that is about to delete a digit.
    void backspaceIsReportedBeforeTheKeyIsHandled()
    {
        loginBaseFocusQLineEdit box(m_host.get());
        QStringList seen;
        // Records the box's text at the moment of the signal, so the list shows both how often it
        // was sent and what the box held then.
        connect(&box, &loginBaseFocusQLineEdit::sg_Backspace, this, [&] { seen << box.text(); });
        QTest::keyClick(&box, Qt::Key_Backspace);
        // An empty box reports the key too, although there is nothing to delete. The one entry is
        // an empty text.
        QCOMPARE(seen, QStringList{QString()});
        QTest::keyClicks(&box, QStringLiteral("5"));
        QTest::keyClick(&box, Qt::Key_Backspace);
        // The box still held its digit when it reported the key, and lost it afterwards.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("5")}));
        QCOMPARE(box.text(), QString());
        // Delete must not be reported as Backspace, so the list keeps its two entries.
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(seen.size(), 2);
    }

    void digitBoxShowsItsFocus()
    {
        // Both entries belong to the host, which deletes them in cleanup.
        auto *box = new loginBaseFocusQLineEdit(m_host.get());
        auto *other = new QLineEdit(m_host.get());
        box->move(20, 20);
        other->move(20, 100);
        // The host is already visible, and children added to a visible parent stay hidden until
        // they are shown themselves.
        box->show();
        other->show();
        m_host->activateWindow();
        // A widget has the keyboard focus only while its window is the active one, so the checks
        // below have to wait for the activation.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(box->styleSheet().contains(QStringLiteral("2px solid #BBBBBB")));
        QImage image = WidgetGrab::grab(box, QStringLiteral("focused"));
        // The point lies on the left edge, halfway down the 48-pixel box, so it hits the border
        // and stays away from the corners.
        QVERIFY(WidgetGrab::near(image, QPoint(0, 24), QColor(0xBB, 0xBB, 0xBB), 40));
        // A second entry is there to take the focus, which makes the box go back to its thin
        // border.
        other->setFocus();
        QTRY_VERIFY(!box->hasFocus());
        QVERIFY(box->styleSheet().contains(QStringLiteral("0.5px solid rgba(0, 0, 0, 0.12)")));
    }

    // Checks the data itself, without a widget. The two lists store country_id differently, as a
    // number in the full list and as a string in the short one, and both forms are pinned here.
    void countryResourceHoldsBothListsAsTheSignInUsesThem()
    {
        const QJsonObject lists = countryLists();
        const QJsonArray commonly = lists.value(QLatin1String("commonlyArray")).toArray();
        const QJsonArray all = lists.value(QLatin1String("allArray")).toArray();
        QCOMPARE(commonly.size(), 8);
        QCOMPARE(all.size(), 189);

        // These collect what was seen so far: codes keeps the order, the sets find duplicates, and
        // byAb lets the short list be compared with the full one.
        QStringList codes;
        QSet<QString> english;
        QSet<QString> chinese;
        QSet<int> ids;
        QHash<QString, QJsonObject> byAb;
        for (const QJsonValue &value : all) {
            const QJsonObject country = value.toObject();
            codes << QStringLiteral("%1 %2")
                             .arg(country.value(QLatin1String("ab")).toString())
                             .arg(country.value(QLatin1String("country_code")).toInt());
            const QString en = country.value(QLatin1String("country_name_en")).toString();
            // The English name becomes the file name of the flag, so a slash in it would point to
            // another resource folder.
            QVERIFY2(!en.isEmpty() && !en.contains(QLatin1Char('/')), qPrintable(en));
            // Two countries with the same English name would also share one flag picture.
            QVERIFY2(!english.contains(en), qPrintable(en));
            english.insert(en);
            const QString cn = country.value(QLatin1String("country_name_cn")).toString();
            QVERIFY2(!cn.isEmpty() && !chinese.contains(cn), qPrintable(cn));
            chinese.insert(cn);
            // Checked before the conversion, because toInt() gives 0 for a string instead of
            // converting it.
            QVERIFY(country.value(QLatin1String("country_id")).isDouble());
            const int id = country.value(QLatin1String("country_id")).toInt();
            // The range holds 192 values for 189 countries, so gaps are allowed while repeats are
            // not.
            QVERIFY2(id >= 100006 && id <= 100197 && !ids.contains(id), qPrintable(QString::number(id)));
            ids.insert(id);
            byAb.insert(country.value(QLatin1String("ab")).toString(), country);
        }
        // Comparing one joined string checks codes, calling codes and order together. An entry
        // that is moved, added or dropped makes it fail.
        QCOMPARE(codes.join(QStringLiteral(", ")), QString::fromLatin1(kLoginInputsAllCodes));

        // The order counts here as well, since the menu test expects US in row 1 and HK in row 8.
        const QStringList commonlyAbs{QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("FR"),
                                      QStringLiteral("DE"), QStringLiteral("SG"), QStringLiteral("JP"),
                                      QStringLiteral("CN"), QStringLiteral("HK")};
        // Runs parallel to the codes above: the id at position i belongs to the country at
        // position i.
        const QStringList commonlyIds{QStringLiteral("100188"), QStringLiteral("100037"), QStringLiteral("100060"),
                                      QStringLiteral("100065"), QStringLiteral("100158"), QStringLiteral("100088"),
                                      QStringLiteral("100042"), QStringLiteral("100076")};
        for (int i = 0; i < commonly.size(); ++i) {
            const QJsonObject country = commonly.at(i).toObject();
            QCOMPARE(country.value(QLatin1String("ab")).toString(), commonlyAbs.at(i));
            QVERIFY(country.value(QLatin1String("country_id")).isString());
            QCOMPARE(country.value(QLatin1String("country_id")).toString(), commonlyIds.at(i));
            // The same country in the full list: same code, names and id.
            const QJsonObject twin = byAb.value(commonlyAbs.at(i));
            // Compares the JSON values themselves, so the type has to agree too: a calling code of
            // 1 does not equal the string "1".
            for (const char *key : {"country_code", "country_name_en", "country_name_cn"})
                QCOMPARE(country.value(QLatin1String(key)), twin.value(QLatin1String(key)));
            // The ids differ in type between the lists, so both are turned into numbers before
            // they are compared.
            QCOMPARE(twin.value(QLatin1String("country_id")).toInt(), commonlyIds.at(i).toInt());
        }
        // The names the other pages rely on.
        for (const char *name : {"United States of America", "HongKong", "Singapore", "Yugoslavia", "Democratic Congo"})
            QVERIFY2(english.contains(QLatin1String(name)), name);
        QCOMPARE(byAb.value(QStringLiteral("YU")).value(QLatin1String("country_name_en")).toString(),
                 QStringLiteral("Yugoslavia"));
        QCOMPARE(byAb.value(QStringLiteral("ZR")).value(QLatin1String("country_name_en")).toString(),
                 QStringLiteral("Democratic Congo"));
    }

    // Builds the flag path from the English name, so "Singapore" needs flagIcon/Singapore.png.
    // Renaming a country in the resource therefore means renaming its picture.
    void everyCountryHasItsFlag()
    {
        const QJsonObject lists = countryLists();
        // Counts the flags looked at. With empty lists the loops would run through without a
        // check, and the final count catches that.
        int checked = 0;
        for (const char *key : {"commonlyArray", "allArray"}) {
            for (const QJsonValue &value : lists.value(QLatin1String(key)).toArray()) {
                const QString path = QStringLiteral(":/img/Resources/image/flagIcon/%1.png")
                                             .arg(value.toObject().value(QLatin1String("country_name_en")).toString());
                const QImage flag(path);
                QVERIFY2(!flag.isNull(), qPrintable(path));
                QCOMPARE(flag.size(), QSize(48, 48));
                ++checked;
            }
        }
        // 8 plus 189. The countries of the short list are counted twice because they stand in both
        // lists.
        QCOMPARE(checked, 197);
        // This picture belongs to no country and must merely load; its size is not compared.
        QVERIFY(!QImage(QStringLiteral(":/img/Resources/image/flagIcon/empty.png")).isNull());
    }

    // Row numbers follow from the layout: header 0, the eight common countries in 1 to 8, header
    // 9, then 189 countries in 10 to 198, which makes 199 rows.
    void countryMenuListsBothSectionsWithHeaders()
    {
        const QJsonObject lists = countryLists();
        LoginCountryComboxListMenu menu;
        menu.initWidget(lists.value(QLatin1String("commonlyArray")).toArray(),
                        lists.value(QLatin1String("allArray")).toArray());
        QListWidget *list = menu.listWidget();
        QCOMPARE(list->count(), 199);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Commonly used"));
        // Headers have no icon, which is how the count further down tells them from countries.
        QVERIFY(list->item(0)->icon().isNull());
        QCOMPARE(list->item(1)->text(), rowText(QStringLiteral("US"), 1));
        QCOMPARE(list->item(8)->text(), rowText(QStringLiteral("HK"), 852));
        QCOMPARE(list->item(9)->text(), QStringLiteral("All"));
        QVERIFY(list->item(9)->icon().isNull());
        QCOMPARE(list->item(10)->text(), rowText(QStringLiteral("AO"), 244));
        QCOMPARE(list->item(198)->text(), rowText(QStringLiteral("ZM"), 260));
        int countries = 0;
        for (int row = 0; row < list->count(); ++row) {
            // Adds one for a row with an icon. 199 rows less the two headers leave 197, so a
            // country whose flag did not load would lower the sum.
            countries += list->item(row)->icon().isNull() ? 0 : 1;
            QCOMPARE(list->item(row)->sizeHint().height(), 40);
        }
        QCOMPARE(countries, 197);
    }

    // Clicks a header and then a country in an open menu. The first must change nothing; the
    // second must send the signal once and close the menu.
    void countryMenuReportsACountryAndIgnoresHeaders()
    {
        const QJsonObject lists = countryLists();
        LoginCountryComboxListMenu menu(m_host.get());
        // Has to match the name in the style sheet selector, spelling included, or the background
        // checked below would not apply.
        menu.setObjectName(QStringLiteral("shwo_CountryMenu"));
        menu.setStyleSheet(
                QStringLiteral("QMenu#shwo_CountryMenu{background: #eeeeee;border: 0.5px solid #EBEBEB;border-radius: 8px;}"));
        menu.setFixedHeight(332);
        menu.initWidget(lists.value(QLatin1String("commonlyArray")).toArray(),
                        lists.value(QLatin1String("allArray")).toArray());
        menu.setFixedWidth(259);
        // The menu is a window of its own, so its position is given in screen coordinates and not
        // in those of the host.
        menu.move(m_host->mapToGlobal(QPoint(40, 40)));
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage image = WidgetGrab::grab(&menu, QStringLiteral("open"));
        QVERIFY(WidgetGrab::hasContent(image));
        // Horizontally the middle of the 259-pixel width, and one pixel above the last of the 332
        // rows of pixels, so it shows the menu's own background.
        QVERIFY(WidgetGrab::near(image, QPoint(129, 330), QColor(0xEE, 0xEE, 0xEE)));

        QSignalSpy selected(&menu, &LoginCountryComboxListMenu::normalComboxListItemSelected);
        QListWidget *list = menu.listWidget();
        // Item rectangles are in the coordinates of the list's viewport, which is also the widget
        // that receives the mouse events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(selected.size(), 0);
        QVERIFY(menu.isVisible());

        // Row 5 is the fifth common country, SG, after US, CA, FR and DE. At 40 pixels a row it
        // lies near the 200-pixel mark, in view without scrolling.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
        QCOMPARE(selected.size(), 1);
        // The signal carries the icon first and the row's text second.
        QCOMPARE(selected.at(0).at(1).toString(), rowText(QStringLiteral("SG"), 65));
        QVERIFY(!selected.at(0).at(0).value<QIcon>().isNull());
        QVERIFY(!menu.isVisible());
    }

    // Uses an invented country for which no flag exists. Its row keeps its text but gets no icon,
    // and choosing it must then have no more effect than choosing a header.
    void countryRowWithoutFlagActsAsHeader()
    {
        QJsonObject unknown;
        unknown.insert(QStringLiteral("ab"), QStringLiteral("XX"));
        unknown.insert(QStringLiteral("country_code"), 999);
        unknown.insert(QStringLiteral("country_name_en"), QStringLiteral("Nowhere"));
        LoginCountryComboxListMenu menu(m_host.get());
        menu.initWidget(QJsonArray{unknown}, QJsonArray{});
        QListWidget *list = menu.listWidget();
        // Two headers and the one country: the second header is there even when its list is empty.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), rowText(QStringLiteral("XX"), 999));
        QVERIFY(list->item(1)->icon().isNull());
        menu.show();
        QSignalSpy selected(&menu, &LoginCountryComboxListMenu::normalComboxListItemSelected);
        // Calls the handler directly with the item, so the test doesn't depend on where the row
        // lies on the screen.
        menu.onItemClick(list->item(1));
        QCOMPARE(selected.size(), 0);
        QVERIFY(menu.isVisible());
    }

    void countryMenuHidesWhenItLosesTheActivation()
    {
        LoginCountryComboxListMenu menu(m_host.get());
        menu.initWidget(countryLists().value(QLatin1String("commonlyArray")).toArray(), QJsonArray{});
        menu.show();
        QVERIFY(menu.isVisible());
        QEvent change(QEvent::ActivationChange);
        // sendEvent runs the menu's event handling before it returns, so the result can be checked
        // at once and no other window has to be activated.
        QApplication::sendEvent(&menu, &change);
        QVERIFY(!menu.isVisible());
    }

    // An account is a plus sign, the calling code filled up with zeros to four digits, and the
    // number. "+0380501234567" splits into 0380 and 501234567, shown as "+380 501234567".
    void phoneAccountsShowWithoutTheirFillZeros_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("shown");
        QTest::newRow("China") << QStringLiteral("+008613800138000") << QStringLiteral("+86 13800138000");
        QTest::newRow("Ukraine") << QStringLiteral("+0380501234567") << QStringLiteral("+380 501234567");
        QTest::newRow("one-digit code") << QStringLiteral("+00015551234") << QStringLiteral("+1 5551234");
        QTest::newRow("four-digit code") << QStringLiteral("+18095550100") << QStringLiteral("+1809 5550100");
        // Zeros are dropped from the code's four digits alone: 0065 becomes 65, while the number
        // 0012 keeps its zeros.
        QTest::newRow("zero inside the number") << QStringLiteral("+00650012") << QStringLiteral("+65 0012");
    }

    void phoneAccountsShowWithoutTheirFillZeros()
    {
        QFETCH(QString, account);
        QFETCH(QString, shown);
        QCOMPARE(LoginAccountText::shownPhone(account), shown);
    }

    // The four ways a slash can be present or absent at the joint. All must lead to the same
    // address.
    void webPagesJoinWithOneSlash_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::newRow("both bring one") << QStringLiteral("https://web.test/") << QStringLiteral("/h5/privacy/#/desktopservice");
        QTest::newRow("base brings one") << QStringLiteral("https://web.test/") << QStringLiteral("h5/privacy/#/desktopservice");
        QTest::newRow("path brings one") << QStringLiteral("https://web.test") << QStringLiteral("/h5/privacy/#/desktopservice");
        QTest::newRow("neither") << QStringLiteral("https://web.test") << QStringLiteral("h5/privacy/#/desktopservice");
    }

    void webPagesJoinWithOneSlash()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        // The built-in addresses are shared by the whole program, so the test keeps a copy and
        // changes one field of another.
        const SystemConfig::BuiltInUrls saved = SystemConfig::builtInUrls();
        SystemConfig::BuiltInUrls urls = saved;
        urls.web = base;
        SystemConfig::setBuiltInUrlsForTests(urls);
        const QUrl url = webPageUrl(path);
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests would run with the test address.
        SystemConfig::setBuiltInUrlsForTests(saved);
        QCOMPARE(url.toString(), QStringLiteral("https://web.test/h5/privacy/#/desktopservice"));
        // The # has to stay a separator. Escaped as part of the path, it would leave the fragment
        // empty.
        QCOMPARE(url.fragment(), QStringLiteral("/desktopservice"));
    }

private:
    // Owns the window between init and cleanup and is null outside of them.
    std::unique_ptr<LoginInputsHost> m_host;
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc code has to be included after it.
NERBO_UI_TEST_MAIN(TestLoginInputs)
#include "tst_logininputs.moc"
