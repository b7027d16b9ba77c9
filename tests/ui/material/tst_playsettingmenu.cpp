/*
 * Drives the playback settings menu as a real window with simulated mouse clicks, comparing what
 * it shows with what it stores and which events get recorded. Each test starts from init(), which
 * clears the library fixture and both settings and builds a new host widget. open() hands that
 * host to the menu as its parent, so cleanup() disposes of the two together. The settings sit in a
 * shared singleton, so a test that needs a stored value writes it before open() and reads it back
 * from the same place after a click.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "support/ui/WidgetGrab.h"
#include "ui/HClickLabel.h"
#include "ui/material/MaterialPlaySettingMenu.h"

#include <QCheckBox>
#include <QLabel>

#include <memory>

using namespace LibraryFixture;

namespace {

// An empty value stands for none stored.
void storeCommon(const char *key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(key), value);
}

QString common(const char *key)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key));
}

} // namespace

class TestPlaySettingMenu : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of the menu that open() creates. Resetting it deletes the menu too, so no menu
    // pointer may be used after cleanup().
    std::unique_ptr<QWidget> m_host;

    // Opened as the detail screen opens it.
    MaterialPlaySettingMenu *open()
    {
        auto *menu = new MaterialPlaySettingMenu(m_host.get());
        // The style sheet below selects the menu by this name, so the two must change together.
        menu->setObjectName(QStringLiteral("category"));
        menu->setFixedSize(344, 252);
        menu->setAttribute(Qt::WA_TranslucentBackground);
        menu->setStyleSheet(QStringLiteral("QMenu#category{background: rgba(0, 0, 0, 0);}"));
        // The anchor is (400, 100) in the host. The left edge lands at 400 - 324 = 76, and with a
        // width of 344 the right edge is at 420, 20 pixels past the anchor.
        menu->move(m_host->mapToGlobal(QPoint(400, 100)) - QPoint(324, 0));
        menu->show();
        if (!QTest::qWaitForWindowExposed(menu))
            qWarning("menu not shown");
        return menu;
    }

    // The marked speed as its index: the caption in dark text; -1 for none, -2 for several.
    static int marked(MaterialPlaySettingMenu *menu)
    {
        int found = -1;
        for (int i = 0; i < 7; ++i) {
            auto *caption = menu->findChild<QLabel *>(QStringLiteral("speedCaption%1").arg(i));
            // The first match stores its index. A second one finds an index instead of -1 and
            // stores -2, which further matches keep: dark captions 2, 4 and 5 give 2, -2, -2.
            if (caption->styleSheet().contains(QLatin1String("#111111")))
                found = found == -1 ? i : -2;
        }
        return found;
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        // The settings outlive a single test. Without this reset, the speed stored by one test
        // would be marked when the next one opens its menu.
        storeCommon(SettingKeys::RecordPlaySpeed, QString());
        storeCommon(SettingKeys::RecordPlayAi, QString());
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    void theStoredSpeedIsMarked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        // Index 3 is the "Normal" row, and it is also the fallback for a missing, unlisted or
        // non-numeric value. "1.50" must match the 1.5x row, so the stored text need not be
        // spelled like the caption.
        QTest::newRow("none stored") << QString() << 3;
        QTest::newRow("1.50 is 1.5x") << "1.50" << 5;
        QTest::newRow("0.25") << "0.25" << 0;
        QTest::newRow("2") << "2" << 6;
        QTest::newRow("3 is not offered") << "3" << 3;
        QTest::newRow("not a number") << "fast" << 3;
    }
    void theStoredSpeedIsMarked()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        storeCommon(SettingKeys::RecordPlaySpeed, stored);
        MaterialPlaySettingMenu *menu = open();
        QCOMPARE(marked(menu), index);
        QCOMPARE(menu->findChild<QLabel *>(QStringLiteral("speedCaption3"))->text(), QStringLiteral("Normal"));
        QCOMPARE(menu->findChild<QLabel *>(QStringLiteral("speedCaption5"))->text(), QStringLiteral("1.5x"));
        // The marked dot is the big blue one, the others grey.
        const QImage image = WidgetGrab::grab(menu, QStringLiteral("speeds"));
        QVERIFY(WidgetGrab::hasContent(image));
        for (int i = 0; i < 7; ++i) {
            auto *dot = menu->findChild<HClickLabel *>(QStringLiteral("speedDot%1").arg(i));
            // The sample point is given in the dot's own coordinates and mapped to the menu,
            // because the grabbed image covers the whole menu.
            const QPoint centre = dot->mapTo(menu, QPoint(20, 16));
            const QColor expected = i == index ? QColor(0x08, 0x6D, 0xE6) : QColor(0x99, 0x99, 0x99);
            QVERIFY2(WidgetGrab::near(image, centre, expected), qPrintable(QString::number(i)));
        }
        QVERIFY(events().isEmpty());
    }

    void aChosenSpeedIsStoredAndTheMenuStays()
    {
        MaterialPlaySettingMenu *menu = open();
        QSignalSpy speed(menu, &MaterialPlaySettingMenu::sg_playSpeed);
        QStringList seen;
        // The lambda runs while the signal is being emitted, so it captures what a listener can
        // already read: the new setting and the recorded event must both be in place by then.
        connect(menu, &MaterialPlaySettingMenu::sg_playSpeed, this, [&seen] {
            seen << common(SettingKeys::RecordPlaySpeed) + QLatin1Char(' ') + events().join(QLatin1Char(';'));
        });
        QTest::mouseClick(menu->findChild<HClickLabel *>(QStringLiteral("speedDot6")), Qt::LeftButton);
        QCOMPARE(seen, QStringList{"2 K0025 {\"speed\":\"2\"}"});
        QCOMPARE(marked(menu), 6);
        QVERIFY(menu->isVisible());
        QTest::mouseClick(menu->findChild<HClickLabel *>(QStringLiteral("speedDot1")), Qt::LeftButton);
        QCOMPARE(common(SettingKeys::RecordPlaySpeed), QStringLiteral("0.5"));
        QCOMPARE(marked(menu), 1);
        QCOMPARE(speed.count(), 2);
    }

    void openingStoresNothingAndTheSwitchRecordsItsState_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("event");
        QTest::newRow("on, switched off") << "1" << true << "0"
                                          << "K0026 {\"state\":\"关闭\"}";
        QTest::newRow("off, switched on") << "0" << false << "1"
                                          << "K0026 {\"state\":\"开启\"}";
        // A missing value shows as unchecked, and opening must not write "0" in its place. The
        // later comparison works for this row because QString treats null and empty as equal.
        QTest::newRow("none, switched on") << QString() << false << "1"
                                           << "K0026 {\"state\":\"开启\"}";
    }
    void openingStoresNothingAndTheSwitchRecordsItsState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        QFETCH(QString, after);
        QFETCH(QString, event);
        storeCommon(SettingKeys::RecordPlayAi, stored);
        MaterialPlaySettingMenu *menu = open();
        auto *smart = menu->findChild<QCheckBox *>(QStringLiteral("setting_music_record_sub_model"));
        QCOMPARE(smart->isChecked(), checked);
        QVERIFY(events().isEmpty());
        QCOMPARE(common(SettingKeys::RecordPlayAi), stored);
        QSignalSpy ai(menu, &MaterialPlaySettingMenu::sg_aiPlay);
        QSignalSpy speed(menu, &MaterialPlaySettingMenu::sg_playSpeed);
        // A check box reacts only on its indicator and label, not on empty space to their right.
        // Clicking 10 pixels from the left edge hits it whatever the widget's width.
        QTest::mouseClick(smart, Qt::LeftButton, {}, QPoint(10, smart->height() / 2));
        QCOMPARE(smart->isChecked(), !checked);
        QCOMPARE(common(SettingKeys::RecordPlayAi), after);
        QCOMPARE(events(), QStringList{event});
        // Counts cannot be negative, so a sum of 0 proves that neither signal was emitted.
        QCOMPARE(ai.count() + speed.count(), 0);
    }

    void anotherActiveWindowHidesIt()
    {
        // The QPointer turns null if the menu is deleted, so the last check can tell a hidden menu
        // from a destroyed one.
        QPointer<MaterialPlaySettingMenu> menu = open();
        menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(menu);
    }
};

NERBO_UI_TEST_MAIN(TestPlaySettingMenu)
#include "tst_playsettingmenu.moc"
