// The earbuds' touch control section: texts from reports, pages per earbud type, choices.

#include "core/options/TarvexTouchEntity.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/device/headSettingDialogControlView.h"

#include <QLabel>
#include <QLayout>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

// Row with play/pause and next on both sides and neither side read-only, so that only the two
// action keys differ between the cases built from it.
TouchTypeEntity gesture(int leftKey, int rightKey)
{
    TouchTypeEntity te;
    te.setActionTypes(leftKey, rightKey);
    te.addFunction(E::TFT_PLAY_PAUSE, TouchTypeEntity::Left);
    te.addFunction(E::TFT_NEXT_SONG, TouchTypeEntity::Left);
    te.addFunction(E::TFT_PLAY_PAUSE, TouchTypeEntity::Right);
    te.addFunction(E::TFT_NEXT_SONG, TouchTypeEntity::Right);
    te.setReadonly(false, false);
    return te;
}

// Items without a widget, such as spacers and stretches, give null from widget() and are not
// counted, so the result can be compared with a number of gestures.
int rowsOn(QStackedWidget *pages, int page)
{
    int rows = 0;
    QLayout *layout = pages->widget(page)->layout();
    for (int i = 0; i < layout->count(); ++i)
        rows += layout->itemAt(i)->widget() ? 1 : 0;
    return rows;
}

// Writes to the device of the process-wide manager, so the type outlives the test that set it.
// Each test that depends on the type sets its own before it builds a view.
void setEarbuds(int type)
{
    VorxManager::instance()->vorxModel()->connectDevice()->setEquipmentType(E::EquipmentType(type));
}

} // namespace

class TestTouchControl : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { VorxManager::destroyInstance(); }

    // An in-call row falls back to the key reported for the same gesture outside a call. With row
    // key 11 and a report of {1, 1} on type 120, the play/pause function reads "Answer/Hang up",
    // while function 8 stays "Volume up" and function 2 becomes "Disable". Types 104, 111, 112 and
    // 113 have their own exceptions.
    void sideTextFollowsTheReport_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");      // the left key of the row; the right key is one above
        QTest::addColumn<int>("reported"); // the key in the report
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("text");
        QTest::newRow("own key") << 120 << 1 << 1 << 2 << "Next";
        QTest::newRow("in call, play/pause outside answers") << 120 << 11 << 1 << 1 << "Answer/Hang up";
        QTest::newRow("in call, volume kept") << 120 << 11 << 1 << 8 << "Volume up";
        QTest::newRow("in call, anything else disabled") << 120 << 11 << 1 << 2 << "Disable";
        QTest::newRow("104 double in call answers") << 104 << 11 << 1 << 8 << "Answer/Hang up";
        QTest::newRow("104 triple in call disabled") << 104 << 13 << 3 << 1 << "Disable";
        QTest::newRow("111 single in call answers") << 111 << 15 << 9 << 2 << "Answer/Hang up";
        QTest::newRow("112 triple in call, play/pause") << 112 << 13 << 3 << 1 << "Answer/Hang up";
        QTest::newRow("112 triple in call, next") << 112 << 13 << 3 << 2 << "Disable";
        QTest::newRow("113 single in call answers") << 113 << 15 << 9 << 8 << "Answer/Hang up";
        // Neither key 5 nor a key it could fall back to is reported, so the text is empty rather
        // than "Disable".
        QTest::newRow("not in the report") << 104 << 5 << 1 << 1 << "";
    }

    void sideTextFollowsTheReport()
    {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, reported);
        QFETCH(int, function);
        QFETCH(QString, text);
        const TouchTypeEntity te = gesture(key, key + 1);
        QCOMPARE(headSettingDialogControlView::sideText(te, TouchTypeEntity::Left, {{reported, function}}, type), text);
        // The right side reads the right-ear keys, one above the left ones.
        QCOMPARE(headSettingDialogControlView::sideText(te, TouchTypeEntity::Right, {{reported + 1, function}}, type), text);
    }

    void aFixedSideShowsItsOnlyFunctionWithoutMenu()
    {
        headSettingDialogControlView view;
        TouchTypeEntity te;
        te.setActionTypes(E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL);
        // The function goes to the left side alone, so the right label has to stay empty although
        // both sides are read-only.
        te.addFunction(E::TFT_HANGUP_INCALL, TouchTypeEntity::Left);
        te.setReadonly(true, true);
        QWidget *row = view.createLineWidget(te);
        auto *left = row->findChild<ClickWidget *>(QStringLiteral("touch-left"));
        auto *right = row->findChild<ClickWidget *>(QStringLiteral("touch-right"));
        QCOMPARE(left->findChildren<QLabel *>().size(), 1); // the value, no arrow
        QCOMPARE(left->findChild<QLabel *>()->text(), QStringLiteral("Answer/Hang up"));
        QCOMPARE(right->findChild<QLabel *>()->text(), QString());
        // The count is taken before the click and compared afterwards, so a menu created on demand
        // is noticed. The loop below also covers a menu that existed already and was merely
        // opened.
        const int menus = view.findChildren<NormalComboxListMenu *>().size();
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(view.findChildren<NormalComboxListMenu *>().size(), menus);
        for (NormalComboxListMenu *menu : view.findChildren<NormalComboxListMenu *>())
            QVERIFY(!menu->isVisible());
    }

    void pagesAreBuiltOncePerEarbudType()
    {
        setEarbuds(E::UNKNOW);
        headSettingDialogControlView view;
        view.resize(532, 800);
        view.show();
        QStackedWidget *empty = view.currentPages();
        // Unknown earbuds get pages of their own, cached under 0, and not a null pointer.
        QCOMPARE(view.cachedPages(0), empty);

        setEarbuds(E::H24);
        QStackedWidget *h24 = view.currentPages();
        QVERIFY(h24 != empty);
        const QList<TouchTypeEntity> rows = *VorxManager::instance()->vorxModel()->connectDevice()->touchType();
        // tab() decides the page of a gesture: true puts it on page 0, "Music", false on page 1.
        // The two row counts must therefore add up to the whole list.
        const int music = int(std::count_if(rows.begin(), rows.end(), [](const TouchTypeEntity &te) { return te.tab(); }));
        QCOMPARE(rowsOn(h24, 0), music);
        QCOMPARE(rowsOn(h24, 1), rows.size() - music);
        WidgetGrab::grab(&view, QStringLiteral("h24"));

        // Leaves the H24 pages on index 1, so that finding them on index 0 after the return proves
        // a reset and not just an untouched default.
        QTest::mouseClick(view.callTab(), Qt::LeftButton);
        QCOMPARE(h24->currentIndex(), 1);
        setEarbuds(E::L47);
        QStackedWidget *l47 = view.currentPages();
        QVERIFY(l47 != h24);
        QVERIFY(!h24->isVisible());
        // Counted when both types have their pages. Hidden pages stay children of the view, so
        // building H24 a second time would raise this number.
        const int built = view.findChildren<ClickWidget *>().size();

        // Back to the first type: its pages again, not built a second time, on "Music".
        setEarbuds(E::H24);
        QCOMPARE(view.currentPages(), h24);
        QCOMPARE(view.findChildren<ClickWidget *>().size(), built);
        QCOMPARE(h24->currentIndex(), 0);
        QVERIFY(view.musicTab()->styleSheet().contains(QStringLiteral("#086DE6")));

        // Earbuds of another make never rebuild.
        setEarbuds(E::OTHER);
        QCOMPARE(view.currentPages(), h24);
    }

    void aChoiceIsSentOnceAndTheLabelWaitsForTheReport()
    {
        setEarbuds(E::UNKNOW);
        headSettingDialogControlView view;
        view.resize(532, 800);
        view.show();
        // The menu position is compared in screen coordinates further down, so the window has to
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        setEarbuds(E::H24);
        // The first row of H24: double tap, both sides selectable.
        auto *left = view.currentPages()->widget(0)->findChild<ClickWidget *>(QStringLiteral("touch-left"));
        QVERIFY(left);
        QLabel *value = left->findChildren<QLabel *>().first();
        // No touch report has arrived yet, so there is nothing to show.
        QCOMPARE(value->text(), QString());

        QTest::mouseClick(left, Qt::LeftButton);
        NormalComboxListMenu *menu = nullptr;
        // The lambda runs again on each poll until a visible menu turns up, and the assignment
        // keeps that menu for the checks below.
        QTRY_VERIFY((menu = [&]() -> NormalComboxListMenu * {
            for (NormalComboxListMenu *m : view.findChildren<NormalComboxListMenu *>())
                if (m->isVisible())
                    return m;
            return nullptr;
        }()));
        QVERIFY(left->styleSheet().contains(QStringLiteral("#086DE6")));
        // The menu opens 4 pixels under the lower left corner of the clicked side.
        QCOMPARE(menu->pos(), left->mapToGlobal(QPoint(0, left->height() + 4)));

        LogCapture log;
        // Emitting the menu's signal stands in for a click on an item. Index 1 has to be
        // translated into the function code of that item before it is sent.
        emit menu->normalComboxListItemSelected(1); // "Next"
        emit menu->normalComboxListItemSelected(99); // past the items: ignored
        // The first filter looks for the exact key and function, the second for a send of whatever
        // content. One hit each means that the choice went out once and index 99 sent nothing.
        QCOMPARE(log.messages().filter(QStringLiteral("att=%1,code=%2").arg(E::KEY_DOUBLE_LEFT).arg(E::TFT_NEXT_SONG)).size(), 1);
        QCOMPARE(log.messages().filter(QStringLiteral("att=")).size(), 1);
        // Sending alone leaves the label as it was; the text comes from what the earbuds report
        // back.
        QCOMPARE(value->text(), QString());
        menu->hide();
        // The highlight lasts as long as the menu is open.
        QVERIFY(!left->styleSheet().contains(QStringLiteral("#086DE6")));

        // Plays the part of the report. The label is compared right after it without waiting, so
        // the view must update within this call.
        VorxManager::instance()->vorxModel()->connectDevice()->setTouchSetting(
                HeadsetTouchSettingBean({{E::KEY_DOUBLE_LEFT, E::TFT_NEXT_SONG}, {E::KEY_DOUBLE_RIGHT, E::TFT_PLAY_PAUSE}}));
        QCOMPARE(value->text(), QStringLiteral("Next"));
    }
};

NERBO_UI_TEST_MAIN(TestTouchControl)
#include "tst_touchcontrol.moc"
