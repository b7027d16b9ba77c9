// The settings page's small dialogs: advanced settings, application update and the two
// display scale dialogs.

#include "cloud/entity/device/VorxUpdateBean.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/DisplayScaleRestoreDialog.h"
#include "ui/HClickLabel.h"
#include "ui/ProgramRestart.h"
#include "ui/setting/DisplayScaleChangeDialog.h"
#include "ui/setting/SettingAdvancedDialog.h"
#include "ui/setting/SettingAppUpdateDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// This key goes through the common values, while the display scale keys below go through the
// system values, so the two kinds of setting need different accessors in the tests.
const QString kDialogsAutoStop = QLatin1String(SettingKeys::SettingAutoStopRecord);

void setSystem(const char *key, const QString &value)
{
    VorxSetting::instance()->setSystemValue(QLatin1String(key), value);
}

QString systemSetting(const char *key)
{
    return VorxSetting::instance()->getSystemValue(QLatin1String(key));
}

} // namespace

// Each test builds its dialog on a fresh host window, opens it with showPop() and answers it
// through child widgets found by object name. Results are read from VorxSetting, from signal spies
// and from the recorded restart codes. Renaming a child such as "submit", "closePop" or "root" in
// a dialog therefore breaks these tests even when the dialog looks the same.
class TestSettingDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // Codes passed to the restart handler, in order. init() empties the list, so a row sees just
    // its own restarts.
    QList<int> m_restarts;

    // Sizes are compared on the child named "root", not on the dialog itself. The callers use the
    // result without a null check, so that name has to exist in each dialog measured here.
    QWidget *panel(QWidget *dialog) const { return dialog->findChild<QWidget *>(QStringLiteral("root")); }

private slots:
    void initTestCase()
    {
        // The handler takes the place of a restart for the whole run and captures this object.
        // cleanupTestCase() has to remove it before the object goes away.
        ProgramRestart::setHandlerForTests([this](int code) { m_restarts << code; });
    }
    void cleanupTestCase() { ProgramRestart::setHandlerForTests(nullptr); }
    void init()
    {
        m_restarts.clear();
        // A new host for each row keeps a dialog left by one row from being found or shown in the
        // next.
        m_host.reset(new QWidget);
        m_host->resize(900, 700);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }
    // Dialogs that a test leaves open were created with the host as parent and are deleted with it
    // here.
    void cleanup() { m_host.reset(); }

    void advancedBoxShowsTheStoredValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        // An empty store counts as switched on. The odd text row shows that the value is not read
        // as a boolean word: "true" gives an unchecked box, just as "0" does.
        QTest::newRow("nothing stored") << "" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("odd text") << "true" << false;
    }
    void advancedBoxShowsTheStoredValue()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        // Written before the dialog is built, so it is in place whether the dialog reads it on
        // construction or in showPop().
        VorxSetting::instance()->setCommonValue(kDialogsAutoStop, stored);
        auto *dialog = new SettingAdvancedDialog(m_host.get());
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->checkBox()->isChecked(), checked);
        // showing it stores nothing
        QCOMPARE(VorxSetting::instance()->getCommonValue(kDialogsAutoStop), stored);
        QCOMPARE(panel(dialog)->size(), QSize(416, 160));
        if (stored.isEmpty()) {
            const QImage image = WidgetGrab::grab(dialog, QStringLiteral("advanced"));
            QVERIFY(WidgetGrab::hasContent(image));
        }
    }

    void advancedToggleStoresAndKeepsAcrossOpenings()
    {
        // Starting from an empty value, the box opens checked, so the first click turns it off and
        // must store "0", not "1".
        VorxSetting::instance()->setCommonValue(kDialogsAutoStop, QString());
        // The guarded pointer turns null if the dialog is deleted, which is how the test below
        // tells hiding from closing for good.
        QPointer<SettingAdvancedDialog> first = new SettingAdvancedDialog(m_host.get());
        first->showPop();
        // The click is placed near the left edge because the default is the widget's centre, which
        // in a wide check box can lie outside the part that reacts.
        QTest::mouseClick(first->checkBox(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(VorxSetting::instance()->getCommonValue(kDialogsAutoStop), QStringLiteral("0"));
        // its close icon only hides it
        QTest::mouseClick(first->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(first);
        QVERIFY(!first->isVisible());

        // Built while the store holds "0", so its unchecked box proves that the first dialog's
        // click was stored and not just displayed.
        auto *second = new SettingAdvancedDialog(m_host.get());
        second->showPop();
        QVERIFY(!second->checkBox()->isChecked());
        QTest::mouseClick(second->checkBox(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(VorxSetting::instance()->getCommonValue(kDialogsAutoStop), QStringLiteral("1"));
        // the first one, shown again, follows the store
        first->showPop();
        // This dialog was last left unchecked. It can be checked now only if showPop() reads the
        // store again, where the second dialog has put "1".
        QVERIFY(first->checkBox()->isChecked());
    }

    void updateDialogTexts_data()
    {
        QTest::addColumn<bool>("withBean");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("release") << true << "Faster sync.\nNew icons." << "nerbo 1.2.0 Update content"
                                 << "Faster sync.\nNew icons.";
        // The tags must come back unchanged from text(), and the label's format is checked as
        // well, since text() alone would be the same for a label that renders markup.
        QTest::newRow("markup stays text") << true << "<b>bold</b>" << "nerbo 1.2.0 Update content" << "<b>bold</b>";
        QTest::newRow("empty notes") << true << "" << "nerbo 1.2.0 Update content" << "";
        // With a null bean the version drops out of the title and the description label falls back
        // to the same words.
        QTest::newRow("no bean") << false << "" << "Update content" << "Update content";
    }
    void updateDialogTexts()
    {
        QFETCH(bool, withBean);
        QFETCH(QString, description);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        VorxUpdateBean bean;
        bean.version = QStringLiteral("1.2.0");
        bean.description = description;
        auto *dialog = new SettingAppUpdateDialog(m_host.get());
        // The bean sits on the stack until the row ends, so the pointer stays valid for as long as
        // the row uses the dialog.
        dialog->setUpdateBean(withBean ? &bean : nullptr);
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), title);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("description"));
        QCOMPARE(text->text(), shown);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Just the width is compared, as the notes differ in length from row to row.
        QCOMPARE(panel(dialog)->width(), 400);
        if (QTest::currentDataTag() == QLatin1String("release")) {
            const QImage image = WidgetGrab::grab(dialog, QStringLiteral("update"));
            // The image covers the dialog, so the button's point has to be mapped into dialog
            // coordinates. It lies 4 pixels from the left edge to hit the button's fill and not
            // its caption.
            const QPoint blue = dialog->findChild<QPushButton *>(QStringLiteral("submit"))->mapTo(dialog, QPoint(4, 16));
            QVERIFY(WidgetGrab::near(image, blue, QColor("#086DE6")));
        }
        dialog->closePop();
    }

    void updateDialogAnswers_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("submits");
        // The values "submit", "later" and "closePop" double as object names of the widget to
        // click. The other three name keys.
        QTest::newRow("Upgrade now") << "submit" << 1;
        QTest::newRow("Return") << "return" << 1;
        QTest::newRow("Enter") << "enter" << 1;
        QTest::newRow("Later") << "later" << 0;
        QTest::newRow("close icon") << "closePop" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }
    void updateDialogAnswers()
    {
        QFETCH(QString, way);
        QFETCH(int, submits);
        VorxUpdateBean bean;
        bean.version = QStringLiteral("1.2.0");
        QPointer<SettingAppUpdateDialog> dialog = new SettingAppUpdateDialog(m_host.get());
        dialog->setUpdateBean(&bean);
        // The spy keeps its count after the dialog has been deleted, so it can still be read at
        // the end.
        QSignalSpy submitted(dialog.data(), &SettingAppUpdateDialog::sg_submit);
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        if (way == "return" || way == "enter") {
            QTest::keyClick(dialog, way == "return" ? Qt::Key_Return : Qt::Key_Enter);
            // A second Return goes to the dialog if it is still there. The expected count stays 1,
            // so a repeated key must not submit twice.
            if (dialog)
                QTest::keyClick(dialog, Qt::Key_Return);
        } else if (way == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (way == "closePop") {
            QTest::mouseClick(dialog->findChild<HClickLabel *>(way), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton *>(way), Qt::LeftButton);
        }
        // Unlike the advanced dialog, this one deletes itself after an answer. The retry runs the
        // event loop, which a deferred deletion needs.
        QTRY_VERIFY(!dialog);
        QCOMPARE(submitted.size(), submits);
    }

    void changeDialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("confirms");
        QTest::newRow("Restart") << "submit" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
    }
    void changeDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, confirms);
        setSystem(SettingKeys::DisplayScaleValue, QStringLiteral("1.5"));
        auto *dialog = new DisplayScaleChangeDialog(m_host.get());
        QSignalSpy confirmed(dialog, &DisplayScaleChangeDialog::sg_confirm);
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(panel(dialog)->size(), QSize(416, 200));
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(confirmed.size(), confirms);
        QCOMPARE(dialog->isVisible(), confirms == 1); // the opener closes it after acting
        // Confirming just emits the signal. The stored scale and the restart are left to whoever
        // opened the dialog, so neither may have changed here.
        QCOMPARE(systemSetting(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        QCOMPARE(m_restarts, QList<int>());
    }

    void restoreDialogKeepsOrRestores_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("valueAfter");
        QTest::addColumn<QString>("lastAfter");
        QTest::addColumn<bool>("restarts");
        // Keeping copies the current scale into the last one: with "2" and "1.5" stored, both end
        // as "2". Nothing restarts.
        QTest::newRow("Application keeps 1.5") << "1.5" << "" << "submit" << "1.5" << "1.5" << false;
        QTest::newRow("close icon keeps") << "2" << "1.5" << "closePop" << "2" << "2" << false;
        QTest::newRow("Escape keeps") << "2" << "1.5" << "escape" << "2" << "2" << false;
        // Without a stored scale the last one becomes "1.0", while the current value stays empty.
        QTest::newRow("keep with nothing stored") << "" << "" << "submit" << "" << "1.0" << false;
        // Restoring copies the other way, from the last scale into the current one, and restarts.
        QTest::newRow("restore 1.5") << "2" << "1.5" << "restore" << "1.5" << "1.5" << true;
        // With no last scale, restoring falls back to "1.0" and leaves the last one empty.
        QTest::newRow("restore without a last one") << "2" << "" << "restore" << "1.0" << "" << true;
    }
    void restoreDialogKeepsOrRestores()
    {
        QFETCH(QString, value);
        QFETCH(QString, last);
        QFETCH(QString, way);
        QFETCH(QString, valueAfter);
        QFETCH(QString, lastAfter);
        QFETCH(bool, restarts);
        // Both keys are written for each row, because stored values outlive the dialog and would
        // carry over from the row before.
        setSystem(SettingKeys::DisplayScaleValue, value);
        setSystem(SettingKeys::DisplayScaleValueLast, last);
        QPointer<DisplayScaleRestoreDialog> dialog = new DisplayScaleRestoreDialog(m_host.get());
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(panel(dialog)->size(), QSize(416, 192));
        if (way == "submit" && value == "1.5")
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("restore"))));
        if (way == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (way == "closePop")
            QTest::mouseClick(dialog->findChild<HClickLabel *>(way), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(way), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(systemSetting(SettingKeys::DisplayScaleValue), valueAfter);
        QCOMPARE(systemSetting(SettingKeys::DisplayScaleValueLast), lastAfter);
        if (restarts) {
            // The restart must not have happened by the time the dialog is gone. It comes a little
            // later, exactly once and with code 1001.
            QCOMPARE(m_restarts, QList<int>());
            QTRY_COMPARE(m_restarts, QList<int>{1001});
        } else {
            // A restart comes with a delay, so checking at once would pass even if one were on its
            // way.
            QTest::qWait(600);
            QCOMPARE(m_restarts, QList<int>());
        }
    }
};

// Q_OBJECT inside a .cpp file needs the .moc include that follows.
NERBO_UI_TEST_MAIN(TestSettingDialogs)
#include "tst_settingdialogs.moc"
