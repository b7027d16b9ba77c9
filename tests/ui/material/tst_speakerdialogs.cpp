// The speaker name dialogs against the test cloud and the real store, and the speaker count
// dialog against the settings store.

#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "core/session/UserManager.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/material/RecordMyNameEditDialog.h"
#include "ui/material/RecordOtherNameEditDialog.h"
#include "ui/material/RecordRoleCountSelectDialog.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using namespace LibraryFixture;

namespace {

const QString kOtherNamePath = QStringLiteral("clientbizservice/transfer/role/update/v2");
const QString kMyNamePath = QStringLiteral("clientbizservice/user/update");
const qint64 kAcceptedTime = 1700000999000;

// Returns false after 15 seconds instead of failing the test itself. The wait keeps the event loop
// running, and the pointer comparison means an active parent window does not count as this one.
bool waitActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 15000);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// A call recording in the cloud: own speech, two far-end roles and a far-end row without one.
void storeCallRecording(const QString &remoteId)
{
    // The helpers below and the openers of the test class all use the fixed id r1, so this record
    // has to be the one they read and rename.
    RecordEntity r = record(QStringLiteral("r1"), 1700000000000);
    r.RECORDTYPE = 0;
    r.REMOTEID = remoteId;
    // Both time fields start out equal and differ from kAcceptedTime, so recordTimes() shows
    // whether an accepted rename updated neither, one or both.
    r.UPDATETIME = QStringLiteral("1700000000123");
    r.UPDATETIMELOCAL = QStringLiteral("1700000000123");
    records().insertList({r});
    QList<SentenceEntity> list;
    // The columns are sentence id, source, role id and role name. Role r7 stands on a mic row and
    // on a speaker row on purpose: a rename that matched the role id alone would also change "Me".
    const QList<QStringList> rows{{"s1", "mic", "r7", "Me"},
                                  {"s2", "speaker", "r7", "Old"},
                                  {"s3", "speaker", "r8", "Other"},
                                  {"s4", "speaker", "", "Loose"}};
    int start = 0;
    for (const QStringList &row : rows) {
        SentenceEntity s;
        s.RECORDID = QStringLiteral("r1");
        s.SENTENCEID = row[0];
        s.ID = QStringLiteral("r1_") + row[0];
        // The paragraph id takes start before the next line advances it. The first row gets
        // paragraph 0, start 1000 and end 1900, the second gets 1000, 2000 and 2900, so the
        // sentences follow each other without overlap.
        s.PARAGRAPHID = QString::number(start);
        s.STARTTIME = QString::number(start += 1000);
        s.ENDTIME = QString::number(start + 900);
        s.SOURCE = row[1];
        s.ROLEID = row[2];
        s.ROLENAME = row[3];
        s.CONTENT = QStringLiteral("text");
        list << s;
    }
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
}

// The expected lists are compared by position, so they rely on loadByRecord() returning s1 to s4
// in that order.
QStringList roleNames()
{
    QStringList names;
    for (const SentenceEntity &s : Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord("r1"))
        names << s.ROLENAME;
    return names;
}

// Joins the cloud id and both times with spaces, so that one comparison covers all three, for
// example "cloud-1 1700000000123 1700000000123".
QString recordTimes()
{
    const RecordEntity r = records().load(QStringLiteral("r1"));
    return r.REMOTEID + QLatin1Char(' ') + r.UPDATETIME + QLatin1Char(' ') + r.UPDATETIMELOCAL;
}

// The time goes out as a JSON number, while the record keeps its times as text. The own-name tests
// reuse this answer too, although they check the user name and not the record.
CloudReply acceptedRename()
{
    return CloudReply::envelope(kOk, QJsonObject{{"record_id", "cloud-1"}, {"update_time", kAcceptedTime}});
}

// The fallback "unset" makes a missing count visible. It is also what has to come back after
// init() has reset the setting with a null string.
QString storedCount()
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::RecordRoleCount), QStringLiteral("unset"));
}

} // namespace

// Opens each dialog over a shown host window, drives it with mouse and keys, and then looks at
// what the cloud received, what the store or setting holds, and which signals the dialog sent. The
// tests hold their dialogs in QPointers, because a dialog that has finished deletes itself and the
// pointer turning null is the proof. Cloud answers have to be scripted before the click that sends
// the request. An answer that is held back splits a rename into a state before and a state after
// acceptance.
class TestSpeakerDialogs : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of the dialogs the openers create. A dialog left open by a failed check is deleted
    // with it in cleanup().
    std::unique_ptr<QWidget> m_host;

    // Hands back the concrete dialog type, so callers can still reach its own signals. A dialog
    // that does not become active gives a warning and is returned all the same: QVERIFY expands to
    // a plain return and cannot stand in a function that returns a value.
    template <typename Dialog>
    Dialog *show(Dialog *dialog)
    {
        dialog->showPop();
        if (!waitActive(dialog))
            qWarning("dialog not active");
        return dialog;
    }
    // The name, sentence and update time match row s2 and the record of storeCallRecording(),
    // whichever role is passed. With role r8 the field therefore starts with "Old", although the
    // stored name of that role is "Other".
    RecordOtherNameEditDialog *openOther(const QString &remoteId, const QString &roleId)
    {
        auto *dialog = new RecordOtherNameEditDialog(m_host.get());
        dialog->setSpeakerInfo(QStringLiteral("r1"), remoteId, QStringLiteral("1700000000123"), roleId,
                               QStringLiteral("Old"), QStringLiteral("s2"));
        return show(dialog);
    }
    // The name equals the user name set in init(), so a refused rename can be recognised by "Lena"
    // still being there.
    RecordMyNameEditDialog *openMine()
    {
        auto *dialog = new RecordMyNameEditDialog(m_host.get());
        dialog->setName(QStringLiteral("Lena"));
        return show(dialog);
    }
    // Takes the first line edit found at any depth, which is the right one as long as a dialog has
    // a single input.
    static QLineEdit *nameField(QWidget *dialog) { return dialog->findChild<QLineEdit *>(); }
    // Typing goes through key events, and the selection makes it replace the prefilled name.
    // Without selectAll() the new name would be joined to the old one.
    static void rename(QWidget *dialog, const QString &name)
    {
        QLineEdit *field = nameField(dialog);
        field->selectAll();
        QTest::keyClicks(field, name);
        click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
    }
    RecordRoleCountSelectDialog *openCount()
    {
        return show(new RecordRoleCountSelectDialog(m_host.get()));
    }
    static QString selectorText(QWidget *dialog)
    {
        return dialog->findChild<QLabel *>(QStringLiteral("selectorText"))->text();
    }

private slots:
    // A failed check here makes Qt Test skip the test functions of the class, so none of them runs
    // without its cloud and store.
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        // Accepted own-name renames leave "Neo" behind in the shared UserManager, so the name is
        // put back before each test.
        UserManager::instance()->setUserName(QStringLiteral("Lena"));
        // countPickSurvivesCancel() leaves a 5 in the settings, which would otherwise preselect
        // the count in later tests.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordRoleCount), QString());
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 700);
        m_host->show();
        // If the host does not become active, the test function is not run, since the key and
        // focus steps depend on an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    // Runs after a failed test as well. The host goes first and takes any open dialog with it,
    // then the cloud gets to settle, so that nothing still under way reaches the next test.
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    void otherSpeakerRenamedAfterAcceptance_data()
    {
        QTest::addColumn<QString>("roleId");
        QTest::addColumn<QStringList>("names");
        // Only s2 changes: s1 has role r7 too but comes from the microphone, and s3 belongs to r8.
        QTest::newRow("role r7: its far-end rows") << "r7" << QStringList{"Me", "Neo", "Other", "Loose"};
        // An empty role id means no filter by role, so s2, s3 and s4 are all renamed and just the
        // microphone row keeps its name.
        QTest::newRow("no role: every far-end row") << "" << QStringList{"Me", "Neo", "Neo", "Neo"};
    }
    void otherSpeakerRenamedAfterAcceptance()
    {
        QFETCH(QString, roleId);
        QFETCH(QStringList, names);
        storeCallRecording(QStringLiteral("cloud-1"));
        // Holding the answer back gives the test a moment in which the request is out and nothing
        // is decided yet.
        m_cloud.reply(kOtherNamePath, CloudReply::heldBackUntilReleased(acceptedRename()));
        QPointer<RecordOtherNameEditDialog> dialog = openOther(QStringLiteral("cloud-1"), roleId);
        QSignalSpy done(dialog.data(), &RecordOtherNameEditDialog::sg_editSucc);
        QCOMPARE(nameField(dialog)->text(), QStringLiteral("Old"));
        rename(dialog, QStringLiteral("Neo"));
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        // The sentence id travels along even when the role id is empty.
        const QJsonObject role{{"role_id", roleId}, {"name", "Neo"}, {"sentence_id", "s2"}};
        // The request carries the time the dialog was opened with, as text. The newer time comes
        // from the answer.
        QCOMPARE(m_cloud.requests(kOtherNamePath).value(0).param(),
                 (QJsonObject{{"record_id", "cloud-1"}, {"type", "1"}, {"update_time", "1700000000123"},
                              {"roles", QJsonArray{role}}}));
        // Nothing changes before the cloud answers.
        QTest::qWait(100);
        QCOMPARE(roleNames(), (QStringList{"Me", "Old", "Other", "Loose"}));
        QCOMPARE(recordTimes(), QStringLiteral("cloud-1 1700000000123 1700000000123"));
        m_cloud.releaseHeld();
        // The store is read right after the signal, without a further wait. The dialog therefore
        // has to write the names and times before it reports success.
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(roleNames(), names);
        QCOMPARE(recordTimes(), QStringLiteral("cloud-1 1700000999000 1700000999000"));
        QTRY_VERIFY(dialog.isNull());
    }

    // With an empty cloud id there is nobody to ask, so the rename goes straight to the store.
    void localOnlyRecordRenamedAtOnce()
    {
        storeCallRecording(QString());
        QPointer<RecordOtherNameEditDialog> dialog = openOther(QString(), QStringLiteral("r8"));
        QSignalSpy done(dialog.data(), &RecordOtherNameEditDialog::sg_editSucc);
        rename(dialog, QStringLiteral("Zed"));
        // Compared without waiting: the write and the signal have to happen within the click
        // itself.
        QCOMPARE(done.count(), 1);
        QCOMPARE(roleNames(), (QStringList{"Me", "Old", "Zed", "Loose"}));
        QTRY_VERIFY(dialog.isNull());
        // A request sent late would be missed by an immediate count, so the loop runs for a moment
        // before zero is checked.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void refusalKeepsStoreAndDialog_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("other speaker") << false;
        QTest::newRow("own name") << true;
    }
    void refusalKeepsStoreAndDialog()
    {
        QFETCH(bool, own);
        storeCallRecording(QStringLiteral("cloud-1"));
        // The message contains markup so that the toast can be checked to carry it unchanged, tags
        // included.
        m_cloud.reply(own ? kMyNamePath : kOtherNamePath, refusal(QStringLiteral("<b>name taken</b>")));
        QPointer<BasePopupDialog> dialog;
        if (own)
            dialog = openMine();
        else
            dialog = openOther(QStringLiteral("cloud-1"), QStringLiteral("r7"));
        // The variable has only the base type, so the signal is named as text and looked up at run
        // time in the meta object of the dialog actually opened.
        QSignalSpy done(dialog.data(), own ? SIGNAL(sg_editSucc()) : SIGNAL(sg_editSucc()));
        rename(dialog, QStringLiteral("Neo"));
        // The toast is the sign that the refusal has been handled. Checking the unchanged values
        // before it would pass even if they were about to change.
        QTRY_COMPARE(LibraryFixture::toast(), QStringLiteral("red <b>name taken</b>"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(done.count(), 0);
        QCOMPARE(roleNames(), (QStringList{"Me", "Old", "Other", "Loose"}));
        QCOMPARE(recordTimes(), QStringLiteral("cloud-1 1700000000123 1700000000123"));
        QCOMPARE(UserManager::instance()->userName(), QStringLiteral("Lena"));
        // A refusal leaves the dialog open for another try, so the test has to close it.
        dialog->close();
    }

    // Crosses both dialogs with both ways of submitting, since the button and the key arrive by
    // different events.
    void emptyNameSendsNothing_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("other, OK") << false << false;
        QTest::newRow("other, Return") << false << true;
        QTest::newRow("own, OK") << true << false;
        QTest::newRow("own, Return") << true << true;
    }
    void emptyNameSendsNothing()
    {
        QFETCH(bool, own);
        QFETCH(bool, byReturn);
        storeCallRecording(QStringLiteral("cloud-1"));
        // An accepting answer is ready, so a request sent by mistake would succeed and not be
        // hidden behind an error.
        m_cloud.reply(own ? kMyNamePath : kOtherNamePath, acceptedRename());
        QPointer<BasePopupDialog> dialog;
        if (own)
            dialog = openMine();
        else
            dialog = openOther(QStringLiteral("cloud-1"), QStringLiteral("r7"));
        QSignalSpy confirms(dialog.data(), &BasePopupDialog::sg_confirmBase);
        // This local name hides the fixture function clear() for the rest of the test.
        auto *clear = dialog->findChild<ClickLabel *>(QStringLiteral("clear"));
        QVERIFY(clear->isVisible());
        click(clear);
        QVERIFY(nameField(dialog)->text().isEmpty());
        // The clear button follows the text: it goes away with the last character and returns with
        // the first one typed further down.
        QVERIFY(!clear->isVisible());
        if (byReturn)
            QTest::keyClick(nameField(dialog), Qt::Key_Return);
        else
            click(dialog->findChild<ClickLabel *>(QStringLiteral("submit")));
        // Leaves time for a request to arrive before the count of zero is taken.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(confirms.count(), 0);
        QTest::keyClicks(nameField(dialog), QStringLiteral("A"));
        QVERIFY(clear->isVisible());
        dialog->close();
    }

    void returnSubmitsWithoutConfirmBase()
    {
        storeCallRecording(QStringLiteral("cloud-1"));
        // The answer has no data part, because an own name needs nothing from the cloud but the
        // acceptance.
        m_cloud.reply(kMyNamePath, CloudReply::envelope(kOk));
        QPointer<RecordMyNameEditDialog> dialog = openMine();
        QSignalSpy confirms(dialog.data(), &BasePopupDialog::sg_confirmBase);
        QSignalSpy done(dialog.data(), &RecordMyNameEditDialog::sg_editSucc);
        nameField(dialog)->selectAll();
        QTest::keyClicks(nameField(dialog), QStringLiteral("Neo"));
        // This is the keypad key, which has to submit just like Key_Return does.
        QTest::keyClick(nameField(dialog), Qt::Key_Enter);
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        QCOMPARE(m_cloud.requests(kMyNamePath).value(0).param(), (QJsonObject{{"name", "Neo"}}));
        QTRY_COMPARE(done.count(), 1);
        // The key submits through the dialog's own path. The confirm signal of the base class must
        // stay silent, or a listener would see one submit twice.
        QCOMPARE(confirms.count(), 0);
        QCOMPARE(UserManager::instance()->userName(), QStringLiteral("Neo"));
        QTRY_VERIFY(dialog.isNull());
    }

    void closedDialogStillStoresAcceptedRename_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("other speaker") << false;
        QTest::newRow("own name") << true;
    }
    void closedDialogStillStoresAcceptedRename()
    {
        QFETCH(bool, own);
        storeCallRecording(QStringLiteral("cloud-1"));
        m_cloud.reply(own ? kMyNamePath : kOtherNamePath, CloudReply::heldBackUntilReleased(acceptedRename()));
        QPointer<BasePopupDialog> dialog;
        if (own)
            dialog = openMine();
        else
            dialog = openOther(QStringLiteral("cloud-1"), QStringLiteral("r7"));
        rename(dialog, QStringLiteral("Neo"));
        QVERIFY(m_cloud.waitForRequests(1, 15000));
        // Cancelled after the request has left and before its answer. The wait for the null
        // pointer then makes sure the dialog is gone when the answer comes, so storing the name
        // cannot depend on the dialog object.
        click(dialog->findChild<ClickLabel *>(QStringLiteral("cancel")));
        QTRY_VERIFY(dialog.isNull());
        m_cloud.releaseHeld();
        if (own) {
            // No dialog is left to send a signal, so the test polls for the result instead.
            QTRY_COMPARE(UserManager::instance()->userName(), QStringLiteral("Neo"));
        } else {
            QTRY_COMPARE(roleNames(), (QStringList{"Me", "Neo", "Other", "Loose"}));
            // Read without a wait, so the times have to be in place by the time the new names can
            // be seen.
            QCOMPARE(recordTimes(), QStringLiteral("cloud-1 1700000999000 1700000999000"));
        }
    }

    void nameDialogGrabs()
    {
        for (bool own : {true, false}) {
            QPointer<BasePopupDialog> dialog;
            if (own)
                dialog = openMine();
            else
                dialog = openOther(QString(), QString());
            // Empty ids will do here, as nothing is submitted in this test.
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
                     own ? QStringLiteral("Edit my name") : QStringLiteral("Edit speaker name"));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("note")) != nullptr, own);
            const QString kind = own ? QStringLiteral("mine") : QStringLiteral("other");
            const QImage filled = WidgetGrab::grab(dialog, kind + QStringLiteral("-filled"));
            QVERIFY(WidgetGrab::hasContent(filled));
            // The sizes a user sees: the panel, the input across it, the buttons at its foot.
            auto *panel = dialog->findChild<QWidget *>(QStringLiteral("root"));
            // The own-name panel is 34 pixels taller. Its input ends at 112, the note band of 58
            // reaches to 170, and the button of 32 plus a margin of 24 give 226. Without the note
            // a gap of 24 replaces the band, which gives 192.
            QCOMPARE(panel->size(), own ? QSize(400, 226) : QSize(400, 192));
            auto *box = panel->findChild<QWidget *>(QStringLiteral("name"));
            // The top is 72, and the width is the 400 of the panel less 24 on either side.
            QCOMPARE(box->geometry(), QRect(24, 24 + 32 + 16, 352, 40));
            QCOMPARE(nameField(dialog)->height(), 40);
            auto *submit = panel->findChild<ClickLabel *>(QStringLiteral("submit"));
            auto *cancel = panel->findChild<ClickLabel *>(QStringLiteral("cancel"));
            QCOMPARE(submit->height(), 32);
            QCOMPARE(cancel->height(), 32);
            // QRect::right() and bottom() name the last pixel inside, hence the extra 1: a margin
            // of 24 in a width of 400 puts the right edge at 375.
            QCOMPARE(submit->geometry().right(), 400 - 24 - 1);
            QCOMPARE(submit->geometry().bottom(), panel->height() - 24 - 1);
            QCOMPARE(submit->x() - (cancel->geometry().right() + 1), 16);
            if (own) {
                // The note under the input, on its grey band, readable in the picture.
                auto *note = panel->findChild<QLabel *>(QStringLiteral("note"));
                QCOMPARE(note->text(), QStringLiteral("This modification will apply to all records"));
                QVERIFY(note->isVisible());
                QCOMPARE(note->parentWidget()->height(), 58);
                QCOMPARE(note->parentWidget()->y(), box->geometry().bottom() + 1);
                // The picture covers the whole dialog, so the label's rectangle is moved into
                // dialog coordinates first.
                const QRect drawn(note->mapTo(dialog, QPoint(0, 0)), note->size());
                // A visible label can still be painted over or cut off. The loops look for one
                // dark pixel in the picture and stop at the first, since the light band alone
                // never gets below 120.
                bool ink = false;
                for (int x = drawn.left(); x <= drawn.right() && !ink; ++x)
                    for (int y = drawn.top(); y <= drawn.bottom() && !ink; ++y)
                        ink = WidgetGrab::pixel(filled, QPoint(x, y)).lightness() < 120;
                QVERIFY2(ink, "the note is not drawn");
                QVERIFY(WidgetGrab::near(filled, note->parentWidget()->mapTo(dialog, QPoint(2, 2)), QColor(0xF9, 0xF9, 0xF9), 8));
            }
            nameField(dialog)->clear();
            const QImage empty = WidgetGrab::grab(dialog, kind + QStringLiteral("-empty"));
            auto *ok = dialog->findChild<ClickLabel *>(QStringLiteral("submit"));
            // Probes 4 pixels from the left edge to miss the caption. The button keeps its blue
            // with an empty field, even though submitting then sends nothing.
            QVERIFY(WidgetGrab::near(empty, ok->mapTo(dialog, QPoint(4, ok->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
            // The input shows its box's grey through it, not a white strip of its own.
            QLineEdit *field = nameField(dialog);
            // A point near the top right corner of the emptied field, away from the text cursor at
            // its left.
            const QPoint inside = field->mapTo(dialog, QPoint(field->width() - 4, 4));
            QVERIFY2(WidgetGrab::near(empty, inside, QColor(0xEE, 0xEE, 0xEE), 8),
                     qPrintable(WidgetGrab::pixel(empty, inside).name()));
            dialog->close();
            QTRY_VERIFY(dialog.isNull());
        }
    }

    void countDialogEmitsStoredCount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("emitted");
        QTest::newRow("nothing stored") << "" << "Auto" << 0;
        QTest::newRow("3") << "3" << "3" << 3;
        // The label and the signal part ways here: a count that is not offered shows as "Auto" but
        // is still sent as 42.
        QTest::newRow("outside the options") << "42" << "Auto" << 42;
        // Text that is no number shows as "Auto" and is sent as 0, the same as nothing stored.
        QTest::newRow("not a number") << "seven" << "Auto" << 0;
    }
    void countDialogEmitsStoredCount()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, emitted);
        // Stored before the dialog is opened, because the dialog shows the count it finds then.
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordRoleCount), stored);
        QPointer<RecordRoleCountSelectDialog> dialog = openCount();
        QSignalSpy counts(dialog.data(), &RecordRoleCountSelectDialog::sg_roleCount);
        QCOMPARE(selectorText(dialog), shown);
        click(dialog->findChild<ClickLabel *>(QStringLiteral("ok")));
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.first().first().toInt(), emitted);
        QTRY_VERIFY(dialog.isNull());
    }

    // A picked count is stored at once and not on OK. Cancel therefore stops the signal but does
    // not take the choice back, and the next dialog starts from it.
    void countPickSurvivesCancel()
    {
        QPointer<RecordRoleCountSelectDialog> dialog = openCount();
        QSignalSpy counts(dialog.data(), &RecordRoleCountSelectDialog::sg_roleCount);
        auto *selector = dialog->findChild<ClickWidget *>(QStringLiteral("selector"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("closed"))));
        click(selector);
        NormalComboxListMenu *menu = dialog->countMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->objectName(), QStringLiteral("role-count"));
        QCOMPARE(menu->size(), QSize(250, 220));
        const QPoint corner = selector->mapToGlobal(QPoint(0, 0));
        // The menu is a window of its own, so its place is compared in screen coordinates: aligned
        // with the selector's left edge and 4 pixels below it.
        QCOMPARE(menu->pos(), QPoint(corner.x(), corner.y() + selector->height() + 4));
        const QImage open = WidgetGrab::grab(dialog, QStringLiteral("open"));
        QVERIFY(WidgetGrab::near(open, selector->mapTo(dialog, QPoint(selector->width() / 2, 2)), QColor(0x08, 0x6D, 0xE6)));
        WidgetGrab::grab(menu, QStringLiteral("menu"));

        // Rows outside the list change nothing.
        emit menu->normalComboxListItemSelected(-1);
        emit menu->normalComboxListItemSelected(9);
        QCOMPARE(storedCount(), QStringLiteral("unset"));
        QCOMPARE(selectorText(dialog), QStringLiteral("Auto"));

        QListWidget *rows = menu->listWidget();
        // Item views receive their mouse events on the viewport, and visualItemRect() uses the
        // viewport's coordinates. Row 4, counted from zero, is the one that reads "5".
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(4)).center());
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(selectorText(dialog), QStringLiteral("5"));
        QCOMPARE(storedCount(), QStringLiteral("5"));
        const QImage closed = WidgetGrab::grab(dialog);
        // The same point that was blue while the menu was open must now be clearly different.
        QVERIFY(WidgetGrab::distance(WidgetGrab::pixel(closed, selector->mapTo(dialog, QPoint(selector->width() / 2, 2))),
                                     QColor(0x08, 0x6D, 0xE6)) > 24);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("selectorText"))->styleSheet(),
                 QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));

        click(dialog->findChild<ClickLabel *>(QStringLiteral("cancel")));
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(counts.count(), 0);

        QPointer<RecordRoleCountSelectDialog> next = openCount();
        QSignalSpy nextCounts(next.data(), &RecordRoleCountSelectDialog::sg_roleCount);
        QCOMPARE(selectorText(next), QStringLiteral("5"));
        // The key goes to the dialog itself and has to act like its OK button.
        QTest::keyClick(next, Qt::Key_Return);
        QCOMPARE(nextCounts.count(), 1);
        QCOMPARE(nextCounts.first().first().toInt(), 5);
        QTRY_VERIFY(next.isNull());
    }
};

// The test class is declared in this source file, so its moc output is included right below.
// Without it the program would not link.
NERBO_UI_TEST_MAIN(TestSpeakerDialogs)
#include "tst_speakerdialogs.moc"
