/*
 * Drives one SuspendView at a time through its real signals, child widgets and process-wide
 * settings, then compares its sizes, texts, stored values and outgoing requests. Before a test,
 * init() puts the shared settings and models back to a known state. open() then builds the window
 * on lambdas that read the fixture's members when called, so a test can change the recording under
 * an open window. Requests and usageEvents() turn what the window sends and logs into text lines
 * that a table row can state. cleanup() deletes whatever window is left, since some tests end with
 * the window having deleted itself.
 */
#include "PreparedTranscript.h"
#include "config/ConfigModel.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/OpCodeDAO.h"
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/AnimationWidget.h"
#include "ui/AsrScrollArea.h"
#include "ui/ClickWidget.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/RecordingStartWidget.h"
#include "ui/suspend/CaptionLayout.h"
#include "ui/suspend/SuspendLayout.h"
#include "ui/suspend/SuspendView.h"
#include "ui/transClick.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>

using E = EquipmentNamespace;

namespace {

void setCommon(const char *key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(key), value);
}

QString common(const char *key)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key), QStringLiteral("<none>"));
}

// The usage events recorded so far, as "id value" lines.
QStringList usageEvents()
{
    QStringList lines;
    // Reads the table back from the database, so a comparison covers what was really stored. The
    // id and value are joined by one space, for example "K0051 {"mode":"full"}".
    for (const OpCodeEntity &e : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        lines << e.EVENTID + QLatin1Char(' ') + e.EVENTVALUE;
    return lines;
}

void clearUsageEvents()
{
    Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
}

// The label holds HTML, so its raw text cannot be compared with a caption. Passing it through a
// QTextDocument drops the tags and decodes the entities: a label with "&lt;b&gt;" gives "<b>",
// while a real b tag would vanish. That difference is what shows whether the window escaped its
// captions.
QString shownText(const AnimationWidget *line)
{
    QTextDocument document;
    document.setHtml(line->label()->text());
    return document.toPlainText();
}

// Returns the font family named in the label's HTML, or an empty string if there is none. The
// latter is what an empty translation line is expected to give.
QString family(const AnimationWidget *line)
{
    const QString html = line->label()->text();
    const int at = html.indexOf(QStringLiteral("font-family:"));
    // The 12 skips "font-family:" itself, and the section ends at the next single quote. So
    // style='font-family:Arial' gives Arial. This relies on the family being the last declaration
    // in a single-quoted attribute; a declaration after it would end up in the result.
    return at < 0 ? QString() : html.mid(at + 12).section(QLatin1Char('\''), 0, 0);
}

// The event is sent, not posted, so the window has already shown or hidden its toolbar when this
// returns and the caller can check at once. The real pointer stays where it is.
void hover(QWidget *widget, bool in)
{
    QEvent event(in ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Sends a press without a release, at the widget's middle. The controls tested here are therefore
// expected to act on the press itself.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

MoreLanguageInfo language(const QString &name)
{
    MoreLanguageInfo info;
    info.name = name;
    return info;
}

// An empty name means no translation. Going through ConfigModel and not the window lets a test
// switch the language under an open window, which has to follow the model.
void setTranslation(const QString &name)
{
    LanguageListEntiy target;
    target.name = name;
    ConfigModel::instance()->setTranslateLanguage(target);
}

// The window's requests to the rest of the program, as readable lines.
class Requests : public QObject
{
public:
    // Connect this after open() to leave out whatever the window emits while loading. The
    // connections are direct, so the lines are complete as soon as the triggering call returns.
    explicit Requests(SuspendView *view)
    {
        connect(view, &SuspendView::onSwitch, this,
                [this](const QString &name, const QString &parent) { lines << QStringLiteral("switch %1 %2").arg(name, parent); });
        connect(view, &SuspendView::sg_deliverDataToRecord, this,
                [this](const QString &from, const QString &data) { lines << QStringLiteral("deliver %1 %2").arg(from, data); });
        connect(view, &SuspendView::onClose, this, [this](const QString &name) { lines << QStringLiteral("close ") + name; });
    }
    // One list serves the three signals, in the order of emission. Comparing it with an expected
    // list therefore checks the order of the requests as well as their content.
    QStringList lines;
};

} // namespace

// The floating caption window: stored look and its fallbacks, placement, heights, captions
// from a prepared transcript, hand-overs, menus, mute, countdown, notices and the end of
// the recording; grabs of its looks.
class TestSuspendView : public QObject
{
    Q_OBJECT

private:
    // A QPointer, because the window deletes itself once a recording ends. It then turns null,
    // which the tests use to tell a closed window from a hidden one, and which keeps cleanup()
    // from deleting it twice.
    QPointer<SuspendView> m_view;
    // Null stands for a recording that has no transcript yet; open() passes that on as an empty
    // shared pointer.
    std::unique_ptr<Transcript> m_transcript;
    // The value -1 stands for no recording. The tests expect 0 to put "Me :" before captions, 1 to
    // hide the mute control, and these values to select the usage event that is logged.
    int m_recordType = 3;
    bool m_roleAuto = false;
    // Counts how often the window asked whether transcription time has run out.
    int m_queries = 0;

    // Dereferences without a check, so it must not be called once the window may have deleted
    // itself; test m_view for null first.
    SuspendView &view() { return *m_view; }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }

    // A built window over the prepared transcript, shown.
    void open()
    {
        m_view = new SuspendView;
        SuspendView::Recording recording;
        // The lambdas capture the fixture and look at its members on each call. A test can thus
        // replace m_transcript or m_recordType after open() and the window sees the new value the
        // next time it asks.
        recording.paragraphs = [this] {
            return m_transcript ? m_transcript->shared() : std::shared_ptr<const TranscriptParagraphs>();
        };
        recording.recordType = [this] { return m_recordType; };
        recording.roleAuto = [this] { return m_roleAuto; };
        recording.queryTransInsufficient = [this] { ++m_queries; };
        // Has to come before load(), which already asks for the record type, the transcript and
        // the remaining time. Set later, the first captions would come from the process-wide
        // recording manager.
        m_view->setRecordingForTesting(recording);
        m_view->load();
        // Visibility and geometry are settled only when the window system has exposed the window,
        // and nearly all tests check one of them next.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    }

    // Searches the whole tree below the window by object name and type. It returns null when
    // either does not match, so renaming an object in the view breaks the tests that use that
    // name.
    template <typename T = QWidget>
    T *child(const char *name)
    {
        return m_view->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dbmanager::instance()->init());
        // Reports 1 TiB of free space, which keeps a test that starts a recording independent of
        // the machine's disk. The cast comes before the shift because 1 << 40 would overflow an
        // int.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
    }

    // The settings, models and database outlive each window, so a value left by one row would
    // reach the next. The present type is not reset here, because load() sets it to the caption
    // type.
    void init()
    {
        setCommon(SettingKeys::SuspendWidth, QStringLiteral("719"));
        setCommon(SettingKeys::SuspendFontSize, QStringLiteral("18"));
        setCommon(SettingKeys::SuspendAlpha, QStringLiteral("50"));
        setCommon(SettingKeys::PlayTipEnable, QStringLiteral("1"));
        // A scale of 1.0 makes the pixel values in the tables hold as written. The width test
        // overrides it.
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), QStringLiteral("1.0"));
        setTranslation(QString());
        ConfigModel::instance()->setRecordLanguages({language(QStringLiteral("English"))});
        model()->setRecordStatus(E::RS_IDLE, false);
        m_transcript.reset();
        m_recordType = 3;
        m_roleAuto = false;
        m_queries = 0;
        // Comes last, so events logged before or during the resets cannot be counted as the test's
        // own.
        clearUsageEvents();
    }

    // Deleting a null pointer does nothing, which covers the tests where the window is already
    // gone. Otherwise the window must go before the next init(), or it would react to the resets
    // made there.
    void cleanup() { delete m_view.data(); }

    void placementCountsTheAreasOrigin_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("expected");
        // With a toolbar height of 74 and a gap of 5, y is 1040 - 84 - 74 - 5 = 877, and x is
        // (1920 - 720) / 2 = 600.
        QTest::newRow("screen at 0, 0") << QRect(0, 0, 1920, 1040) << QSize(720, 84) << QPoint(600, 877);
        // The area's own left edge is added to the centred offset: 64 + (1856 - 720) / 2 = 632.
        // Without it the window would sit 64 px too far left.
        QTest::newRow("panel on the left") << QRect(64, 0, 1856, 1080) << QSize(720, 84) << QPoint(632, 917);
        QTest::newRow("panel on top") << QRect(0, 32, 1920, 1048) << QSize(720, 144) << QPoint(600, 857);
        // A negative origin works the same way: -1280 + (1280 - 720) / 2 = -1000.
        QTest::newRow("second screen left of the first") << QRect(-1280, 0, 1280, 1024) << QSize(720, 84)
                                                         << QPoint(-1000, 861);
        // The free width is 281, and integer division gives 140, so x is 10 + 140 = 150. The spare
        // pixel ends up on the right.
        QTest::newRow("odd remainder") << QRect(10, 10, 1001, 700) << QSize(720, 84) << QPoint(150, 547);
    }
    void placementCountsTheAreasOrigin()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, window);
        QFETCH(QPoint, expected);
        const QPoint at = SuspendLayout::place(available, window, SuspendView::ToolbarHeight);
        QCOMPARE(at, expected);
        // The toolbar opens below the captions and makes the window taller, so the place has to
        // leave room for both. In the first row they end at 877 + 84 + 74 = 1035, within the 1040
        // available.
        QVERIFY(available.contains(QRect(at, window + QSize(0, SuspendView::ToolbarHeight))));
    }

    void placedAboveTheBottomWithItsRealHeight_data()
    {
        QTest::addColumn<bool>("translation");
        QTest::newRow("captions only") << false;
        QTest::newRow("with translation") << true;
    }
    void placedAboveTheBottomWithItsRealHeight()
    {
        QFETCH(bool, translation);
        if (translation)
            setTranslation(QStringLiteral("Deutsch"));
        open();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The translation must be set before open() for this: the window has to be placed with its
        // final height. Placed as if it were 84 high, the 144 px window would reach 60 px too low.
        QCOMPARE(view().height(), translation ? 144 : 84);
        // Its bottom, with room for the toolbar, 5 px above the available area's bottom.
        QCOMPARE(view().y() + view().height() + SuspendView::ToolbarHeight + 5, available.y() + available.height());
        QCOMPARE(view().x(), available.x() + (available.width() - view().width()) / 2);
    }

    void storedLookFallsBackWhenBroken_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("opacity");
        QTest::newRow("defaults") << "18" << "50" << 18 << 50;
        // Values missing from the menus are still legal and must be kept, not rounded to the
        // nearest entry. The fallback is for text that is no number and for numbers out of range.
        QTest::newRow("values off the lists") << "17" << "35" << 17 << 35;
        // An opacity of 0 is valid, whereas a font size of 0 is not; the two range checks differ
        // at zero.
        QTest::newRow("largest and clear") << "30" << "0" << 30 << 0;
        QTest::newRow("opaque") << "12" << "100" << 12 << 100;
        QTest::newRow("no numbers") << "big" << "half" << 18 << 50;
        QTest::newRow("empty") << "" << "" << 18 << 50;
        QTest::newRow("zero size") << "0" << "50" << 18 << 50;
        QTest::newRow("negative") << "-4" << "-1" << 18 << 50;
        // Each setting falls back by itself. The largest accepted opacity is 100, so 101 gives 50
        // while the valid font size stays.
        QTest::newRow("opacity above 100") << "18" << "101" << 18 << 50;
    }
    void storedLookFallsBackWhenBroken()
    {
        QFETCH(QString, font);
        QFETCH(QString, alpha);
        QFETCH(int, size);
        QFETCH(int, opacity);
        setCommon(SettingKeys::SuspendFontSize, font);
        setCommon(SettingKeys::SuspendAlpha, alpha);
        open();
        QCOMPARE(view().fontSize(), size);
        QCOMPARE(view().opacity(), opacity);
        QVERIFY(view().captionBackground().isValid());
        // Integer arithmetic, rounding down: 35 % gives 35 * 255 / 100 = 89, and 100 % gives the
        // full 255.
        QCOMPARE(view().captionBackground().alpha(), opacity * 255 / 100);
        // The caption area shows two lines of text, so its height must follow the line height of
        // whichever font size was accepted.
        QCOMPARE(view().captionLine()->height(), 2 * view().captionLine()->lineHeight());
        QVERIFY(view().height() > 32);
        // Loading also writes the accepted size back, so a broken "big" has become "18" in the
        // store.
        QCOMPARE(common(SettingKeys::SuspendFontSize), QString::number(size));
    }

    void heightFollowsFontTranslationAndToolbar_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<int>("height");
        QTest::newRow("18, captions only") << "18" << false << 84;
        // The translation adds 60 px at size 18 and 48 px at size 12, so the extra height depends
        // on the font and is no constant.
        QTest::newRow("18, with translation") << "18" << true << 144;
        QTest::newRow("12, captions only") << "12" << false << 72;
        QTest::newRow("12, with translation") << "12" << true << 120;
    }
    void heightFollowsFontTranslationAndToolbar()
    {
        QFETCH(QString, font);
        QFETCH(bool, translation);
        QFETCH(int, height);
        setCommon(SettingKeys::SuspendFontSize, font);
        if (translation)
            setTranslation(QStringLiteral("Deutsch"));
        open();
        QCOMPARE(view().captionArea()->height(), height);
        QCOMPARE(view().height(), height);
        QCOMPARE(view().translationLine()->isVisible(), translation);
        // Mode 0 shows captions and translation, mode 2 captions alone.
        QCOMPARE(view().displayMode(), translation ? 0 : 2);
        hover(m_view, true);
        QVERIFY(view().toolbar()->isVisible());
        // The toolbar adds its 74 px to the window and leaves the caption area as it is; the leave
        // event has to take back exactly that amount.
        QCOMPARE(view().height(), height + 74);
        hover(m_view, false);
        QCOMPARE(view().height(), height);

        // Switching translation while open restyles and resizes at once.
        setTranslation(translation ? QString() : QStringLiteral("Deutsch"));
        QCOMPARE(view().displayMode(), translation ? 2 : 0);
        QCOMPARE(view().height() > height, !translation);
        // Sizing once more with the same settings must give the same result, otherwise repeated
        // calls would make the window grow or shrink.
        view().updateViewSizeFirst(true);
        // The row that began without translation is now the taller one, and the other is no longer
        // above its starting height.
        QCOMPARE(view().height() > height, !translation);
    }

    void captionsComeFromTheTranscript_data()
    {
        QTest::addColumn<QList<QStringList>>("paragraphs");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("captionFamily");
        QTest::addColumn<QString>("translationFamily");
        // The family used for text that needs no special font. The Greek and Russian rows expect
        // Arial for the affected line alone, so the two lines choose their fonts independently.
        const QString own = CaptionLayout::defaultFamily();
        // Type 0 shows the latest paragraph alone, with the speaker before both lines: "Hello" is
        // gone and "Me :there" remains.
        QTest::newRow("call, own voice") << QList<QStringList>{{"mic||Hello |Hallo "}, {"mic||there|da"}} << 0 << true
                                         << "Me :there" << "Me :da" << own << own;
        // Type 3 shows the last three paragraphs without a speaker. Of a, b, c and d the first
        // drops out, leaving "b c d" and "yzw".
        QTest::newRow("scene, three paragraphs")
            << QList<QStringList>{{"mic||a|x"}, {"mic||b|y"}, {"mic||c|z"}, {"mic||d|w"}} << 3 << true << "b c d"
            << "yzw" << own << own;
        QTest::newRow("Greek caption") << QList<QStringList>{{"mic||α|x|el|de"}} << 3 << true << "α" << "x" << "Arial"
                                       << own;
        QTest::newRow("Russian translation") << QList<QStringList>{{"mic||a|я|en|ru"}} << 3 << true << "a" << "я"
                                             << own << "Arial";
        // Captions are data but the labels render HTML, so angle brackets have to be escaped.
        // Unescaped, the tags would turn into formatting and shownText() would return just "bold".
        QTest::newRow("markup shows literally") << QList<QStringList>{{"mic||<b>bold</b>|<i>x</i>"}} << 3 << true
                                                << "<b>bold</b>" << "<i>x</i>" << own << own;
        // The paragraph does carry a translation, "x". With no target language it must stay out of
        // the lower line, which then has no font family either.
        QTest::newRow("no translation keeps the lower line") << QList<QStringList>{{"mic||a|x"}} << 3 << false << "a"
                                                             << "" << own << "";
    }
    void captionsComeFromTheTranscript()
    {
        QFETCH(QList<QStringList>, paragraphs);
        QFETCH(int, recordType);
        QFETCH(bool, translation);
        QFETCH(QString, caption);
        QFETCH(QString, translated);
        QFETCH(QString, captionFamily);
        QFETCH(QString, translationFamily);
        m_recordType = recordType;
        if (translation)
            setTranslation(QStringLiteral("Deutsch"));
        m_transcript = std::make_unique<Transcript>(paragraphs);
        open();
        // Loading with a recording present asks about the remaining time exactly once.
        QCOMPARE(m_queries, 1);
        // Simplified, because the spacing between paragraphs and at the ends is not what is tested
        // here. The translation is compared unsimplified.
        QCOMPARE(shownText(view().captionLine()).simplified(), caption);
        QCOMPARE(family(view().captionLine()), captionFamily);
        QCOMPARE(shownText(view().translationLine()), translated);
        QCOMPARE(family(view().translationLine()), translationFamily);
        WidgetGrab::grab(m_view, translation ? QStringLiteral("with-translation") : QStringLiteral("captions-only"));

        // A later result rebuilds from the transcript, whatever the signal carries.
        m_transcript = std::make_unique<Transcript>(QList<QStringList>{{"mic||new|neu"}});
        // The signal carries an empty result on purpose: had the window built its text from the
        // payload, the lines would be empty instead of showing "new".
        emit RecordManager::instance()->recordResult({});
        QCOMPARE(shownText(view().captionLine()).simplified(), recordType == 0 ? QStringLiteral("Me :new") : QStringLiteral("new"));
        QCOMPARE(shownText(view().translationLine()),
                 translation ? (recordType == 0 ? QStringLiteral("Me :neu") : QStringLiteral("neu")) : QString());
        // No transcript changes nothing.
        m_transcript.reset();
        // A null transcript must be told apart from an empty one. The captions already shown stay,
        // as there is nothing to rebuild them from.
        view().onRecordResult({});
        QCOMPARE(shownText(view().captionLine()).simplified(), recordType == 0 ? QStringLiteral("Me :new") : QStringLiteral("new"));
    }

    void noRecordingAsksNothing()
    {
        m_recordType = -1;
        open();
        QCOMPARE(m_queries, 0);
        // A second load while shown only sets the present type.
        VorxManager::instance()->setPresentType(E::PT_NORMAL);
        m_recordType = 3;
        view().load();
        QCOMPARE(VorxManager::instance()->presentType(), E::PT_CAPTIONS);
        // Still 0 although a recording now exists: the repeated load neither builds the window
        // again nor repeats the questions asked at the first one.
        QCOMPARE(m_queries, 0);
    }

    void handOversHideAndSwitchFirst_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("event");
        // The recording control hands over the same data for all three types, but logs a different
        // event id for each. The remaining rows log nothing, which their empty event column
        // states.
        QTest::newRow("recording mode, call") << "recording" << 0 << "comming" << "K0051 {\"mode\":\"full\"}";
        QTest::newRow("recording mode, captions") << "recording" << 1 << "comming" << "K0054 {\"mode\":\"full\"}";
        QTest::newRow("recording mode, scene") << "recording" << 3 << "comming" << "K0084 {\"mode\":\"full\"}";
        QTest::newRow("live stream") << "live" << 3 << "RecordShareSetting" << "";
        QTest::newRow("language strip") << "strip" << 3 << "recordSettingDialog" << "";
        QTest::newRow("translation chip") << "chip" << 3 << "translationSetting" << "";
        QTest::newRow("live share without data") << "nodata" << 3 << "onliveShareNoData" << "";
    }
    void handOversHideAndSwitchFirst()
    {
        QFETCH(QString, control);
        QFETCH(int, recordType);
        QFETCH(QString, data);
        QFETCH(QString, event);
        m_recordType = recordType;
        open();
        hover(m_view, true);
        Requests requests(m_view);
        if (control == QLatin1String("strip")) {
            // The language names are labels inside the scroll area's content widget, so the press
            // goes to the first of them. init() supplies one language, without which there would
            // be no label to press.
            auto *strip = view().findChild<AsrScrollArea *>();
            press(strip->widget()->findChild<QLabel *>());
        } else if (control == QLatin1String("chip")) {
            QTest::mousePress(view().findChild<transClick *>(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 5));
        } else if (control == QLatin1String("nodata")) {
            emit RecordManager::instance()->sg_liveShareNoData();
        } else {
            press(child(qPrintable(control)));
        }
        // The window must be hidden by the time the requests are out, because another window takes
        // over from it.
        QVERIFY(!view().isVisible());
        // The order matters: the main window has to be switched to RECORD before data is delivered
        // to it. "comming" and the other data strings are identifiers and must match letter for
        // letter.
        QCOMPARE(requests.lines, (QStringList{"switch RECORD MAIN", "deliver suspendview " + data}));
        QCOMPARE(usageEvents(), event.isEmpty() ? QStringList() : QStringList{event});
        // Hidden, the no-data request does nothing more.
        view().onliveShareNoData();
        // Still the two lines from the first hand-over. The visibility check keeps a second
        // request from opening a dialog when the user has already left the window.
        QCOMPARE(requests.lines.size(), 2);
    }

    void chipCloseTurnsTranslationOff()
    {
        setTranslation(QStringLiteral("Deutsch"));
        open();
        hover(m_view, true);
        auto *chip = view().findChild<transClick *>();
        QCOMPARE(chip->text(), QStringLiteral("Deutsch"));
        QCOMPARE(view().height(), 144 + 74);
        Requests requests(m_view);
        // The close button sits inside the chip, whose own press opens the translation settings.
        // The empty request list proves that the press does not do both.
        press(chip->findChild<QWidget *>(QStringLiteral("Closebtn")));
        QVERIFY(requests.lines.isEmpty());
        // The chip clears the language in the model, and the window then follows the model as it
        // would for a change made elsewhere: mode 2 and 60 px less height.
        QVERIFY(ConfigModel::instance()->translateLanguage().name.isEmpty());
        QCOMPARE(chip->text(), QStringLiteral("Real-time translation"));
        QCOMPARE(view().displayMode(), 2);
        QVERIFY(!view().translationLine()->isVisible());
        // The toolbar is still open, as no leave event was sent, so its 74 px remain in the
        // height.
        QCOMPARE(view().height(), 84 + 74);
    }

    void liveAndMuteFollowLanguagesAndType_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("mute");
        QTest::newRow("scene") << QStringList{"English", "Deutsch"} << 3 << true << true;
        QTest::newRow("call") << QStringList{"English"} << 0 << true << true;
        QTest::newRow("playback captions") << QStringList{"English"} << 1 << true << false;
        // Without a language the live control disappears, whereas mute depends on the record type
        // alone.
        QTest::newRow("no language") << QStringList{} << 3 << false << true;
    }
    void liveAndMuteFollowLanguagesAndType()
    {
        QFETCH(QStringList, languages);
        QFETCH(int, recordType);
        QFETCH(bool, live);
        QFETCH(bool, mute);
        m_recordType = recordType;
        open();
        QList<MoreLanguageInfo> list;
        for (const QString &name : languages)
            list << language(name);
        // Set after open(), replacing the single language from init(), so the open window has to
        // follow the change.
        ConfigModel::instance()->setRecordLanguages(list);
        // isHidden() and not isVisible(): the toolbar is closed here, so its children are
        // invisible in any case. isHidden() reports whether the control itself was hidden.
        QCOMPARE(!child("live")->isHidden(), live);
        QCOMPARE(!child("mute")->isHidden(), mute);
        if (live)
            QCOMPARE(view().findChild<AsrScrollArea *>()->names(), languages);
    }

    void menusStoreOnlyANewChoice_data()
    {
        QTest::addColumn<bool>("font");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("font 24") << true << 6 << "24" << QStringList{"K0055 {\"font\":\"24\"}"};
        QTest::newRow("font unchanged") << true << 3 << "18" << QStringList{};
        // An index outside the list must be ignored, at either end. Here index 3 is size 18 and
        // index 6 is size 24; index 10 lies beyond the list.
        QTest::newRow("font past the end") << true << 10 << "18" << QStringList{};
        QTest::newRow("font negative") << true << -1 << "18" << QStringList{};
        // The store gets the bare number, while the event carries it with a percent sign.
        QTest::newRow("opacity 80") << false << 7 << "80" << QStringList{"K0056 {\"transparency\":\"80%\"}"};
        QTest::newRow("opacity unchanged") << false << 4 << "50" << QStringList{};
        QTest::newRow("opacity past the end") << false << 9 << "50" << QStringList{};
    }
    void menusStoreOnlyANewChoice()
    {
        QFETCH(bool, font);
        QFETCH(int, index);
        QFETCH(QString, stored);
        QFETCH(QStringList, events);
        open();
        const char *key = font ? SettingKeys::SuspendFontSize : SettingKeys::SuspendAlpha;
        // A marker the window never writes by itself. If it survives, an unchanged or invalid
        // choice wrote nothing, which comparing with the old value could not show. The window
        // keeps its loaded value meanwhile, so the marker does not affect its look.
        setCommon(key, QStringLiteral("untouched"));
        auto *menu = child<NormalComboxListMenu>(font ? "fontMenu" : "alphaMenu");
        QVERIFY(menu);
        // Emitting the menu's signal stands in for a click on an entry, and allows indexes that no
        // click could produce.
        emit menu->normalComboxListItemSelected(index);
        const bool changed = !events.isEmpty();
        QCOMPARE(common(key), changed ? stored : QStringLiteral("untouched"));
        QCOMPARE(font ? view().fontSize() : view().opacity(), stored.toInt());
        QCOMPARE(usageEvents(), events);
        if (font && changed) {
            QCOMPARE(child<QLabel>("lblfontsize")->text(), QStringLiteral("Font-24"));
            QCOMPARE(view().captionLine()->lineHeight() > 26, true);
        }
        // 80 % gives an alpha of 80 * 255 / 100 = 204, so the new choice is applied to the open
        // window as well as stored.
        if (!font && changed)
            QCOMPARE(view().captionBackground().alpha(), 80 * 255 / 100);
    }

    void menuKeepsTheToolbarUntilItCloses()
    {
        open();
        hover(m_view, true);
        press(child("cw_font"));
        auto *menu = child<NormalComboxListMenu>("fontMenu");
        QTRY_VERIFY(menu->isVisible());
        // With the menu open the pointer leaves the window to reach it. Closing the toolbar on
        // that leave event would take away the control the menu belongs to.
        hover(m_view, false);
        QVERIFY(view().toolbar()->isVisible());
        QCOMPARE(view().height(), 84 + 74);
        menu->hide();
        // Hiding the menu does not close the toolbar by itself; the next leave event does. A
        // pointer that returns to the window thus finds the toolbar still there.
        QVERIFY(view().toolbar()->isVisible());
        hover(m_view, false);
        QVERIFY(!view().toolbar()->isVisible());
        QCOMPARE(view().height(), 84);
    }

    void muteLookFollowsTheDongle()
    {
        m_recordType = 0;
        open();
        QVERIFY(!view().isMuted());
        hover(m_view, true);
        QCOMPARE(child("mute")->toolTip(), QStringLiteral("Unmuted - Click to switch"));
        press(child("mute"));
        // The click asks the dongle; the look waits for its report.
        QCOMPARE(child("mute")->toolTip(), QStringLiteral("Unmuted - Click to switch"));
        // The event is logged at the click, before any answer. It holds the state asked for: "关闭"
        // while unmuted here, and "开启" for the second click, made while muted.
        QCOMPARE(usageEvents(), QStringList{QStringLiteral("K0050 {\"state\":\"关闭\"}")});
        // The arguments after the property are its old and its new value. This report is what
        // changes isMuted() and the tooltip.
        emit model()->notifyPropertyIDChanged(E::MUTE, false, true);
        QVERIFY(view().isMuted());
        QCOMPARE(child("mute")->toolTip(), QStringLiteral("Muted - Click to switch"));
        WidgetGrab::grab(m_view, QStringLiteral("muted"));
        // Changed with the window open: the record type is read at the click, so the next event
        // has the id K0085 and not K0050.
        m_recordType = 3;
        press(child("mute"));
        // value(1) gives an empty string if the second event is missing, so the comparison fails
        // with a message where an index would run past the end.
        QCOMPARE(usageEvents().value(1), QStringLiteral("K0085 {\"state\":\"开启\"}"));
    }

    void countdownNeedsAllFourConditions_data()
    {
        QTest::addColumn<bool>("calling");
        QTest::addColumn<int>("presentType");
        QTest::addColumn<int>("recordStatus");
        QTest::addColumn<QString>("playTip");
        QTest::addColumn<int>("page");
        QTest::newRow("all four") << true << int(E::PT_CAPTIONS) << int(E::RS_DELAY_CALL) << "1" << 1;
        // Each of the following rows breaks one condition and keeps the other three, so a check
        // dropped from the window makes exactly its own row fail.
        QTest::newRow("call ended") << false << int(E::PT_CAPTIONS) << int(E::RS_DELAY_CALL) << "1" << 0;
        QTest::newRow("window not in front") << true << int(E::PT_NORMAL) << int(E::RS_DELAY_CALL) << "1" << 0;
        QTest::newRow("not waiting for a call") << true << int(E::PT_CAPTIONS) << int(E::RS_IDLE) << "1" << 0;
        QTest::newRow("prompt tone off") << true << int(E::PT_CAPTIONS) << int(E::RS_DELAY_CALL) << "0" << 0;
    }
    void countdownNeedsAllFourConditions()
    {
        QFETCH(bool, calling);
        QFETCH(int, presentType);
        QFETCH(int, recordStatus);
        QFETCH(QString, playTip);
        QFETCH(int, page);
        open();
        // The conditions are set after open(), since load() would overwrite the present type. They
        // are examined when the call report arrives, so they must all be in place before the
        // signal.
        VorxManager::instance()->setPresentType(E::PresentType(presentType));
        model()->setRecordStatus(E::RecordStatus(recordStatus), false);
        setCommon(SettingKeys::PlayTipEnable, playTip);
        // The old value is the opposite of the new one, so the report is a true change of the call
        // state.
        emit model()->notifyPropertyIDChanged(E::CALL_STATUS, !calling, calling);
        QCOMPARE(view().currentPage(), page);
        // The page and its counter have to agree: a counter running behind the captions could
        // still give an answer nobody saw.
        QCOMPARE(view().countdownPage()->isCounting(), page == 1);
        if (page != 1)
            return;
        // No toolbar over the countdown.
        hover(m_view, true);
        QVERIFY(!view().toolbar()->isVisible());
        WidgetGrab::grab(m_view, QStringLiteral("countdown"));
    }

    void countdownAnswersReachTheDongle_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("declined") << false << int(E::RS_IDLE) << "";
        // Accepting without a dongle leaves the status waiting, returns to the captions and says
        // what to connect.
        QTest::newRow("started without a dongle") << true << int(E::RS_DELAY_CALL) << "Connect to Quillor and earbuds";
    }
    void countdownAnswersReachTheDongle()
    {
        QFETCH(bool, start);
        QFETCH(int, status);
        QFETCH(QString, notice);
        open();
        model()->setRecordStatus(E::RS_DELAY_CALL, false);
        // The other conditions already hold: load() set the caption type and init() turned the
        // prompt tone on.
        emit model()->notifyPropertyIDChanged(E::CALL_STATUS, false, true);
        QCOMPARE(view().currentPage(), 1);
        emit view().countdownPage()->sg_clicked(start);
        QCOMPARE(int(model()->recordStatus()), status);
        QCOMPARE(view().noticeOverlay()->isVisible(), !notice.isEmpty());
        QCOMPARE(child<QLabel>("toast-text")->text(), notice);
        // Declining sets the status to idle but leaves the countdown page in place; accepting goes
        // back to page 0.
        QCOMPARE(view().currentPage(), start ? 0 : 1);
    }

    void noticesLastTwoSecondsButTheOtherDevicesStays()
    {
        open();
        emit RecordManager::instance()->sg_inOtherTransfer(true);
        QVERIFY(view().noticeOverlay()->isVisible());
        QCOMPARE(child<QLabel>("toast-text")->text(), QStringLiteral("Your other device is transcribing"));
        // The overlay covers the caption area exactly, so it needs to be resized together with it.
        QCOMPARE(view().noticeOverlay()->geometry(), view().captionArea()->geometry());
        // The extra 300 ms go safely past the point where a timed notice would have vanished, so
        // still being visible means that no timer runs for this one.
        QTest::qWait(SuspendView::NoticeMs + 300);
        QVERIFY(view().noticeOverlay()->isVisible());
        emit RecordManager::instance()->sg_inOtherTransfer(false);
        QVERIFY(!view().noticeOverlay()->isVisible());

        // A notice of its own goes with its timer; a second one restarts it.
        model()->setRecordStatus(E::RS_DELAY_CALL, false);
        emit model()->notifyPropertyIDChanged(E::CALL_STATUS, false, true);
        emit view().countdownPage()->sg_clicked(true);
        QVERIFY(view().noticeOverlay()->isVisible());
        QTest::qWait(SuspendView::NoticeMs / 2);
        emit view().countdownPage()->sg_clicked(true);
        // With a NoticeMs of 2000, the check comes about 2300 ms after the first notice and 1300
        // ms after the second. The first timer would have ended at 2000; the restarted one runs to
        // 3000.
        QTest::qWait(SuspendView::NoticeMs / 2 + 300);
        QVERIFY(view().noticeOverlay()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!view().noticeOverlay()->isVisible(), 3000);

        // Outside the caption present type the other-device report is not shown.
        VorxManager::instance()->setPresentType(E::PT_NORMAL);
        // Called directly, with the present type changed on an open window: the type is checked
        // for each report, not just when loading.
        view().onInOtherTransfer(true);
        QVERIFY(!view().noticeOverlay()->isVisible());
    }

    void timeInsufficientStaysAndDisablesLive()
    {
        open();
        emit RecordManager::instance()->sg_transInsufficient();
        QCOMPARE(view().currentPage(), 2);
        // Page 2 is the notice about used-up time. Live sharing is disabled along with it, while
        // the control stays in the toolbar.
        QVERIFY(!child("live")->isEnabled());
        hover(m_view, true);
        WidgetGrab::grab(m_view, QStringLiteral("time-insufficient"));
        Requests requests(m_view);
        // Qt does not pass mouse presses on to a disabled widget, so no hand-over may follow.
        press(child("live"));
        QVERIFY(requests.lines.isEmpty());
    }

    void recordEndClosesOrKeeps_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("presentType");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("hidden");
        // A record that was kept leads to the material list. Both an id and the flag are needed
        // for this: the next two rows lack one or both and go to DEVICE instead.
        QTest::newRow("kept record") << int(E::RS_IDLE) << int(E::PT_CAPTIONS) << "1700000000000" << true
                                     << QStringList{"switch MATERIAL MAIN", "switch MATERIALLIST MATERIAL", "close SUSPEND"}
                                     << false;
        QTest::newRow("dropped record") << int(E::RS_IDLE) << int(E::PT_CAPTIONS) << "" << false
                                        << QStringList{"switch DEVICE MAIN", "close SUSPEND"} << false;
        QTest::newRow("record flag off") << int(E::RS_IDLE) << int(E::PT_CAPTIONS) << "17" << false
                                         << QStringList{"switch DEVICE MAIN", "close SUSPEND"} << false;
        // When another window is in front the user must not be moved away from it, so the two
        // switches are left out and just the close request remains.
        QTest::newRow("other present type") << int(E::RS_IDLE) << int(E::PT_NORMAL) << "17" << true
                                            << QStringList{"close SUSPEND"} << false;
        // An interrupted recording may go on, so the window stays open and asks for nothing.
        QTest::newRow("interrupted") << int(E::RS_INTERRUPT) << int(E::PT_CAPTIONS) << "17" << true << QStringList{}
                                     << false;
        // Being hidden does not exempt the window: it still has to ask for its close, store its
        // width and be deleted, or it would outlive its recording.
        QTest::newRow("hidden after a hand-over") << int(E::RS_IDLE) << int(E::PT_NORMAL) << "17" << true
                                                  << QStringList{"close SUSPEND"} << true;
    }
    void recordEndClosesOrKeeps()
    {
        QFETCH(int, status);
        QFETCH(int, presentType);
        QFETCH(QString, id);
        QFETCH(bool, record);
        QFETCH(QStringList, requests);
        QFETCH(bool, hidden);
        m_transcript = std::make_unique<Transcript>(QList<QStringList>{{"mic||words|Wörter"}});
        setTranslation(QStringLiteral("Deutsch"));
        open();
        // Makes sure there is text to begin with; otherwise the check for cleared lines at the end
        // would pass without anything having been cleared.
        QVERIFY(!shownText(view().captionLine()).isEmpty());
        model()->setRecordStatus(E::RecordStatus(status), false);
        VorxManager::instance()->setPresentType(E::PresentType(presentType));
        if (hidden)
            view().hide();
        // Set after open(), so the window's real width of 719 replaces the marker if, and only if,
        // the final close stores it.
        setCommon(SettingKeys::SuspendWidth, QStringLiteral("untouched"));
        Requests seen(m_view);
        emit RecordManager::instance()->recordEnd(id, record);
        QCOMPARE(seen.lines, requests);
        // Deferred deletes wait for the event loop, which does not run inside a test function.
        // Delivering them here lets m_view turn null before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool kept = status == E::RS_INTERRUPT;
        QCOMPARE(!m_view.isNull(), kept);
        QCOMPARE(common(SettingKeys::SuspendWidth), kept ? QStringLiteral("untouched") : QStringLiteral("719"));
        if (kept) {
            QVERIFY(view().isVisible());
            QCOMPARE(view().currentPage(), 0);
            QCOMPARE(shownText(view().captionLine()), QString());
            QCOMPARE(shownText(view().translationLine()), QString());
        }
    }

    void closeBeforeTheEndOnlyHides()
    {
        open();
        setCommon(SettingKeys::SuspendWidth, QStringLiteral("untouched"));
        // close() returns false because the window refuses the close event and hides instead. An
        // early close must not end its life, as the recording goes on and may need it again.
        QVERIFY(!view().close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_view.isNull());
        QVERIFY(!view().isVisible());
        QCOMPARE(common(SettingKeys::SuspendWidth), QStringLiteral("untouched"));
        // The next switch to the window shows it again, built once.
        view().load();
        QVERIFY(view().isVisible());
        // One caption line and one translation line. Four would mean that the second load() had
        // built the contents again on top of the old ones.
        QCOMPARE(view().findChildren<AnimationWidget *>().size(), 2);
    }

    void widthIsStoredUnscaledAtTheFinalClose_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<int>("resizeTo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept as it was") << "800" << "1.0" << 0 << "800";
        QTest::newRow("widened") << "800" << "1.0" << 950 << "950";
        // The width is stored free of the display scale. If the scale were divided out once too
        // often, 800 would come back as 533 and shrink further with each recording.
        QTest::newRow("scale 1.5 does not shrink it") << "800" << "1.5" << 0 << "800";
        QTest::newRow("scale 2 widened") << "719" << "2" << 1000 << "1000";
        // Widths below the minimum are raised when the window is built, so it is the corrected 719
        // that gets stored.
        QTest::newRow("narrower than the minimum") << "300" << "1.0" << 0 << "719";
    }
    void widthIsStoredUnscaledAtTheFinalClose()
    {
        QFETCH(QString, stored);
        QFETCH(QString, scale);
        QFETCH(int, resizeTo);
        QFETCH(QString, expected);
        setCommon(SettingKeys::SuspendWidth, stored);
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), scale);
        open();
        if (resizeTo > 0)
            view().resize(resizeTo, view().height());
        // Retried, as a resize may take effect only after some events have been processed. Ending
        // the recording sooner could store the old width.
        QTRY_COMPARE(view().storedWidth(), resizeTo > 0 ? resizeTo : qMax(stored.toInt(), SuspendView::MinimumWidth));
        view().onRecordEnd(QString(), false);
        QCOMPARE(common(SettingKeys::SuspendWidth), expected);
    }

    void aRecordingsTranscriptReachesTheCaptions()
    {
        // The window as the program makes it, on the process-wide recording manager.
        RecordManager *manager = RecordManager::instance();
        // Unlike the other tests this one skips open() and its lambdas, so the status and the
        // manager's recording have to be real before the window loads and asks for them.
        model()->setRecordStatus(E::RS_SCENE, false);
        manager->start(3);
        QVERIFY(manager->isRecording());
        m_view = new SuspendView;
        m_view->load();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        // The angle brackets check the escaping once more, now on the whole way from a recognition
        // result through the manager's transcript to the label.
        manager->onMicrosoftResultParse(true, QStringLiteral("Hello <there>"), 0, 10000000, true, QStringLiteral("en-US"),
                                        QString());
        QTRY_COMPARE(shownText(view().captionLine()).simplified(), QStringLiteral("Hello <there>"));

        Requests requests(m_view);
        // Goes back to idle before the stop, so the end counts as final. With an interrupted
        // status the window would be kept.
        model()->setRecordStatus(E::RS_IDLE, false);
        manager->Stop(false);
        // Waits for the close request, since the end of a recording may reach the window through
        // the event loop. Only after it can the deferred delete be expected.
        QTRY_VERIFY(requests.lines.contains(QStringLiteral("close SUSPEND")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_view.isNull());
    }

    void onlyTheSideEdgesAskForAResize_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("resize");
        QTest::newRow("left band") << 1 << 40 << true;
        // The band on the left reaches to x = 3; x = 4 already belongs to the inside.
        QTest::newRow("inner edge of the left band") << 3 << 40 << true;
        QTest::newRow("just inside") << 4 << 40 << false;
        QTest::newRow("middle") << 300 << 40 << false;
        // Negative values count from the far edge, so -2 means width - 2. The table can then name
        // right and bottom positions without knowing the window's size.
        QTest::newRow("right band") << -2 << 40 << true;
        QTest::newRow("top edge") << 300 << 0 << false;
        // Top and bottom must not start a resize, because the height follows from the font, the
        // translation and the toolbar.
        QTest::newRow("bottom edge") << 300 << -1 << false;
    }
    void onlyTheSideEdgesAskForAResize()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, resize);
        open();
        const QPoint at(x < 0 ? view().width() + x : x, y < 0 ? view().height() + y : y);
        // Created after open() and right before the press, so messages from building the window
        // cannot be taken for the refusal.
        LogCapture log;
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, at);
        // The offscreen window system refuses; the refusal shows that the window asked.
        QCOMPARE(log.contains(QStringLiteral("window resize by an edge")), resize);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, at);
    }

    void picturesShowOpacityAndCorners_data()
    {
        QTest::addColumn<QString>("alpha");
        QTest::newRow("10 %") << "10";
        QTest::newRow("50 %") << "50";
        QTest::newRow("90 %") << "90";
    }
    void picturesShowOpacityAndCorners()
    {
        QFETCH(QString, alpha);
        setCommon(SettingKeys::SuspendAlpha, alpha);
        open();
        // Rounds down like the window does: 10 % gives 25, 50 % gives 127 and 90 % gives 229.
        const int fill = alpha.toInt() * 255 / 100;
        QImage image = WidgetGrab::grab(m_view, QStringLiteral("captions"));
        const int h = view().captionArea()->height();
        QVERIFY(WidgetGrab::near(image, QPoint(6, h / 2), QColor(0, 0, 0, fill), 3));
        // A tolerance of 0 demands fully transparent corners, whereas the filled areas allow 3 for
        // rounding when the picture is blended.
        QVERIFY(WidgetGrab::near(image, QPoint(0, 0), QColor(0, 0, 0, 0), 0));
        QVERIFY(WidgetGrab::near(image, QPoint(0, h - 1), QColor(0, 0, 0, 0), 0));
        QVERIFY(WidgetGrab::near(image, QPoint(view().width() - 1, 0), QColor(0, 0, 0, 0), 0));

        hover(m_view, true);
        image = WidgetGrab::grab(m_view, QStringLiteral("hovered"));
        // The picture's height is in device pixels, so it is divided by the pixel ratio before
        // being compared with the window's 84 + 74 = 158.
        QCOMPARE(image.height() / int(image.devicePixelRatio()), h + 74);
        QVERIFY(WidgetGrab::near(image, QPoint(0, 0), QColor(0, 0, 0, 0), 0));
        // The captions' lower corners turn square over the toolbar, whose own lower corners are round.
        QVERIFY(WidgetGrab::near(image, QPoint(0, h - 2), QColor(0, 0, 0, fill), 3));
        // The toolbar keeps its own alpha of 230, whichever caption opacity the row sets.
        QVERIFY(WidgetGrab::near(image, QPoint(4, h + 40), QColor(0, 0, 0, 230), 3));
        QVERIFY(WidgetGrab::near(image, QPoint(0, h + 73), QColor(0, 0, 0, 0), 0));
        QVERIFY(WidgetGrab::near(image, QPoint(view().width() - 1, h + 73), QColor(0, 0, 0, 0), 0));
    }
};

NERBO_UI_TEST_MAIN(TestSuspendView)
#include "tst_suspendview.moc"
