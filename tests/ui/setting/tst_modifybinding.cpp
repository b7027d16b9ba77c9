// The new phone and e-mail page and the account editing dialogs on their own: entries,
// calling code from the country menu and the IP location, the account texts, pages and relays.

#include "core/paths/CloudUrlPolicy.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/LoginBackButton.h"
#include "ui/LoginCountryComboxListMenu.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/setting/ModifyNameDialog.h"
#include "ui/setting/ModifyPassWordDialog.h"
#include "ui/setting/ModifyPhoneEmailDialog.h"
#include "ui/setting/ModifyStack0Binding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// Calling-code lookup by IP address; the page requests it once it is given the country lists.
const QString kBindingIpPath = QStringLiteral("clientbizservice/user/other/ipLocation");

// Brings a label's pixmap and a resource image to the same size and pixel format, because QImage's
// comparison would otherwise fail on those alone.
QImage bindingImage(const QPixmap &pixmap)
{
    return pixmap.toImage().scaled(QSize(24, 24)).convertToFormat(QImage::Format_ARGB32);
}

// Loads a flag by the name used in the data rows. "empty" is one of these names too, the picture
// expected when a code belongs to no country in the list.
QImage bindingFlag(const QString &name)
{
    return bindingImage(QPixmap(QStringLiteral(":/img/Resources/image/flagIcon/%1.png").arg(name)));
}

// Reads the country list from the application's resources, so expectations follow the shipped
// data. It gives an empty object when the file cannot be opened.
QJsonObject bindingCountries()
{
    QFile file(QStringLiteral(":/json/Resources/json/CountryCode.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Colour and text of the toast in one string, or "none" while the marker set by init() is still
// there. A style without the green RGB text counts as red.
QString bindingToast()
{
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || box->text() == QLatin1String("(none)"))
        return QStringLiteral("none");
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    return (style.contains(QLatin1String("0, 162, 67")) ? QStringLiteral("green ") : QStringLiteral("red ")) + box->text();
}

} // namespace

// Tests the entry page alone and the dialogs around it. Signals of inner pages are often emitted
// by hand, so a dialog's reaction can be checked without a real code or password round trip.
class TestModifyBinding : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of the page and of the dialogs. Resetting it in cleanup() deletes the page, so m_page
    // is valid from init() to cleanup() and no longer.
    std::unique_ptr<QWidget> m_host;
    ModifyStack0Binding *m_page = nullptr;

    // Finds a child by object name and returns null when there is none, so renaming an object in
    // the page breaks the tests that use these helpers.
    QLabel *label(const char *name) const { return m_page->findChild<QLabel *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const { return m_page->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *next() const { return m_page->findChild<QPushButton *>(QStringLiteral("phone-submit")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
    }
    // A new page for each test, so a calling code or text from an earlier one cannot carry over.
    // The toast gets its marker before the page exists.
    void init()
    {
        m_cloud.reset();
        m_host.reset(new QWidget);
        m_host->resize(900, 700);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        Toast::instance(m_host.get());
        Toast::instance()->show(0, QStringLiteral("(none)"));
        m_page = new ModifyStack0Binding(m_host.get());
        m_page->setGeometry(20, 20, 400, 224);
        m_page->show();
    }
    // The page goes before the cloud is settled, so it cannot start another request in between.
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    // Looks at the page before it has any country lists, so the code and flag are its own defaults
    // and not the result of a lookup. In setAccountType() 0 stands for phone and 5 for e-mail.
    void startsOnSingaporeWithTheGivenTitles()
    {
        QCOMPARE(label("codeLabel")->text(), QStringLiteral("+65"));
        QCOMPARE(m_page->m_localCode, QStringLiteral("65"));
        QCOMPARE(bindingImage(label("flagLabel")->pixmap(Qt::ReturnByValue)), bindingFlag(QStringLiteral("Singapore")));
        QVERIFY(!next()->isEnabled());
        m_page->setAccountType(QString(), 0);
        // The title is compared to the last blank: this one ends in a space, and the e-mail title
        // has two spaces before its last word.
        QCOMPARE(label("titleLabel")->text(), QStringLiteral("Enter a new phone "));
        QVERIFY(edit("phoneEdit")->isVisible() && !edit("emailEdit")->isVisible());
        const QImage image = WidgetGrab::grab(m_page, QStringLiteral("phone"));
        QVERIFY(WidgetGrab::hasContent(image));
        // the picker's grey frame left of the number
        QVERIFY(WidgetGrab::near(image, m_page->findChild<QWidget *>(QStringLiteral("countryPicker"))->geometry().topLeft()
                                                + QPoint(4, 20) + m_page->findChild<QWidget *>(QStringLiteral("countryPicker"))->parentWidget()->pos(),
                                 QColor(0xDD, 0xDD, 0xDD)));
        m_page->setAccountType(QString(), 5);
        QCOMPARE(label("titleLabel")->text(), QStringLiteral("Enter a new  email"));
        QVERIFY(!edit("phoneEdit")->isVisible() && edit("emailEdit")->isVisible());
    }

    void ipLocationPresetsTheCode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("flag");
        // Builds the complete reply body, error code included, around one calling code.
        const auto located = [](int code) {
            return QJsonDocument(QJsonObject{{"error_code", "000000"}, {"result", QJsonObject{{"code", code}}}}).toJson();
        };
        // Several rows share code 1, and the last of them after sorting supplies the flag. The
        // sort has to be stable for this row to be predictable.
        QTest::newRow("1: the last code-1 row after sorting") << located(1) << "+1" << "United States of America";
        QTest::newRow("1809") << located(1809) << "+1809" << "Trinidad and Tobago";
        QTest::newRow("233") << located(233) << "+233" << "Uzbekistan";
        // A code that matches no row is still taken over as the calling code, but with the empty
        // flag.
        QTest::newRow("a code in no row") << located(9999) << "+9999" << "empty";
        // Code 0 and a refused request both leave the page on its starting code and flag.
        QTest::newRow("code 0") << located(0) << "+65" << "Singapore";
        QTest::newRow("refused") << QJsonDocument(QJsonObject{{"error_code", "010500"}}).toJson() << "+65" << "Singapore";
    }
    void ipLocationPresetsTheCode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, label);
        QFETCH(QString, flag);
        // The reply already holds its own error code and result, so it is sent through the Raw
        // route. It has to be set before the lists, because setting them triggers the request.
        m_cloud.reply(kBindingIpPath, CloudReply::json(reply), TestCloud::Route::Raw);
        const QJsonObject lists = bindingCountries();
        m_page->setCountryLists(lists.value("commonlyArray").toArray(), lists.value("allArray").toArray());
        QTRY_COMPARE(m_cloud.requests(kBindingIpPath).size(), 1);
        QCOMPARE(m_cloud.requests(kBindingIpPath).first().method, QStringLiteral("GET"));
        // The column variable hides the member function of the same name, hence this->.
        QTRY_COMPARE(this->label("codeLabel")->text(), label);
        // In the rows that keep +65 the label is right from the start. The pause gives the reply
        // time to arrive, and the second check catches a change made by it.
        QTest::qWait(100);
        QCOMPARE(this->label("codeLabel")->text(), label);
        // The stored code has no plus sign: "+1809" is kept as "1809".
        QCOMPARE(m_page->m_localCode, label.mid(1));
        QCOMPARE(bindingImage(this->label("flagLabel")->pixmap(Qt::ReturnByValue)), bindingFlag(flag));
        // the full list is sorted stably by calling code
        int previous = 0;
        for (const QJsonValue &row : m_page->m_allCountries) {
            // Equal neighbours are allowed because countries can share a calling code; a smaller
            // number after a larger one is not.
            QVERIFY(row["country_code"].toInt() >= previous);
            previous = row["country_code"].toInt();
        }
        // Sorting must not drop or merge rows, so the page's list stays as long as the one in the
        // resource.
        QCOMPARE(m_page->m_allCountries.size(), lists.value("allArray").toArray().size());
    }

    void phoneEntryTakesOnlyElevenDigits()
    {
        m_page->setAccountType(QString(), 0);
        // The letter and the blank are refused, which leaves the 14 digits 12345678901234. The
        // entry stops after eleven, at 12345678901.
        QTest::keyClicks(edit("phoneEdit"), QStringLiteral("12a34 5678901234"));
        QCOMPARE(edit("phoneEdit")->text(), QStringLiteral("12345678901"));
        QVERIFY(next()->isEnabled());
        m_page->clearInput();
        QVERIFY(!next()->isEnabled());
    }

    // An account is a plus sign, the calling code filled with zeros to four digits, then the
    // number: code 7 with 9161234567 becomes +00079161234567, while 1264 already has four digits
    // and stays as it is.
    void nextBuildsTheAccount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("toast");
        QTest::newRow("code 7") << 0 << "RU +7" << "9161234567" << "+00079161234567" << "none";
        QTest::newRow("code 852") << 0 << "HK +852" << "61234567" << "+085261234567" << "none";
        QTest::newRow("code 1264") << 0 << "AI +1264" << "5551234" << "+12645551234" << "none";
        QTest::newRow("picked +44") << 0 << "GB +44" << "7700900" << "+00447700900" << "none";
        // Return with no number typed still reports an account made of the code alone. The page
        // does not stop it, so whoever receives the signal has to expect it.
        QTest::newRow("starting code, no number") << 0 << "" << "" << "+0065" << "none";
        QTest::newRow("two-letter ending") << 5 << "" << "a@b.co" << "a@b.co" << "none";
        // An ending of one letter is refused with a toast, and no account is reported.
        QTest::newRow("one-letter ending") << 5 << "" << "a@b.c" << "" << "red Please enter the correct email address";
        QTest::newRow("blank refused while typing") << 5 << "" << "a b@c.de" << "ab@c.de" << "none";
    }
    void nextBuildsTheAccount()
    {
        QFETCH(int, type);
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(QString, account);
        QFETCH(QString, toast);
        m_page->setAccountType(QStringLiteral("old@example.com"), type);
        // Feeds the slot the text of a menu row instead of opening the menu. An empty row keeps
        // the starting code.
        if (!row.isEmpty())
            m_page->on_showCountryListItemSelected(QIcon(), row);
        // The code is whatever follows from the last plus sign, so "HK +852" gives "+852".
        if (!row.isEmpty())
            QCOMPARE(label("codeLabel")->text(), row.mid(row.lastIndexOf('+')));
        QSignalSpy checked(m_page, &ModifyStack0Binding::sg_userCheck);
        QLineEdit *entry = edit(type == 0 ? "phoneEdit" : "emailEdit");
        QTest::keyClicks(entry, typed);
        // Return works also while Next is disabled
        QTest::keyClick(m_page, Qt::Key_Return);
        QCOMPARE(bindingToast(), toast);
        // An empty expected account means the entry was refused, so the signal must not have been
        // emitted at all.
        if (account.isEmpty()) {
            QCOMPARE(checked.size(), 0);
            return;
        }
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.first().at(0).toString(), account);
        QCOMPARE(checked.first().at(1).toInt(), type);
        // Next is clicked just when it is enabled, and then has to report once more. In the row
        // without a number it stays disabled and Return remains the one way through.
        if (next()->isEnabled()) {
            QTest::mouseClick(next(), Qt::LeftButton);
            QCOMPARE(checked.size(), 2);
        }
    }

    void countryMenuPicksACodeAndGoesWhenHidden()
    {
        const QJsonObject lists = bindingCountries();
        m_page->setCountryLists(lists.value("commonlyArray").toArray(), lists.value("allArray").toArray());
        m_page->setAccountType(QString(), 0);
        auto *picker = m_page->findChild<QWidget *>(QStringLiteral("countryPicker"));
        QTest::mouseClick(picker, Qt::LeftButton);
        // The menu is expected to delete itself after the choice. A guarded pointer turns null
        // then, where a plain one would dangle.
        QPointer<LoginCountryComboxListMenu> menu = m_page->countryMenu();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->width(), picker->width() + 50);
        // The menu opens 4 pixels below the picker, compared in screen coordinates because it is
        // placed there as a window of its own.
        QCOMPARE(menu->pos(), picker->mapToGlobal(QPoint(0, picker->height() + 4)));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(menu, QStringLiteral("country-menu"))));
        QListWidget *list = menu->listWidget();
        QListWidgetItem *germany = nullptr;
        // Stops at the first match. The plus sign is part of the ending searched for, so a longer
        // code that merely ends in 49 does not match.
        for (int i = 0; i < list->count() && !germany; ++i)
            if (list->item(i)->text().endsWith(QLatin1String("+49")))
                germany = list->item(i);
        QVERIFY(germany);
        // Item rectangles are in the coordinates of the list's viewport, so the click goes to the
        // viewport and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(germany).center());
        QCOMPARE(label("codeLabel")->text(), QStringLiteral("+49"));
        QCOMPARE(m_page->m_localCode, QStringLiteral("49"));
        // The deletion may need a turn of the event loop, so this waits for the pointer to become
        // null.
        QTRY_VERIFY(!menu);
    }

    // Each entry's clear icon shows while the entry holds text and empties it; the entry's
    // row wears a 2 px #BBBBBB border while the entry has the focus, its thin one otherwise.
    void clearIconsAndTheFocusBorder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << 0 << "inputPhoneWidget" << "phoneEdit" << "0712";
        QTest::newRow("e-mail") << 5 << "m_emailCodeW" << "emailEdit" << "a@b.cd";
    }
    void clearIconsAndTheFocusBorder()
    {
        QFETCH(int, type);
        QFETCH(QString, rowName);
        QFETCH(QString, editName);
        QFETCH(QString, text);
        m_page->setAccountType(QString(), type);
        auto *row = m_page->findChild<QWidget *>(rowName);
        QVERIFY(row);
        QLineEdit *entry = edit(qPrintable(editName));
        // Both clear icons carry the same object name, so the search starts at the entry's row and
        // not at the page.
        auto *cross = row->findChild<ClickLabel *>(QStringLiteral("phone-clear"));
        QVERIFY(cross);
        QVERIFY(!cross->isVisible());
        QTest::keyClicks(entry, text);
        QVERIFY(cross->isVisible());
        QVERIFY(next()->isEnabled());

        // One pixel in from the left edge at half height. A 2 px border covers columns 0 and 1 and
        // so reaches this point, while a 1 px border ends before it.
        const QPoint edge(1, row->height() / 2);
        const QColor focusBorder(0xBB, 0xBB, 0xBB);
        // The focus events are sent by hand, so the test does not depend on the window system
        // making the test window active.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(entry, &in);
        QVERIFY(WidgetGrab::near(WidgetGrab::grab(row, QStringLiteral("focused")), edge, focusBorder, 12));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(entry, &out);
        const QImage resting = WidgetGrab::grab(row, QStringLiteral("resting"));
        QVERIFY(!WidgetGrab::near(resting, edge, focusBorder, 12));
        // The two greys, 0xBB (187) and 0xEE (238), are 51 apart, more than the values 12 and 24
        // passed to the two checks together, so one pixel cannot satisfy both.
        QVERIFY(WidgetGrab::near(resting, edge, QColor(0xEE, 0xEE, 0xEE), 24));

        // Emptying the entry through its icon has to hide the icon and disable Next again, just as
        // if the text had been deleted by hand.
        QTest::mouseClick(cross, Qt::LeftButton);
        QCOMPARE(entry->text(), QString());
        QVERIFY(!cross->isVisible());
        QVERIFY(!next()->isEnabled());
    }

    void addressDialogShowsTheAccountAndItsPages_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("shown");
        // The reverse of building an account: the four digits after the plus lose their leading
        // zeros and a blank separates the number, so +0086 becomes +86, while +1264 keeps its four
        // digits.
        QTest::newRow("+0086") << "+008613800000000" << 0 << "+86 13800000000";
        QTest::newRow("+0020") << "+00201001234567" << 0 << "+20 1001234567";
        QTest::newRow("+1264") << "+12645551234" << 0 << "+1264 5551234";
        QTest::newRow("e-mail") << "ann@example.com" << 5 << "ann@example.com";
    }
    void addressDialogShowsTheAccountAndItsPages()
    {
        QFETCH(QString, account);
        QFETCH(int, type);
        QFETCH(QString, shown);
        ModifyPhoneEmailDialog dialog(m_host.get());
        dialog.initData(account, type);
        QCOMPARE(dialog.m_stack1VerifyOld->m_titleLabel->text(), type == 0 ? QStringLiteral("Modify phone") : QStringLiteral("Modify Email"));
        // Both code pages get the tip from initData(), so it must be right on each before either
        // is shown.
        for (Stack1Verify *page : {dialog.m_stack1VerifyOld, dialog.m_stack1Verify})
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("tipLabel"))->text(),
                     QStringLiteral("Verification code has been sent to ") + shown);
        dialog.stackChange(0);
        dialog.showPop();
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&dialog, QStringLiteral("old-code"))));
        // The code page for the old address comes first, so it has no back control.
        QVERIFY(!dialog.m_stack1VerifyOld->m_backWidget->isVisible());
        // Least panel height for each page index: the code for the old address, the new entry, the
        // code for the new address, the password. The order must match the stack's.
        const int heights[] = {311, 224, 311, 338};
        for (int page = 0; page < 4; ++page) {
            dialog.stackChange(page);
            QCOMPARE(dialog.findChild<QStackedWidget *>()->currentIndex(), page);
            // The page table's height, or more where the page's texts need it (the e-mail code
            // page's spam hint).
            const QWidget *panel = dialog.findChild<QStackedWidget *>()->parentWidget();
            QCOMPARE(panel->width(), 448);
            QVERIFY2(panel->height() >= heights[page], qPrintable(QString::number(panel->height())));
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&dialog, QStringLiteral("page%1").arg(page))));
        }
    }

    // With no old address there is nothing to verify, so the dialog opens on page 1, the new
    // entry.
    void addressDialogWithNothingBound()
    {
        ModifyPhoneEmailDialog dialog(m_host.get());
        dialog.initData(QString(), 5);
        QCOMPARE(dialog.m_stack1VerifyOld->m_titleLabel->text(), QStringLiteral("Please enter the verification code"));
        QCOMPARE(dialog.m_stack1Verify->m_titleLabel->text(), QStringLiteral("Please enter the verification code"));
        dialog.stackChange(1);
        dialog.showPop();
        // isHidden() tells whether the widget itself was hidden. isVisible() would not do for the
        // new code page checked next, since a page that is not current in the stack is never
        // visible.
        QVERIFY(dialog.m_stack0Binding->findChild<LoginBackButton *>()->isHidden());
        QVERIFY(!dialog.m_stack1Verify->m_backWidget->isHidden());
        // a second showing starts empty: the codes of pages 0 and 2 and both entries
        QTest::keyClicks(dialog.m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit")), QStringLiteral("x@y.zz"));
        // Both entries are filled although just one belongs to the current type, because a second
        // showing has to clear both.
        QTest::keyClicks(dialog.m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("phoneEdit")), QStringLiteral("0712"));
        for (Stack1Verify *page : {dialog.m_stack1VerifyOld, dialog.m_stack1Verify})
            for (int box = 1; box <= 3; ++box)
                QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("codeBox%1").arg(box)), QString::number(box));
        dialog.closePop();
        dialog.showPop();
        QCOMPARE(dialog.m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("emailEdit"))->text(), QString());
        QCOMPARE(dialog.m_stack0Binding->findChild<QLineEdit *>(QStringLiteral("phoneEdit"))->text(), QString());
        // Three boxes were filled on each code page, but all six are checked, so a digit that
        // moved to another box would be noticed.
        for (Stack1Verify *page : {dialog.m_stack1VerifyOld, dialog.m_stack1Verify})
            for (int box = 1; box <= 6; ++box)
                QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("codeBox%1").arg(box))->text(), QString());
    }

    // The order is the point: whoever receives the password may open another window at once, so
    // the dialog has to be hidden by then.
    void passwordPageClosesBeforeItReports()
    {
        ModifyPhoneEmailDialog dialog(m_host.get());
        dialog.initData(QString(), 5);
        dialog.stackChange(3);
        dialog.showPop();
        bool hiddenWhenReported = false;
        QString reported;
        connect(&dialog, &ModifyPhoneEmailDialog::sg_stack2CodeChecked, this, [&](QString password) {
            // Read inside the handler, at the moment of the report. Looking at the dialog after
            // the emit would not show which came first.
            hiddenWhenReported = !dialog.isVisible();
            reported = password;
        });
        QSignalSpy closed(&dialog, &ModifyPhoneEmailDialog::sg_onclosePop);
        emit dialog.m_stack2ConfirmPassword->sg_loging(QStringLiteral("Abcdefg1"));
        QCOMPARE(reported, QStringLiteral("Abcdefg1"));
        QVERIFY(hiddenWhenReported);
        // Closing must be announced once, although the page's signal both closes the dialog and
        // reports the password.
        QCOMPARE(closed.size(), 1);
    }

    // This dialog opens on page 1, the code. The back signals lead from 2 to 1 and from 1 to 0,
    // and the panel takes a new height with each page: 303, 311 and 332 pixels for pages 0 to 2.
    void passwordDialogPagesAndBacks()
    {
        ModifyPassWordDialog dialog(m_host.get());
        QStackedWidget *stack = dialog.findChild<QStackedWidget *>();
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(stack->parentWidget()->size(), QSize(448, 311));
        dialog.stackChange(2);
        QCOMPARE(stack->parentWidget()->size(), QSize(448, 332));
        emit qobject_cast<Stack2ConfirmPassword *>(stack->widget(2))->sg_black();
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(stack->parentWidget()->size(), QSize(448, 311));
        emit qobject_cast<Stack1Verify *>(stack->widget(1))->sg_black();
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(stack->parentWidget()->size(), QSize(448, 303));
        // Despite their names these two are signals of the dialog, so a spy can record them.
        QSignalSpy code(&dialog, &ModifyPassWordDialog::on_stack1CodeChecked);
        QSignalSpy password(&dialog, &ModifyPassWordDialog::on_stack2CodeChecked);
        // The stack is on page 0 here, so both relays have to work whichever page is current.
        emit qobject_cast<Stack1Verify *>(stack->widget(1))->sg_loging(QStringLiteral("123456"));
        emit qobject_cast<Stack2ConfirmPassword *>(stack->widget(2))->sg_loging(QStringLiteral("Abcdefg1"));
        // value(0) twice gives an empty variant when nothing was emitted, so a missing relay fails
        // the comparison instead of crashing.
        QCOMPARE(code.value(0).value(0).toString(), QStringLiteral("123456"));
        QCOMPARE(password.value(0).value(0).toString(), QStringLiteral("Abcdefg1"));
    }

    void nameDialogLimitsAndSendsUntrimmed()
    {
        ModifyNameDialog dialog(m_host.get());
        dialog.showPop();
        auto *entry = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        // 31 characters are typed and the entry keeps 30.
        QTest::keyClicks(entry, QString(31, QLatin1Char('n')));
        QCOMPARE(entry->text().size(), 30);
        QSignalSpy named(&dialog, &ModifyNameDialog::sg_modifyName);
        // A name of blanks goes out as it is. The dialog neither trims nor refuses it, so the
        // receiver of the signal has to decide about it.
        entry->setText(QStringLiteral("   "));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
        QCOMPARE(named.value(0).value(0).toString(), QStringLiteral("   "));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&dialog, QStringLiteral("name"))));
    }

    void nameDialogLooks()
    {
        ModifyNameDialog dialog(m_host.get());
        dialog.showPop();
        // Positions and colours are measured below, and the layout has its final geometry only
        // when the window has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *entry = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        auto *done = dialog.findChild<QPushButton *>(QStringLiteral("phone-submit"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancel"));
        // Distance from the bottom of the entry to the top of the button. Both are mapped to the
        // dialog because they may have different parents.
        QCOMPARE(done->mapTo(&dialog, QPoint(0, 0)).y() - entry->mapTo(&dialog, QPoint(0, entry->height())).y(), 32);
        QVERIFY(done->isDefault());
        QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
        // the hint stays grey whichever of the two entry styles was set last
        entry->setPlaceholderText(QStringLiteral("WWWWWWWW"));
        // The first pass measures the untouched hint, the second the hint after text was typed and
        // cleared, when the other entry style has been applied in between.
        for (const QString &typed : {QString(), QStringLiteral("x")}) {
            entry->setText(typed);
            entry->clear();
            const QImage image = WidgetGrab::grab(&dialog, typed.isEmpty() ? QStringLiteral("hint") : QStringLiteral("hint-after-typing"));
            const QRect hint = entry->geometry().translated(entry->parentWidget()->mapTo(&dialog, QPoint(0, 0)));
            // Smoothed glyph edges are lighter than the text colour itself, so the darkest pixel
            // found is the best measure of it. The wide letters of the hint give strokes solid
            // enough for that.
            QColor darkest = Qt::white;
            // right of the text cursor
            for (int x = hint.left() + 16; x < hint.left() + 110; ++x)
                for (int y = hint.top(); y < hint.bottom(); ++y) {
                    // The grabbed image can have more pixels than the dialog on a scaled screen:
                    // with a dialog 500 wide and an image of 1000, x = 100 is read at 200.
                    const QColor c = image.pixelColor(x * image.width() / dialog.width(), y * image.height() / dialog.height());
                    if (c.lightness() < darkest.lightness())
                        darkest = c;
                }
            // 153 is 0x99, so each channel may lie between 141 and 165. A hint drawn in the colour
            // of typed text would fall outside if that colour is darker.
            QVERIFY2(qAbs(darkest.red() - 153) <= 12 && qAbs(darkest.green() - 153) <= 12 && qAbs(darkest.blue() - 153) <= 12,
                     qPrintable(darkest.name()));
        }
    }
};

NERBO_UI_TEST_MAIN(TestModifyBinding)
#include "tst_modifybinding.moc"
