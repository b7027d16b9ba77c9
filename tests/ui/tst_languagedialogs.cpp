/*
 * Drives the recording and translation language dialogs through real mouse and key events and
 * checks what each choice leaves behind: signals, the model's languages, notifications and cache
 * files. The catalogue is fetched once from the test cloud into the shared ConfigModel, and the
 * dialogs build their chips and rows from it. Before each test the cache files, the chosen
 * languages, the tip setting and the toast are reset and a new host window is made, while the
 * catalogue carries over. A typical test opens a dialog on that host, attaches a recorder, presses
 * something, waits until the dialog is destroyed and then compares the results.
 */
#include "account/LanguageCache.h"
#include "account/UserAccount.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BaseAllLanguageBtn.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/HClickLabel.h"
#include "ui/MoreLanguageTipView.h"
#include "ui/RecordAllView.h"
#include "ui/RecordRecommendView.h"
#include "ui/RecordSettingDetailDialog.h"
#include "ui/RecordSettingDialog.h"
#include "ui/SelectBtnView.h"
#include "ui/Toast.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/recordlanguageserachview.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>


namespace {

const QString kOk = QStringLiteral("000000");
const QString kTipKey = QStringLiteral("more_asr_tip_dialog");
// Filler languages after the named ones: enough that the full lists scroll. Every dialog
// builds a row per language three times over, and each grab lays them all out at two fonts.
constexpr int kFillerTongues = 40;
constexpr int kFillerTargets = 30;
// Has to equal the number of entries written out by hand in the transcription list. The setup
// waits for 7 + 40 = 47 languages, so a new named entry without a change here makes that wait time
// out.
constexpr int kNamedTongues = 7;
// Waits on dialogs of a few hundred rows in the sanitizer build on a loaded machine.
constexpr int kDialogWaitMs = 15000;

QJsonObject languageObject(const QString &code, const QString &name, const QString &base, const QString &local)
{
    // The same text goes into both name fields. QJsonObject writes its keys sorted, so the order
    // here has no effect on the bytes compared later.
    return QJsonObject{{QStringLiteral("en"), name},
                       {QStringLiteral("lang"), code},
                       {QStringLiteral("local"), local},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("p_lang"), base}};
}

// The languages reply: transcription languages with variants of English, more of them than
// the lists show at once, translation languages, and the beta flag.
QJsonObject catalogueReply()
{
    // Positions matter: the suggestions below take entries 0, 2, 3 and 4, the same_languages pair
    // is 0 and 1, and one test takes entry 4 of the model's list as Japanese. New named languages
    // belong after these. The last name holds markup characters, which the search test expects to
    // see as plain text.
    QJsonArray all{languageObject("en-US", "English", "en", QStringLiteral("Inglés")),
                   languageObject("en-GB", "English (UK)", "en", "British English"),
                   languageObject("fr-FR", "French", "fr", QStringLiteral("Français")),
                   languageObject("de-DE", "German", "de", "Deutsch"),
                   languageObject("ja-JP", "Japanese", "ja", QStringLiteral("日本語")),
                   languageObject("bn", "Bengali", "bn", "Bangla"),
                   languageObject("zz", "<b>Zz</b>", "zz", "Zz")};
    for (int i = 0; i < kFillerTongues; ++i) {
        // Padded to three digits, so 7 gives g007. Each filler is its own base language and so
        // shares none with another entry.
        const QString code = QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0'));
        all.append(languageObject(code, QStringLiteral("Tongue %1").arg(code), code, QStringLiteral("Local ") + code));
    }
    // Spanish is left out of the suggestions below, so a test that picks it has to go through the
    // full list or the search.
    QJsonArray trans{languageObject("fr-FR", "French", "fr", QStringLiteral("Français")),
                     languageObject("de-DE", "German", "de", "Deutsch"),
                     languageObject("ja-JP", "Japanese", "ja", QStringLiteral("日本語")),
                     languageObject("es-ES", "Spanish", "es", QStringLiteral("Español"))};
    for (int i = 0; i < kFillerTargets; ++i) {
        const QString code = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
        trans.append(languageObject(code, QStringLiteral("Target %1").arg(code), code, QStringLiteral("Local ") + code));
    }
    // With beta at 1 the multiple tab carries the Beta suffix and its first press opens a tip. The
    // test that needs it off changes the model, not this reply.
    return QJsonObject{
        {QStringLiteral("transfer"),
         QJsonObject{{QStringLiteral("all_languages"), all},
                     {QStringLiteral("suggest_languages"), QJsonArray{all.at(0), all.at(2), all.at(3), all.at(4)}},
                     {QStringLiteral("same_languages"), QJsonArray{all.at(0), all.at(1)}}}},
        {QStringLiteral("trans"),
         QJsonObject{{QStringLiteral("all_languages"), trans},
                     {QStringLiteral("suggest_languages"), QJsonArray{trans.at(0), trans.at(1), trans.at(2)}}}},
        {QStringLiteral("beta"), 1}};
}

ConfigModel *model()
{
    return ConfigModel::instance();
}

QString currentFile()
{
    return LanguageCache::cacheFile("asr_curr_lang");
}

QByteArray bytesOf(const QString &path)
{
    // The marker for a file that cannot be opened keeps a missing file apart from an empty one.
    // Tests compare against it to show that nothing was written.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QString codes(const QList<MoreLanguageInfo> &languages)
{
    QStringList list;
    for (const MoreLanguageInfo &info : languages)
        list << info.lang;
    return list.join(QLatin1Char(','));
}

QString fileCodes(const QString &path, int count)
{
    // Gives at most the first count codes, since mid() stops at the end of the list: asking for 9
    // of a file with three entries gives all three, and a fourth would show. A missing file or
    // broken JSON gives an empty string, as the marker text does not parse.
    QStringList list;
    for (const QJsonValue &value : QJsonDocument::fromJson(bytesOf(path)).array())
        list << value[QLatin1String("lang")].toString();
    return list.mid(0, count).join(QLatin1Char(','));
}

template <typename Block>
BaseSearchlanguagebtn *chipOf(QWidget *dialog, const char *blockName, const QString &code)
{
    // Gives null when the block or the code is not there. The chips are looked up anew on each
    // call, because setting the catalogue destroys the old ones; a pointer kept across that would
    // dangle unless it is a QPointer.
    auto *block = dialog->findChild<Block *>(QLatin1String(blockName));
    if (!block)
        return nullptr;
    for (BaseSearchlanguagebtn *chip : block->chips())
        if (chip->info().lang == code)
            return chip;
    return nullptr;
}

BaseSearchlanguagebtn *recommended(QWidget *dialog, const QString &code)
{
    return chipOf<RecordRecommendView>(dialog, "recommendLanguages", code);
}

BaseAllLanguageBtn *rowOf(const QList<BaseAllLanguageBtn *> &rows, const QString &code)
{
    // Serves the full list and the search results alike, as both are made of the same row type.
    // Null means that the list has no row for the code.
    for (BaseAllLanguageBtn *row : rows)
        if (row->info().lang == code)
            return row;
    return nullptr;
}

BaseAllLanguageBtn *allRow(QWidget *dialog, const QString &code)
{
    return rowOf(dialog->findChild<RecordAllView *>()->rows(), code);
}

recordlanguageserachview *results(QWidget *dialog)
{
    return dialog->findChild<recordlanguageserachview *>();
}

// A full click: buttons act on the release, chips and rows on the press.
void press(QWidget *widget)
{
    // A null widget marks the test as failed, but the return leaves only this helper and the
    // calling test runs on. The click lands in the middle of the widget.
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

QString lastToast()
{
    // A hidden toast counts as no toast. A visible one keeps its old text, so hide it before
    // provoking the next, or the earlier message could be taken for the new one.
    ToastDlg *box = Toast::instance()->dialog();
    return box && box->isVisible() ? box->text() : QString();
}

void hideToast()
{
    if (ToastDlg *box = Toast::instance()->dialog())
        box->hide();
}

QString shownText(const QLabel *label)
{
    // Renders the label's rich text and gives what a user would read, so an escaped angle bracket
    // comes back as the bracket itself.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Turns the dialogs' signals into lines, in order.
class DialogRecorder : public QObject
{
public:
    // Create it after the dialog is open, so that the lines hold only what the test's own actions
    // cause. The recorder is not a child of the dialog, so its lines can still be read once the
    // dialog has destroyed itself.
    explicit DialogRecorder(RecordSettingDialog *dialog)
    {
        connect(dialog, &RecordSettingDialog::sg_selectLanguage, this,
                [this](const QString &codes) { lines << QStringLiteral("select ") + codes; });
        connect(dialog, &RecordSettingDialog::sg_refreshInUse, this,
                [this](const QStringList &names) { lines << QStringLiteral("refresh ") + names.join(QLatin1Char(',')); });
        connect(dialog, &RecordSettingDialog::sg_onclosePop, this, [this] { lines << QStringLiteral("close"); });
    }
    // The same log for the translation dialog. A temporary choice of Spanish gives the line
    // "temporary es-ES Spanish", then "close".
    explicit DialogRecorder(TranslationSettingDialog *dialog)
    {
        connect(dialog, &TranslationSettingDialog::sg_temporayLanguage, this, [this](const LanguageListEntiy &language) {
            lines << QStringLiteral("temporary %1 %2").arg(language.key, language.tc);
        });
        connect(dialog, &TranslationSettingDialog::sg_onclosePop, this, [this] { lines << QStringLiteral("close"); });
    }
    QStringList lines;
};

// Counts the model's notifications of one property while it lives.
class NotifyCounter : public QObject
{
public:
    // The callback type has to fit the property: the recording list hands over a list of
    // languages, and every other ID is registered with the single-language callback. Pass only IDs
    // for which one of the two holds.
    explicit NotifyCounter(int propertyID)
    {
        if (propertyID == ConfigNamespace::NEW_TRANSFER_LIST)
            model()->registerPropertyID(propertyID, this,
                                        QVariant::fromValue(ConfigModel::RecordLanguagesCallback(
                                            [this](QList<MoreLanguageInfo>) { ++count; })));
        else
            model()->registerPropertyID(propertyID, this,
                                        QVariant::fromValue(ConfigModel::LanguageCallback([this](LanguageListEntiy &) { ++count; })));
    }
    // The registered callbacks capture this object, so they have to leave the model before it
    // goes; otherwise the next change would call into a destroyed counter.
    ~NotifyCounter() override { model()->unRegisterPropertyID(this, -1); }
    int count = 0;
};


} // namespace

// The recording setup and translation dialogs over the catalogue the user session pulls
// from the test cloud, with the cache files in the test data root.
class TestLanguageDialogs : public QObject
{
    Q_OBJECT
private:
    // Started once and shared by all the tests, unlike the host window, which is made anew for
    // each.
    TestCloud m_cloud;
    // Parent of the dialogs. Resetting it destroys a dialog that a failed test left open, so it
    // cannot reach into the next test.
    std::unique_ptr<QWidget> m_host;

    template <typename Dialog>
    QPointer<Dialog> open(Dialog *dialog)
    {
        // The guard turns null as soon as the dialog is destroyed. A null result means the dialog
        // was not exposed or its search rows did not arrive in time, so callers check it before
        // use. The host window keeps the ownership.
        QPointer<Dialog> guard(dialog);
        dialog->showPop();
        if (!QTest::qWaitForWindowExposed(dialog))
            return {};
        // The search rows arrive 10 ms after the lists.
        if (!QTest::qWaitFor([dialog] { return !results(dialog)->rows().isEmpty(); }, kDialogWaitMs))
            return {};
        return guard;
    }

    template <typename T>
    static bool closed(const QPointer<T> &guard)
    {
        // Closing here means destroyed, not just hidden: the wait ends when the guard has become
        // null. Tests read the recorder, the model and the files only after this.
        return QTest::qWaitFor([&guard] { return guard.isNull(); }, kDialogWaitMs);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<MoreLanguageInfo>();
        // The order counts: the cloud runs before the account is installed, and the user ID is set
        // and the reply is in place before the languages are requested.
        QVERIFY(m_cloud.startAsBuiltIn());
        UserAccount::install();
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserUserId),
                                          QStringLiteral("u1"));
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/languages"),
                      CloudReply::envelope(kOk, catalogueReply(), QStringLiteral("lang-answer")));
        // Captures from before the request, so the line with the answer's ID cannot be missed.
        LogCapture log;
        UserManager::instance()->httpLanguages();
        QVERIFY(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("lang-answer")); }, 5000));
        // The answer in the log does not prove that the model has taken it over, so this polls
        // until all 47 languages are there.
        QTRY_COMPARE(model()->languageBaseList().transferAllLanguages.size(), kNamedTongues + kFillerTongues);
        QCOMPARE(model()->languageBaseList().beta, 1);
        // A minute on screen, so that a toast cannot vanish before the test reads it.
        Toast::instance()->setDuration(60000);
    }

    void init()
    {
        // Dialogs take their starting state from these files and from the model, so both are
        // emptied. The catalogue is not reset: a translation pick moves its language to the front
        // of the suggestions, which is why tests find chips by code and not by position.
        for (const char *key : {"asr_reco_lang", "trans_reco_lang", "asr_curr_lang"})
            QFile::remove(LanguageCache::cacheFile(key));
        model()->setRecordLanguages({});
        model()->setTranslateLanguage(LanguageListEntiy());
        // An empty value means the tip has not been shown yet. The first press on the multiple tab
        // then opens it, unless a test sets the value to 1 itself.
        VorxSetting::instance()->setCommonValue(kTipKey, QString());
        // The toast belongs to a singleton and outlives the host window, so one left by the
        // previous test would still be visible.
        hideToast();
        m_host = std::make_unique<QWidget>();
        m_host->resize(1100, 860);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        // The window goes first and its remaining events are handled before the cloud is asked to
        // settle, so nothing of this test runs on into the next.
        m_host.reset();
        QApplication::processEvents();
        QVERIFY(m_cloud.settle());
    }

    void singlePickSavesAndCloses()
    {
        // Counts from before the dialog exists, so a notification caused by merely opening it
        // would count too. The expected total of 1 covers opening, the pick and the reopening.
        NotifyCounter notified(ConfigNamespace::NEW_TRANSFER_LIST);
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        // The panel is 16 pixels lower than its host: 860 - 16 = 844.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("root"))->height(), m_host->height() - 16);
        QVERIFY(!dialog->isMultipleMode());
        QVERIFY(dialog->currentLanguage().lang.isEmpty());
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("buttonRow"))->isVisible());
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("selectedLanguages"))->isVisible());
        for (BaseAllLanguageBtn *row : dialog->findChild<RecordAllView *>()->rows())
            QVERIFY(!row->isChecked());
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("multipleTab"))->text(),
                 QStringLiteral("Multiple languages(Beta)"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("single"))));

        DialogRecorder recorder(dialog);
        // In single mode one press on a chip chooses, saves and closes; there is no OK to confirm.
        // The recorded order is the choice, the names in use, then the close.
        press(recommended(dialog, QStringLiteral("en-US")));
        QVERIFY(closed(dialog));
        QCOMPARE(recorder.lines, (QStringList{"select en-US", "refresh English", "close"}));
        // Byte for byte what a sorted, compact, non-ASCII-keeping JSON writer gives.
        QCOMPARE(bytesOf(currentFile()),
                 QStringLiteral("[{\"en\":\"English\",\"lang\":\"en-US\",\"local\":\"Inglés\",\"name\":\"English\","
                                "\"p_lang\":\"en\"}]")
                     .toUtf8());
        QCOMPARE(codes(model()->recordLanguages()), QStringLiteral("en-US"));
        QCOMPARE(notified.count, 1);
        QCOMPARE(fileCodes(LanguageCache::cacheFile("asr_reco_lang"), 1), QStringLiteral("en-US"));

        // Reopened: English is in use; choosing it again changes nothing.
        dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        DialogRecorder again(dialog);
        QCOMPARE(dialog->currentLanguage().lang, QStringLiteral("en-US"));
        BaseSearchlanguagebtn *english = recommended(dialog, QStringLiteral("en-US"));
        // A chip that does not react marks the language in use, while the two lists mark it with a
        // check.
        QVERIFY(!english->isReacting());
        QVERIFY(allRow(dialog, QStringLiteral("en-US"))->isChecked());
        QVERIFY(rowOf(results(dialog)->rows(), QStringLiteral("en-US"))->isChecked());
        QVERIFY(!rowOf(results(dialog)->rows(), QStringLiteral("fr-FR"))->isChecked());
        press(english);
        press(allRow(dialog, QStringLiteral("en-US")));
        // Nothing is expected to happen, so there is no event to wait for. The short pause gives a
        // wrong close time to destroy the dialog before the guard is checked.
        QTest::qWait(20);
        QVERIFY(dialog);
        QVERIFY(again.lines.isEmpty());
        QCOMPARE(notified.count, 1);
        delete dialog;
    }

    void theRecentLanguagesKeepTheNewestSix()
    {
        // Lives on the stack because it is never shown or closed; a dialog that destroys itself on
        // closing has to be on the heap.
        RecordSettingDialog dialog(m_host.get());
        QStringList kept;
        for (int i = 1; i <= 8; ++i) {
            MoreLanguageInfo language;
            language.lang = QStringLiteral("l%1").arg(i);
            dialog.addRecentLanguage(language);
            // Newest first, like the list under test. After eight additions the dialog must hold
            // l8 down to l3, with l2 and l1 dropped.
            kept.prepend(language.lang);
            QCOMPARE(dialog.recentLanguages().size(), qMin(i, 6));
        }
        QStringList recent;
        for (const MoreLanguageInfo &language : dialog.recentLanguages())
            recent << language.lang;
        QCOMPARE(recent, kept.mid(0, 6));
    }

    void multipleModeLimitsAndSavesInOrder()
    {
        NotifyCounter notified(ConfigNamespace::NEW_TRANSFER_LIST);
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        DialogRecorder recorder(dialog);
        // With beta on and the tip not yet seen, this press only opens the tip. Showing it already
        // stores the 1, but the mode changes only when its button is clicked.
        press(dialog->findChild<QPushButton *>(QStringLiteral("multipleTab")));
        auto *tip = dialog->findChild<MoreLanguageTipView *>();
        QVERIFY(tip);
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        QCOMPARE(VorxSetting::instance()->getCommonValue(kTipKey), QStringLiteral("1"));
        QVERIFY(!dialog->isMultipleMode());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(tip, QStringLiteral("tip"))));
        tip->findChild<QPushButton *>(QStringLiteral("dialog_login_out"))->click();
        QVERIFY(dialog->isMultipleMode());
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("buttonRow"))->isVisible());

        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        // Looks the row up again for every pick. The tests go through the full list here because
        // the British English entry is not among the suggestions.
        auto pick = [&dialog](const char *code) { press(allRow(dialog, QLatin1String(code))); };
        // One picked language is not enough for OK in multiple mode. It also rules out British
        // English, which has the same base en and is paired with it in same_languages.
        pick("en-US");
        QVERIFY(!ok->isEnabled());
        QVERIFY(allRow(dialog, QStringLiteral("en-US"))->isChecked());
        QVERIFY(allRow(dialog, QStringLiteral("en-GB"))->isIncompatible());
        // The row can still be pressed, but the pick is refused with a toast. The toast is then
        // hidden so that the limit message below cannot be mistaken for it.
        pick("en-GB");
        QCOMPARE(lastToast(), QStringLiteral("Incompatible with the selected language"));
        hideToast();
        pick("fr-FR");
        QVERIFY(ok->isEnabled());
        pick("de-DE");
        QVERIFY(ok->isEnabled());
        // English, French and German fill the three places, so a fourth language is refused and
        // the record stays at 3.
        pick("ja-JP");
        QCOMPARE(lastToast(), QStringLiteral("The selected language has reached the maximum limit"));
        auto *selection = dialog->findChild<SelectBtnView *>();
        QCOMPARE(selection->record().size(), 3);
        // Choosing a chosen language again removes it.
        pick("de-DE");
        QCOMPARE(selection->record().size(), 2);
        QVERIFY(!allRow(dialog, QStringLiteral("de-DE"))->isChecked());
        // Picked again, German goes back to the end, so the order to be saved is still English,
        // French, German.
        pick("de-DE");
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("multiple"))));

        // The chips survive a visit to single mode.
        press(dialog->findChild<QPushButton *>(QStringLiteral("singleTab")));
        QVERIFY(!dialog->isMultipleMode());
        QVERIFY(!selection->isVisible());
        press(dialog->findChild<QPushButton *>(QStringLiteral("multipleTab")));
        QVERIFY(dialog->isMultipleMode());
        QVERIFY(selection->isVisible());
        QCOMPARE(selection->record().size(), 3);
        QVERIFY(allRow(dialog, QStringLiteral("fr-FR"))->isChecked());
        // Picks, refusals and tab changes send no signal; the choice is reported only on OK.
        QVERIFY(recorder.lines.isEmpty());

        // Three languages are saved in one step: one line for each signal, one notification, and
        // the same order in the file, in the model and at the front of the recent languages.
        ok->click();
        QVERIFY(closed(dialog));
        QCOMPARE(recorder.lines, (QStringList{"select en-US,fr-FR,de-DE", "refresh English,French,German", "close"}));
        QCOMPARE(fileCodes(currentFile(), 9), QStringLiteral("en-US,fr-FR,de-DE"));
        QCOMPARE(codes(model()->recordLanguages()), QStringLiteral("en-US,fr-FR,de-DE"));
        QCOMPARE(notified.count, 1);
        QCOMPARE(fileCodes(LanguageCache::cacheFile("asr_reco_lang"), 3), QStringLiteral("en-US,fr-FR,de-DE"));
    }

    void dismissedTipNeverReturns()
    {
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        auto *multiple = dialog->findChild<QPushButton *>(QStringLiteral("multipleTab"));
        press(multiple);
        QPointer<MoreLanguageTipView> tip = dialog->findChild<MoreLanguageTipView *>();
        QVERIFY(tip);
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        // Closing the tip is not agreeing to it: the dialog stays in single mode. The stored 1
        // still counts, so the next press on the tab switches without a tip.
        press(tip->findChild<HClickLabel *>(QStringLiteral("closePop")));
        QVERIFY(closed(tip));
        QVERIFY(!dialog->isMultipleMode());
        QCOMPARE(VorxSetting::instance()->getCommonValue(kTipKey), QStringLiteral("1"));
        press(multiple);
        // Only meaningful because the first tip has been waited for until it was destroyed;
        // otherwise findChild could still find that one.
        QVERIFY(!dialog->findChild<MoreLanguageTipView *>());
        QVERIFY(dialog->isMultipleMode());
        delete dialog;
    }

    void withoutBetaTheTabSwitchesAtOnce()
    {
        // The catalogue's beta flag is put back however the test ends.
        struct BetaOff
        {
            BetaOff() { setBeta(0); }
            ~BetaOff() { setBeta(1); }
            static void setBeta(int beta)
            {
                // Changes a copy and sets the whole catalogue back, so the language lists stay as
                // they were. The flag is off before the dialog opens, as the tab's text is checked
                // right after that.
                NewLanguageListEntiy catalogue = model()->languageBaseList();
                catalogue.beta = beta;
                model()->setLanguageBaseList(catalogue);
            }
        } betaOff;
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        auto *multiple = dialog->findChild<QPushButton *>(QStringLiteral("multipleTab"));
        QCOMPARE(multiple->text(), QStringLiteral("Multiple languages"));
        press(multiple);
        QVERIFY(!dialog->findChild<MoreLanguageTipView *>());
        QVERIFY(dialog->isMultipleMode());
        // The tip was not shown, so nothing has been stored for it either.
        QVERIFY(VorxSetting::instance()->getCommonValue(kTipKey).isEmpty());
        delete dialog;
    }

    void restoresTheStoredLanguages_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("chips");   // placed codes in multiple mode
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("current"); // the single language in effect
        // An array with one language whose texts say "stored", unlike any in the catalogue, so the
        // test can tell which of the two the dialog uses.
        auto entry = [](const char *code) {
            return QJsonDocument(QJsonArray{languageObject(QLatin1String(code), "stored", "s", "s")}).toJson(QJsonDocument::Compact);
        };
        // Dropping the first and last byte takes the brackets off each array; the bare objects are
        // then joined by a comma into one array of two.
        QByteArray twoUnknown = "[" + entry("qq1").mid(1, entry("qq1").size() - 2) + "," +
                                entry("qq2").mid(1, entry("qq2").size() - 2) + "]";
        QByteArray knownAndUnknown = "[" + entry("fr-FR").mid(1, entry("fr-FR").size() - 2) + "," +
                                     entry("qq2").mid(1, entry("qq2").size() - 2) + "]";
        // The number of stored objects decides the mode, whether or not the catalogue knows them:
        // two open multiple mode, one opens single mode. Unknown codes get no chip, so two of them
        // leave multiple mode with nothing placed and OK disabled.
        QTest::newRow("two unknown codes") << twoUnknown << true << "" << false << "";
        QTest::newRow("one known, one unknown") << knownAndUnknown << true << "fr-FR" << true << "";
        QTest::newRow("one known") << entry("fr-FR") << false << "" << false << "fr-FR";
        QTest::newRow("one unknown") << entry("qq1") << false << "" << false << "";
        // Text that does not parse and an array without objects both open as if nothing were
        // stored.
        QTest::newRow("not JSON") << QByteArray("[{") << false << "" << false << "";
        QTest::newRow("no objects") << QByteArray("[1,\"fr-FR\"]") << false << "" << false << "";
    }
    void restoresTheStoredLanguages()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, multiple);
        QFETCH(QString, chips);
        QFETCH(bool, okEnabled);
        QFETCH(QString, current);
        // Has to be written before the dialog is made, because the stored languages are already
        // expected in place once it is open.
        QVERIFY(TestFiles::write(currentFile(), stored));
        NotifyCounter notified(ConfigNamespace::NEW_TRANSFER_LIST);
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        DialogRecorder recorder(dialog);
        QCOMPARE(dialog->isMultipleMode(), multiple);
        QStringList placed;
        // Each placed entry is a pair whose first part is the chip; its language code is all that
        // matters here.
        for (const SelectBtnView::Placed &chip : dialog->findChild<SelectBtnView *>()->record())
            placed << chip.first->info().lang;
        QCOMPARE(placed.join(QLatin1Char(',')), chips);
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled(), okEnabled);
        QCOMPARE(dialog->currentLanguage().lang, current);
        if (!current.isEmpty()) {
            QVERIFY(allRow(dialog, current)->isChecked());
            QVERIFY(rowOf(results(dialog)->rows(), current)->isChecked());
            QVERIFY(!recommended(dialog, current)->isReacting());
            // The catalogue's entry, not the stored texts.
            QCOMPARE(dialog->currentLanguage().name, QStringLiteral("French"));
        }
        // True only for the row with two unknown codes. OK is disabled there, so the save is
        // called directly to reach the case with nothing chosen.
        if (multiple && !okEnabled) {
            // Nothing chosen: nothing is saved and the dialog stays.
            dialog->saveConfig();
            QVERIFY(dialog);
            QVERIFY(recorder.lines.isEmpty());
            QCOMPARE(bytesOf(currentFile()), stored);
            QCOMPARE(notified.count, 0);
        }
        delete dialog;
    }

    void detailAndRecordingVariants_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("opened");    // the single language in effect at opening
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("model");     // the model's languages afterwards
        // The detail dialog starts without a current language although the model holds Japanese.
        // It reports the choice but sends no refresh, and model and files stay as they were.
        QTest::newRow("detail") << true << "" << QStringList{"select de-DE", "close"} << "ja-JP";
        // Made with 1 as its first argument, the dialog starts from the model's Japanese and sets
        // the model to German, but does not write the file of current languages.
        QTest::newRow("during a recording") << false << "ja-JP" << QStringList{"select de-DE", "refresh German", "close"}
                                            << "de-DE";
    }
    void detailAndRecordingVariants()
    {
        QFETCH(bool, detail);
        QFETCH(QString, opened);
        QFETCH(QStringList, lines);
        // This local hides the function of the same name, so the body has to write ::model() to
        // reach the ConfigModel.
        QFETCH(QString, model);
        ::model()->setRecordLanguages({::model()->languageBaseList().transferAllLanguages.at(4)});
        NotifyCounter notified(ConfigNamespace::NEW_TRANSFER_LIST);
        RecordSettingDialog *made = detail ? new RecordSettingDetailDialog(m_host.get()) : new RecordSettingDialog(1, m_host.get());
        // className() gives the base's name when a subclass lacks Q_OBJECT, so this also makes
        // sure that the detail dialog has a meta-object of its own.
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()),
                 detail ? QStringLiteral("RecordSettingDetailDialog") : QStringLiteral("RecordSettingDialog"));
        QPointer<RecordSettingDialog> dialog = open(made);
        QVERIFY(dialog);
        QCOMPARE(dialog->currentLanguage().lang, opened);
        DialogRecorder recorder(dialog);
        press(recommended(dialog, QStringLiteral("de-DE")));
        QVERIFY(closed(dialog));
        QCOMPARE(recorder.lines, lines);
        QCOMPARE(codes(::model()->recordLanguages()), model);
        // The choice changes the model, and so notifies, only in the recording variant.
        QCOMPARE(notified.count, detail ? 0 : 1);
        QCOMPARE(bytesOf(currentFile()), QByteArray("<none>"));
        if (detail)
            QCOMPARE(bytesOf(LanguageCache::cacheFile("asr_reco_lang")), QByteArray("<none>"));
    }

    void closingWaysSaveNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("close icon") << "icon";
        QTest::newRow("escape") << "escape";
    }
    void closingWaysSaveNothing()
    {
        QFETCH(QString, way);
        // Marks the tip as seen, so the first press on the tab switches to multiple mode at once.
        VorxSetting::instance()->setCommonValue(kTipKey, QStringLiteral("1"));
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        DialogRecorder recorder(dialog);
        press(dialog->findChild<QPushButton *>(QStringLiteral("multipleTab")));
        // Two languages are enough to enable OK, so there is a real choice that each way of
        // closing has to drop.
        press(allRow(dialog, QStringLiteral("fr-FR")));
        press(allRow(dialog, QStringLiteral("de-DE")));
        // A press on the dimmed surround leaves the dialog open.
        QTest::mousePress(dialog->findChild<QWidget *>(QStringLiteral("w")), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::qWait(20);
        QVERIFY(dialog);
        QVERIFY(recorder.lines.isEmpty());
        if (way == QLatin1String("cancel")) {
            press(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        } else if (way == QLatin1String("icon")) {
            press(dialog->findChild<HClickLabel *>(QStringLiteral("closePop")));
        } else {
            // The key is sent only once the window is active, as key handling depends on the
            // active window.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        QVERIFY(closed(dialog));
        // A lone close, without a selection before it, shows that the choice was dropped. The file
        // and the model must both still be empty, as the setup left them.
        QCOMPARE(recorder.lines, QStringList{"close"});
        QCOMPARE(bytesOf(currentFile()), QByteArray("<none>"));
        QVERIFY(model()->recordLanguages().isEmpty());
    }

    void unwritableCacheKeepsTheOldFileAndSetsTheModel()
    {
        // A folder in the file's place: the new text is written beside it, and putting it in
        // place fails.
        QVERIFY(QDir().mkpath(currentFile()));
        // With a file inside, the folder cannot simply be replaced, and the content shows
        // afterwards that it was left alone.
        QVERIFY(TestFiles::write(currentFile() + QStringLiteral("/old"), "old"));
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        QVERIFY(dialog->currentLanguage().lang.isEmpty());
        DialogRecorder recorder(dialog);
        // Captures only from here on, so the message must come from the save and not from opening
        // the dialog on a folder.
        LogCapture log;
        press(recommended(dialog, QStringLiteral("de-DE")));
        QVERIFY(closed(dialog));
        QVERIFY(log.contains(QStringLiteral("save asr language fail ") + currentFile()));
        QCOMPARE(bytesOf(currentFile() + QStringLiteral("/old")), QByteArray("old"));
        // The pattern would also match a temporary file next to the target, so a single entry
        // proves that the failed save cleaned up after itself.
        QCOMPARE(QDir(SystemConfig::cachePath()).entryList(QStringList{QStringLiteral("asr_curr_lang*")}, QDir::AllEntries),
                 QStringList{"asr_curr_lang.tsn"});
        // A failed save does not hold up the rest: the model takes German, and the signals come as
        // they do after a successful one.
        QCOMPARE(codes(model()->recordLanguages()), QStringLiteral("de-DE"));
        QCOMPARE(recorder.lines, (QStringList{"select de-DE", "refresh German", "close"}));
        // The setup removes cache files with QFile::remove, which does not delete a folder, so it
        // has to go here.
        QVERIFY(QDir(currentFile()).removeRecursively());
    }

    void searchShowsHighlightedResultsUnderTheBox()
    {
        QPointer<RecordSettingDialog> dialog = open(new RecordSettingDialog(m_host.get()));
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *box = dialog->findChild<QWidget *>(QStringLiteral("serach"));
        recordlanguageserachview *popup = results(dialog);
        // Only the matched part is marked, and it keeps the catalogue's spelling: both eng and ENG
        // must give a highlighted "Eng" followed by "lish".
        const QString eng = QStringLiteral("<span style=\"color:#1155A7; font-weight:bold;\">Eng</span>lish");
        for (const char *typed : {"eng", "ENG"}) {
            field->clear();
            QTest::keyClicks(field, QLatin1String(typed));
            QVERIFY(popup->isVisible());
            // The popup is placed in the dialog's coordinates, so the box's lower left corner is
            // mapped there, with a gap of 6 pixels.
            QCOMPARE(popup->pos(), box->mapTo(dialog, QPoint(0, box->height() + 6)));
            BaseAllLanguageBtn *english = rowOf(popup->rows(), QStringLiteral("en-US"));
            QVERIFY(english->isVisible());
            QCOMPARE(english->findChild<QLabel *>(QStringLiteral("chipName"))->text(), eng);
            // Rows that do not match are hidden, not removed, so the French row is still found.
            QVERIFY(!rowOf(popup->rows(), QStringLiteral("fr-FR"))->isVisible());
        }
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("search"))));
        field->clear();
        QVERIFY(!popup->isVisible());
        QTest::keyClicks(field, QStringLiteral("zz"));
        BaseAllLanguageBtn *markup = rowOf(popup->rows(), QStringLiteral("zz"));
        QVERIFY(markup->isVisible());
        // The name itself looks like markup. It has to be escaped around the highlight, so the
        // rendered text is compared and not the label's source.
        QCOMPARE(shownText(markup->findChild<QLabel *>(QStringLiteral("chipName"))), QStringLiteral("<b>Zz</b>"));
        // A press on the panel hides the results; one in the field brings them back.
        QTest::mousePress(dialog->findChild<QWidget *>(QStringLiteral("root")), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!popup->isVisible());
        // The field still holds zz, so a click is enough to show the results again without typing.
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(popup->isVisible());
        press(dialog->findChild<QPushButton *>(QStringLiteral("clearButton")));
        QVERIFY(field->text().isEmpty());
        QVERIFY(!popup->isVisible());
        delete dialog;
    }

    void translationPickIsStored()
    {
        NotifyCounter translated(ConfigNamespace::TRANSLATE);
        QPointer<TranslationSettingDialog> dialog = open(new TranslationSettingDialog(m_host.get()));
        QVERIFY(dialog);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("translation"))));
        DialogRecorder recorder(dialog);
        press(recommended(dialog, QStringLiteral("de-DE")));
        QVERIFY(closed(dialog));
        // Outside the temporary mode the choice goes through the model, so the dialog itself
        // reports nothing but the close.
        QCOMPARE(recorder.lines, QStringList{"close"});
        QCOMPARE(translated.count, 1);
        QCOMPARE(model()->translateLanguage().key, QStringLiteral("de-DE"));
        QCOMPARE(model()->translateLanguage().tc, QStringLiteral("German"));
        QCOMPARE(fileCodes(LanguageCache::cacheFile("trans_reco_lang"), 1), QStringLiteral("de-DE"));
        // The pick also moves German to the front of the catalogue's suggestions, from third place
        // in the reply.
        QCOMPARE(codes(model()->languageBaseList().transSuggestLanguages).section(QLatin1Char(','), 0, 0),
                 QStringLiteral("de-DE"));

        // The configured language does not react in the block, but the full list takes it again.
        dialog = open(new TranslationSettingDialog(m_host.get()));
        QVERIFY(dialog);
        QVERIFY(!recommended(dialog, QStringLiteral("de-DE"))->isReacting());
        QVERIFY(allRow(dialog, QStringLiteral("de-DE"))->isChecked());
        // The chip ignores the press and the dialog stays, but the row below accepts the same
        // language, closes the dialog and notifies again, which makes 2. In the recording dialog
        // such a row press does nothing.
        press(recommended(dialog, QStringLiteral("de-DE")));
        QTest::qWait(20);
        QVERIFY(dialog);
        press(allRow(dialog, QStringLiteral("de-DE")));
        QVERIFY(closed(dialog));
        QCOMPARE(translated.count, 2);
    }

    void temporaryTranslationLeavesTheConfiguration_data()
    {
        QTest::addColumn<bool>("fromSearch");
        QTest::addColumn<QString>("recent"); // first code of trans_reco_lang.tsn afterwards
        // A pick from the search leaves the recent languages unwritten, while one from the full
        // list puts Spanish first in that file.
        QTest::newRow("search pick") << true << "<none>";
        QTest::newRow("list pick") << false << "es-ES";
    }
    void temporaryTranslationLeavesTheConfiguration()
    {
        QFETCH(bool, fromSearch);
        QFETCH(QString, recent);
        LanguageListEntiy configured;
        configured.key = QStringLiteral("fr-FR");
        configured.tc = QStringLiteral("French");
        model()->setTranslateLanguage(configured);
        NotifyCounter translated(ConfigNamespace::TRANSLATE);
        // The first argument opens the temporary mode and the code names the language to mark. It
        // differs from the configured French, so the checks below can tell which one the dialog
        // follows.
        QPointer<TranslationSettingDialog> dialog =
            open(new TranslationSettingDialog(true, QStringLiteral("ja-JP"), m_host.get()));
        QVERIFY(dialog);
        // The record's language is the one marked.
        QVERIFY(!recommended(dialog, QStringLiteral("ja-JP"))->isReacting());
        QVERIFY(recommended(dialog, QStringLiteral("fr-FR"))->isReacting());
        DialogRecorder recorder(dialog);
        if (fromSearch) {
            // Matches Spanish by the start of its name, case aside.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("searchField")), QStringLiteral("span"));
            QVERIFY(results(dialog)->isVisible());
            press(rowOf(results(dialog)->rows(), QStringLiteral("es-ES")));
        } else {
            press(allRow(dialog, QStringLiteral("es-ES")));
        }
        QVERIFY(closed(dialog));
        QCOMPARE(recorder.lines, (QStringList{"temporary es-ES Spanish", "close"}));
        // The temporary choice reaches only the signal; the configured language stays French and
        // is not notified.
        QCOMPARE(translated.count, 0);
        QCOMPARE(model()->translateLanguage().key, QStringLiteral("fr-FR"));
        // For the search pick the raw text is compared, because fileCodes() gives an empty string
        // for a missing file and for an empty one.
        QCOMPARE(fromSearch ? QString::fromLatin1(bytesOf(LanguageCache::cacheFile("trans_reco_lang")))
                            : fileCodes(LanguageCache::cacheFile("trans_reco_lang"), 1),
                 recent);
    }

    void catalogueRefreshMarksTheConfiguredLanguageAgain()
    {
        LanguageListEntiy configured;
        // Only the key is set; the code alone has to be enough to find and mark the language.
        configured.key = QStringLiteral("ja-JP");
        model()->setTranslateLanguage(configured);
        QPointer<TranslationSettingDialog> dialog = open(new TranslationSettingDialog(m_host.get()));
        QVERIFY(dialog);
        // A QPointer, so the test can see the chip being destroyed by the refresh.
        const QPointer<BaseSearchlanguagebtn> before = recommended(dialog, QStringLiteral("ja-JP"));
        QVERIFY(!before->isReacting());
        // Outside the panel a press only hides the results.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("searchField")), QStringLiteral("eng"));
        QTest::mousePress(dialog->findChild<QWidget *>(QStringLiteral("w")), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::qWait(20);
        QVERIFY(dialog);
        QVERIFY(!results(dialog)->isVisible());

        // Setting an equal catalogue still rebuilds the block. The old chip is already gone when
        // the call returns, and the new one has to carry the mark without the dialog being
        // reopened.
        NewLanguageListEntiy catalogue = model()->languageBaseList();
        model()->setLanguageBaseList(catalogue);
        QVERIFY(before.isNull());
        BaseSearchlanguagebtn *after = recommended(dialog, QStringLiteral("ja-JP"));
        QVERIFY(after);
        QVERIFY(!after->isReacting());
        QVERIFY(allRow(dialog, QStringLiteral("ja-JP"))->isChecked());
        delete dialog;
        // Gone dialogs hear no more.
        model()->setLanguageBaseList(catalogue);
    }
};

NERBO_UI_TEST_MAIN(TestLanguageDialogs)
#include "tst_languagedialogs.moc"
