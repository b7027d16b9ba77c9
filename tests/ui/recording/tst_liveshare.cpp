/*
 * Drives the live-share dialog the way a user does and checks what it shows, what it copies and
 * how it closes. The tests work through ShareDialogUnderTest, which hands a link and password to
 * the dialog, shows it over a fresh ShareHost window and counts its close signals. Parts of the
 * dialog are found by object name, so those names must match between the dialog and this test. The
 * clipboard, the usage-event table and the Toast belong to the whole process, so init() empties
 * the first two before each test.
 */
#include "store/db/Dbmanager.h"
#include "store/db/OpCodeDAO.h"
#include "support/LogCapture.h"
#include "support/ui/QrCodeReader.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"

#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// A stand-in for the main window.
class ShareHost : public QWidget
{
public:
    ShareHost()
    {
        // The selector in the style sheet matches this name. A style sheet also reaches child
        // widgets, and the name keeps the white background from being applied to the dialogs
        // opened over the host.
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // Asks Qt to paint the style sheet's background for a QWidget subclass that has no
        // paintEvent of its own.
        setAttribute(Qt::WA_StyledBackground);
        // The window stands away from the screen's origin, so comparing the enlarged view's
        // geometry with the host's checks the position as well as the size.
        setGeometry(120, 90, 1065, 724);
    }
};

// Returns one line per stored event, id and value joined by a space. The space is there even when
// the value is empty, so such an event reads "K0066 " with a trailing space.
QStringList usageEvents()
{
    QStringList lines;
    for (const OpCodeEntity &e : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        lines << e.EVENTID + QLatin1Char(' ') + e.EVENTVALUE;
    return lines;
}

// Sends a press with no release to the middle of the widget. A test that uses it passes only if
// the widget reacts to the press itself; the share button gets a full mouseClick instead.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

struct ShareDialogUnderTest
{
    explicit ShareDialogUnderTest(QWidget *host) : dialog(new RecordLiveShareDialog(host))
    {
        // The dialog is also the connection's context object, so the connection ends with the
        // dialog.
        QObject::connect(dialog, &RecordLiveShareDialog::sg_onclosePop, dialog, [this] { ++closes; });
    }
    // Runs at the end of a test, before cleanup() destroys the host that is the dialog's parent.
    // Had the dialog already been deleted, the QPointer would be null and the delete would do
    // nothing.
    ~ShareDialogUnderTest() { delete dialog; }

    // Texts first, then the code, then the pop-up, so the dialog is complete when it appears. It
    // may be called again on the same dialog for a second share.
    void share(const QString &url, const QString &password)
    {
        dialog->setShareInfo(url, password);
        dialog->setQrCode(true, url);
        dialog->showPop();
    }
    // Searches all descendants and gives null unless both the name and the type match.
    QLabel *label(const char *name) const { return dialog->findChild<QLabel *>(QLatin1String(name)); }
    QWidget *widget(const char *name) const { return dialog->findChild<QWidget *>(QLatin1String(name)); }

    // Becomes null when the dialog is destroyed, which lets a test check that closing only hides
    // it.
    QPointer<RecordLiveShareDialog> dialog;
    int closes = 0;
};

} // namespace

// The live-share dialog: its QR code read back by a decoder, the shown and copied texts, the
// ways out, and the enlarged code.
class TestLiveShare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The database has to be up before init() asks it for the event table.
        QVERIFY(Dbmanager::instance()->init());
        // Toast is one instance for the process, so this holds for every test. The copy test reads
        // the toast's text after the click, when it must still be up.
        Toast::instance()->setDuration(60000);
    }

    void init()
    {
        m_host.reset(new ShareHost);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        // usageEvents() is compared as a whole list, so a row left by an earlier test or an
        // earlier run would fail the comparison.
        Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
        // Several copy rows expect the same text. Without clearing, a copy that did nothing could
        // pass on what the row before it left.
        QApplication::clipboard()->clear();
    }
    void cleanup() { m_host.reset(); }

    void theCodeReadsBackAsTheLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("short") << "https://live.example.test/s/Ab3x9";
        // The prefix has 40 characters and each round adds 4, so the loop stops after 40 rounds at
        // exactly 200.
        QString longLink = QStringLiteral("https://live.example.test/share/view?id=");
        while (longLink.size() < 200)
            longLink += QStringLiteral("x7Q2");
        QTest::newRow("200 characters") << longLink.left(200);
        QTest::newRow("non-ASCII") << QStringLiteral("https://live.example.test/会议/记录?name=Überblick&ключ=значение");
    }
    void theCodeReadsBackAsTheLink()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        QFETCH(QString, url);
        ShareDialogUnderTest share(m_host.get());
        // Taken before share(), so the later comparison proves that the label's picture was
        // replaced.
        const QImage placeholder = share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage();
        share.share(url, QStringLiteral("4821"));
        const QImage code = share.dialog->qrImage();
        QCOMPARE(code.size(), QSize(200, 200));
        QVERIFY(share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage() != placeholder);
        // QImage's comparison also looks at the pixel format, and the trip through a pixmap may
        // change it, so both are brought to one format first.
        QCOMPARE(share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB888),
                 code.convertToFormat(QImage::Format_RGB888));
        // Black on white, no quiet zone: the finder pattern starts in the corner.
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(code.pixelColor(code.width() - 1, 0), QColor(Qt::black));
        // The decoder gives bytes. Comparing them with the link's UTF-8 form makes the non-ASCII
        // row check the encoding too.
        QCOMPARE(QrCodeReader::read(code), url.toUtf8());
        WidgetGrab::grab(share.dialog, QStringLiteral("shared"));
    }

    // At the lowest error correction a 17-byte link still fits the smallest code (21
    // modules a side); any higher level needs the next size up (25).
    void theCodeUsesTheLowestErrorCorrection_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("modules");
        QTest::newRow("17 bytes") << "https://a.test/12" << 21;
        // One byte past the smallest code's capacity. The row also shows that the measurement
        // below can tell 25 modules from 21.
        QTest::newRow("18 bytes") << "https://a.test/123" << 25;
    }
    void theCodeUsesTheLowestErrorCorrection()
    {
        QFETCH(QString, url);
        QFETCH(int, modules);
        // Guards the rows themselves: a link edited to another length would no longer sit on the
        // boundary.
        QCOMPARE(url.toUtf8().size(), modules == 21 ? 17 : 18);
        ShareDialogUnderTest share(m_host.get());
        share.share(url, QString());
        const QImage code = share.dialog->qrImage();
        QCOMPARE(code.size(), QSize(200, 200));
        // The finder pattern's top edge: seven dark modules from the corner.
        int run = 0;
        // A light module follows the seven dark ones, so the run ends there. At 21 modules a
        // module is 200 / 21 = 9.5 px and the run about 67 px, and 7 * 200 / 67 = 20.9 rounds to
        // 21. At 25 modules the run is 56 px, which gives 25 exactly.
        while (run < code.width() && code.pixelColor(run, 0) == QColor(Qt::black))
            ++run;
        QVERIFY(run > 0);
        QCOMPARE(qRound(7.0 * code.width() / run), modules);
    }

    void aLinkTooLongForAnyCodeLeavesThePlaceholder()
    {
        ShareDialogUnderTest share(m_host.get());
        const QImage placeholder = share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!placeholder.isNull());
        // The prefix has 26 characters, so the link is 8000 bytes long. The largest QR code holds
        // 2953 bytes.
        const QString url = QStringLiteral("https://live.example.test/") + QString(8000 - 26, QLatin1Char('k'));
        LogCapture log;
        share.share(url, QString());
        QVERIFY(share.dialog->qrImage().isNull());
        QCOMPARE(share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage(), placeholder);
        // The log must give the size of the link that did not fit, but not repeat the link, which
        // the next check looks for by a run of its filler.
        QVERIFY(log.contains(QStringLiteral("8000 bytes")));
        QVERIFY(!log.contains(QStringLiteral("kkkkkkkkkk")));
        QCOMPARE(share.label("linkLabel")->text(), url.left(25) + QStringLiteral("..."));

        // After a good code, a link that does not fit does not leave the old code up.
        share.dialog->setQrCode(true, QStringLiteral("https://live.example.test/s/1"));
        QVERIFY(!share.dialog->qrImage().isNull());
        share.dialog->setQrCode(true, url);
        QVERIFY(share.dialog->qrImage().isNull());
        QCOMPARE(share.label("qrLabel")->pixmap(Qt::ReturnByValue).toImage(), placeholder);
        // Not asked to show: nothing changes.
        share.dialog->setQrCode(false, QStringLiteral("https://live.example.test/s/1"));
        // The call before left no image, so null here means the short link passed with false was
        // not encoded.
        QVERIFY(share.dialog->qrImage().isNull());
    }

    void theLabelsShowLinkAndPasswordAsPlainText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shownLink");
        // The label takes the first 25 characters and adds the dots whatever the length, so even a
        // short or empty link ends in "...".
        QTest::newRow("long link") << "https://live.example.test/share/abcdef" << "4821" << "https://live.example.test...";
        QTest::newRow("short link") << "https://a.test/x" << "4821" << "https://a.test/x...";
        QTest::newRow("exactly 25") << "https://live.example.test" << "" << "https://live.example.test...";
        QTest::newRow("empty reply") << "" << "" << "...";
        // 24 characters, so the markup is shown whole. A label that guessed the format would
        // render the tags instead of showing them.
        QTest::newRow("markup") << "<b>x</b><img src=/etc/x>" << "<i>pw</i>" << "<b>x</b><img src=/etc/x>...";
    }
    void theLabelsShowLinkAndPasswordAsPlainText()
    {
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(QString, shownLink);
        ShareDialogUnderTest share(m_host.get());
        share.share(url, password);
        QVERIFY(QTest::qWaitForWindowExposed(share.dialog));
        QCOMPARE(share.label("linkLabel")->text(), shownLink);
        QCOMPARE(share.label("linkLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(share.label("passwordLabel")->text(), password);
        QCOMPARE(share.label("passwordLabel")->textFormat(), Qt::PlainText);
        // isVisible() is true only when all parents are shown too, hence the wait for the window
        // above. Without a password both the caption and the field go, while the panel keeps its
        // size.
        QCOMPARE(share.widget("passwordCaption")->isVisible(), !password.isEmpty());
        QCOMPARE(share.widget("key-container")->isVisible(), !password.isEmpty());
        QCOMPARE(share.dialog->findChild<QWidget *>(QStringLiteral("root"))->size(), QSize(400, 584));
        const QImage panel = WidgetGrab::grab(share.dialog->findChild<QWidget *>(QStringLiteral("root")), QStringLiteral("panel"));
        QVERIFY(WidgetGrab::hasContent(panel));
        // The blue copy button, the grey QR card.
        QWidget *button = share.widget("copyShareInfo");
        // Three pixels in from the left edge at half height, away from the caption in the middle
        // of the button and from its corners.
        QVERIFY(WidgetGrab::near(panel, button->mapTo(share.widget("root"), QPoint(3, button->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
        QWidget *card = share.widget("qrcodeW");
        QVERIFY(WidgetGrab::near(panel, card->mapTo(share.widget("root"), QPoint(10, 10)), QColor(0xF4, 0xF4, 0xF4)));
    }

    void aLinkOfWideCharactersIsShortenedFurtherToItsLabel()
    {
        ShareDialogUnderTest share(m_host.get());
        const QString url = QString(40, QLatin1Char('W'));
        share.share(url, QStringLiteral("4821"));
        QVERIFY(QTest::qWaitForWindowExposed(share.dialog));
        QLabel *link = share.label("linkLabel");
        const QString shown = link->text();
        QVERIFY2(shown.endsWith(QLatin1String("...")), qPrintable(shown));
        // Cutting at 25 characters would give 28 with the dots. Fewer than 28 shows the second cut
        // by width, and more than 3 shows that some of the link is left.
        QVERIFY2(shown.size() < 28 && shown.size() > 3, qPrintable(shown));
        QVERIFY(url.startsWith(shown.chopped(3)));
        // The layout check of the grab (at both fonts) holds the shown text to the label.
        WidgetGrab::grab(share.widget("root"), QStringLiteral("wide-link"));
        // Copying still takes the whole link.
        press(share.widget("copyLink"));
        QCOMPARE(QApplication::clipboard()->text(), url);
    }

    void copiesPutTheExactTextsOnTheClipboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("closes");
        const QString url = QStringLiteral("https://live.example.test/s/Ab3x9");
        const QString info = QStringLiteral("Access the transcribed text via this address:") + url;
        // The first column is either the object name of the widget to press or the word for a key.
        // Only copying the sharing info closes the dialog.
        QTest::newRow("link") << "copyLink" << "4821" << url << false;
        QTest::newRow("password") << "copyPassword" << "4821" << "4821" << false;
        QTest::newRow("sharing info") << "copyShareInfo" << "4821" << info + QStringLiteral("\npassword:4821") << true;
        QTest::newRow("sharing info by Return") << "return" << "4821" << info + QStringLiteral("\npassword:4821") << true;
        QTest::newRow("sharing info by Enter") << "enter" << "4821" << info + QStringLiteral("\npassword:4821") << true;
        // With no password the whole second line is left out, its line break included.
        QTest::newRow("sharing info, no password") << "copyShareInfo" << "" << info << true;
    }
    void copiesPutTheExactTextsOnTheClipboard()
    {
        QFETCH(QString, how);
        QFETCH(QString, password);
        QFETCH(QString, clipboard);
        QFETCH(bool, closes);
        ShareDialogUnderTest share(m_host.get());
        share.share(QStringLiteral("https://live.example.test/s/Ab3x9"), password);
        QVERIFY(QTest::qWaitForWindowActive(share.dialog));
        // Qt gives Return and the keypad's Enter different key codes, so each has a row of its
        // own.
        if (how == QLatin1String("return"))
            QTest::keyClick(share.dialog, Qt::Key_Return);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(share.dialog, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("copyShareInfo"))
            QTest::mouseClick(share.widget("copyShareInfo"), Qt::LeftButton);
        else
            press(share.widget(qPrintable(how)));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QVERIFY(Toast::instance()->dialog());
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Copied"));
        QCOMPARE(share.dialog->isVisible(), !closes);
        QCOMPARE(share.closes, closes ? 1 : 0);
        // Only the sharing-info copies record a usage event; copying the link or the password
        // alone must leave the table empty.
        QCOMPARE(usageEvents(), closes ? QStringList{QStringLiteral("K0066 ")} : QStringList{});
    }

    void everyWayOutEmitsTheCloseOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("outside press") << "outside";
        QTest::newRow("close icon") << "icon";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("copy sharing info") << "copy";
    }
    void everyWayOutEmitsTheCloseOnce()
    {
        QFETCH(QString, how);
        ShareDialogUnderTest share(m_host.get());
        share.share(QStringLiteral("https://live.example.test/s/Ab3x9"), QStringLiteral("4821"));
        QVERIFY(QTest::qWaitForWindowActive(share.dialog));
        // The press goes to the dialog itself near its corner, which is outside the panel.
        if (how == QLatin1String("outside"))
            QTest::mousePress(share.dialog, Qt::LeftButton, {}, QPoint(10, 10));
        else if (how == QLatin1String("icon"))
            press(share.widget("closePop"));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(share.dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(share.widget("copyShareInfo"), Qt::LeftButton);
        QVERIFY(!share.dialog->isVisible());
        QCOMPARE(share.closes, 1);
        // The dialog is hidden by now. Neither another Escape nor a direct closePop() may emit the
        // signal a second time.
        QTest::keyClick(share.dialog, Qt::Key_Escape);
        share.dialog->closePop();
        QCOMPARE(share.closes, 1);
        // Kept for the next share, which shows its own link.
        QVERIFY(share.dialog);
        share.share(QStringLiteral("https://b.test/2"), QString());
        QVERIFY(share.dialog->isVisible());
        QCOMPARE(share.label("linkLabel")->text(), QStringLiteral("https://b.test/2..."));
    }

    void theEnlargedCodeCoversTheWindowAndOneClickHidesIt()
    {
        ShareDialogUnderTest share(m_host.get());
        share.share(QStringLiteral("https://live.example.test/s/Ab3x9"), QStringLiteral("4821"));
        QVERIFY(QTest::qWaitForWindowExposed(share.dialog));
        press(share.widget("qrLabel"));
        RecordLiveShareQrCodeDialog *enlarged = share.dialog->enlargedDialog();
        QVERIFY(enlarged);
        QVERIFY(QTest::qWaitForWindowExposed(enlarged));
        // The enlarged view lies exactly over the host window, and its surface fills it.
        QCOMPARE(enlarged->geometry(), m_host->geometry());
        QWidget *surface = enlarged->findChild<QWidget *>(QStringLiteral("qrSurface"));
        QCOMPARE(surface->size(), m_host->size());
        QVERIFY(!enlarged->findChild<QWidget *>(QStringLiteral("closePop")));
        auto *code = enlarged->findChild<QLabel *>(QStringLiteral("qrCode"));
        QCOMPARE(code->pixmap(Qt::ReturnByValue).size(), QSize(600, 600));
        QCOMPARE(code->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::black));
        const QImage picture = WidgetGrab::grab(enlarged, QStringLiteral("enlarged"));
        QVERIFY(WidgetGrab::hasContent(picture));
        // The overlay lets the window show through around the card.
        QVERIFY(WidgetGrab::pixel(picture, QPoint(5, 5)).alpha() < 8);
        // Two pixels in from the code's corner is still inside the dark finder pattern, but clear
        // of any blending at the edge.
        const QPoint codeCorner = code->mapTo(enlarged, QPoint(0, 0));
        QVERIFY(WidgetGrab::near(picture, codeCorner + QPoint(2, 2), Qt::black));

        // The point is given in the enlarged view's coordinates and mapped to the surface, which
        // receives the press. It lies outside the card.
        QTest::mousePress(surface, Qt::LeftButton, {}, surface->mapFrom(enlarged, QPoint(5, 5)));
        QVERIFY(!enlarged->isVisible());
        QVERIFY(share.dialog->isVisible());
        // Hiding the enlarged view must not count as closing the share dialog beneath it.
        QCOMPARE(share.closes, 0);
        // One enlarged view, shown again.
        press(share.widget("qrLabel"));
        QCOMPARE(share.dialog->enlargedDialog(), enlarged);
        QVERIFY(enlarged->isVisible());
        // A press on the code itself hides the view just as one beside it does.
        press(code);
        QVERIFY(!enlarged->isVisible());
    }

private:
    std::unique_ptr<ShareHost> m_host;
};

NERBO_UI_TEST_MAIN(TestLiveShare)
#include "tst_liveshare.moc"
