/*
 * Exercises the language-picker widgets and compares what they show, report and store with fixed
 * expectations. Most tests build catalogue entries with lang(), put a widget in a host window,
 * drive it through its methods or the synthetic events sent by enter(), leave() and press(), then
 * read back state, signals, or pixels taken through WidgetGrab. Where one scenario has several
 * cases, a _data function supplies the rows and QFETCH reads them. The tests share the Toast and
 * ConfigModel singletons and the cache files on disk, so a test that depends on these sets them up
 * itself before it checks them.
 */
#include "config/ConfigModel.h"
#include "account/LanguageCache.h"
#include "core/config/ConfigNamespace.h"
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/AsrScrollArea.h"
#include "ui/BaseAllLanguageBtn.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/GradientEffect.h"
#include "ui/HClickLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/RecordAllView.h"
#include "ui/RecordRecommendView.h"
#include "ui/SelectBtnView.h"
#include "ui/Toast.h"
#include "ui/recordlanguageserachview.h"
#include "ui/transClick.h"

#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

// QVariant has to know QMargins before a test table can have a margins column and QFETCH can read
// it back.
Q_DECLARE_METATYPE(QMargins)

namespace {

// Builds one catalogue entry. An omitted or empty local caption becomes the name plus " local", so
// lang("fr-FR", "French", "fr") shows "French local" as its second caption. Code and base are
// separate arguments because en-US and en-GB share the base "en".
MoreLanguageInfo lang(const QString &code, const QString &name, const QString &base, const QString &local = QString())
{
    MoreLanguageInfo info;
    info.en = name;
    info.lang = code;
    info.name = name;
    info.local = local.isEmpty() ? name + QStringLiteral(" local") : local;
    info.p_lang = base;
    return info;
}

// Joins the codes in list order, so one string comparison checks membership, order and duplicates
// together. An empty list gives an empty string.
QString codes(const QList<MoreLanguageInfo> &languages)
{
    QStringList list;
    for (const MoreLanguageInfo &info : languages)
        list << info.lang;
    return list.join(QLatin1Char(','));
}

QString fileCodes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<none>");
    QStringList list;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        list << value[QLatin1String("lang")].toString();
    return list.join(QLatin1Char(','));
}

// Renders the label's text as HTML and returns what a reader would see. Escaped markup such as
// &lt;b&gt; comes back as <b>, and highlight spans disappear, so the result is the same whether or
// not a match is highlighted.
QString shownText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Text of the toast on screen now. A dialog that is missing or hidden gives an empty string, so
// text left over in a hidden toast does not count as shown.
QString lastToast()
{
    ToastDlg *box = Toast::instance()->dialog();
    return box && box->isVisible() ? box->text() : QString();
}

// Paints its children on opaque white, so translucent looks give known colours.
class WhiteHost : public QWidget
{
public:
    WhiteHost()
    {
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        setStyleSheet(QStringLiteral("WhiteHost{background: white;}"));
        resize(400, 200);
    }
};

// Sends the event straight to the widget, so hover tests do not depend on where the real cursor
// is. sendEvent is synchronous: the widget has handled the event by the time this returns.
void enter(QWidget *widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Sends only the press, without a release, so every signal checked after it must be emitted on
// press. The point is the widget's centre, which on a chip with a close icon is away from that
// icon.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// The chip's background in its right margin, where no caption is drawn.
QColor chipBackground(QWidget *host, BaseSearchlanguagebtn *chip)
{
    // Sampling 6 pixels in from the right edge suits kind 0, whose right margin is 12, so the
    // pixel falls in the middle of that margin. Kind 2 has a right margin of only 4, where the
    // same point would no longer lie in the margin.
    const QImage image = WidgetGrab::grab(host);
    return WidgetGrab::pixel(image, chip->mapTo(host, QPoint(chip->width() - 6, chip->height() / 2)));
}

} // namespace

// The language chips, rows, lists, search results, selection row, strips and the
// translation chip on their own.
class TestLanguageWidgets : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy can store a MoreLanguageInfo argument only once the type is registered with the
    // meta-object system, so this runs before the first test.
    void initTestCase() { qRegisterMetaType<MoreLanguageInfo>(); }
    // Runs after each test row and delivers events still pending, so that they do not arrive in
    // the middle of the next one.
    void cleanup() { QApplication::processEvents(); }

    // Kind 2 is the only one with a close icon, and its right margin shrinks from 12 to 4. Kind 1
    // is the only one that hides the second caption.
    void chipKindsShowTheirCaptionsAndClose_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("localShown");
        QTest::addColumn<bool>("closeShown");
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("recommended") << 0 << true << false << QMargins(12, 6, 12, 6);
        QTest::newRow("variant") << 1 << false << false << QMargins(12, 6, 12, 6);
        QTest::newRow("selected row") << 2 << true << true << QMargins(12, 6, 4, 6);
        QTest::newRow("inside a row") << 3 << true << false << QMargins(12, 6, 12, 6);
    }
    void chipKindsShowTheirCaptionsAndClose()
    {
        QFETCH(int, kind);
        QFETCH(bool, localShown);
        QFETCH(bool, closeShown);
        QFETCH(QMargins, margins);
        WhiteHost host;
        auto *chip = new BaseSearchlanguagebtn(lang(QStringLiteral("fr-FR"), QStringLiteral("French"), QStringLiteral("fr")),
                                               kind, &host);
        host.show();
        // isVisible() is true only when every ancestor is shown too, so the host must be on screen
        // before the captions are checked.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(chip->findChild<QLabel *>(QStringLiteral("chipLocal"))->isVisible(), localShown);
        QCOMPARE(chip->findChild<QWidget *>(QStringLiteral("chipClose"))->isVisible(), closeShown);
        QCOMPARE(chip->layout()->contentsMargins(), margins);
        // The variant keeps its second caption hidden in every state.
        chip->setNormal(false);
        // Together with the calls around it, this takes the chip through states 1, 2 and back to
        // 0, so a state change that showed or hid the second caption would be caught at the end.
        chip->btnVarityState();
        chip->setNormal(true);
        QCOMPARE(chip->findChild<QLabel *>(QStringLiteral("chipLocal"))->isVisible(), localShown);
    }

    void chipPointerFollowsItsState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("hovered");  // grey level while the pointer is over it
        QTest::addColumn<int>("left");     // grey level after it left
        // Light chip: black at 0.08 over white is 235; selected chips are dark (17) and ignore hover.
        QTest::newRow("normal") << 0 << 204 << 235;
        // Both columns hold the same grey because hovering must leave a selected chip as it was.
        // The other two rows differ, which shows that leaving restores the look of the state and
        // not just any light colour.
        QTest::newRow("selected") << 1 << 17 << 17;
        QTest::newRow("incompatible") << 2 << 204 << 249;
    }
    void chipPointerFollowsItsState()
    {
        QFETCH(int, state);
        QFETCH(int, hovered);
        QFETCH(int, left);
        WhiteHost host;
        auto *chip = new BaseSearchlanguagebtn(lang(QStringLiteral("fr-FR"), QStringLiteral("French"), QStringLiteral("fr")),
                                               0, &host);
        chip->move(10, 10);
        // setNormal(false) selects the chip and btnVarityState() marks it incompatible, giving
        // states 1 and 2. State 0 needs no call, so that row also checks the state a new chip
        // starts in.
        if (state == 1)
            chip->setNormal(false);
        else if (state == 2)
            chip->btnVarityState();
        QCOMPARE(chip->state(), state);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        enter(chip);
        // The distance of up to 3 leaves room for rounding when translucent colours are blended
        // onto the white host. 255 * 0.92, for example, is 234.6 and may not land exactly on 235.
        QVERIFY(WidgetGrab::distance(chipBackground(&host, chip), QColor(hovered, hovered, hovered)) <= 3);
        leave(chip);
        QVERIFY(WidgetGrab::distance(chipBackground(&host, chip), QColor(left, left, left)) <= 3);
        // Every state reports a press; the dialog decides.
        QSignalSpy clicks(chip, &BaseSearchlanguagebtn::sendbtninfo);
        press(chip);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).value<MoreLanguageInfo>().lang, QStringLiteral("fr-FR"));
    }

    // Being in use is kept apart from state(). After setCurrent() the chip still reports state 2,
    // yet it is painted dark and ignores hover and presses, where a plain state 2 chip would turn
    // to grey 204 and report the press. setNormal(true) ends this.
    void chipInUseIgnoresThePointerUntilNormal()
    {
        WhiteHost host;
        auto *chip = new BaseSearchlanguagebtn(lang(QStringLiteral("de-DE"), QStringLiteral("German"), QStringLiteral("de")),
                                               0, &host);
        chip->move(10, 10);
        chip->btnVarityState();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicks(chip, &BaseSearchlanguagebtn::sendbtninfo);
        chip->setCurrent();
        QCOMPARE(chip->state(), 2);
        enter(chip);
        QVERIFY(WidgetGrab::distance(chipBackground(&host, chip), QColor(17, 17, 17)) <= 3);
        press(chip);
        // The spy stays connected to the end, so the later count of 1 comes entirely from the
        // press after setNormal(true).
        QCOMPARE(clicks.count(), 0);
        chip->setNormal(true);
        press(chip);
        QCOMPARE(clicks.count(), 1);
    }

    // In a selected-row chip, a press on the body must not ask for removal, and a press on the
    // close icon must not also count as a press on the chip. Checking clicks last covers both
    // presses, as this kind reports neither through sendbtninfo.
    void selectedChipReportsItsCloseButton()
    {
        WhiteHost host;
        auto *chip = new BaseSearchlanguagebtn(lang(QStringLiteral("ja-JP"), QStringLiteral("Japanese"), QStringLiteral("ja")),
                                               2, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy removes(chip, &BaseSearchlanguagebtn::removebtn);
        QSignalSpy clicks(chip, &BaseSearchlanguagebtn::sendbtninfo);
        press(chip);
        QCOMPARE(removes.count(), 0);
        press(chip->findChild<QWidget *>(QStringLiteral("chipClose")));
        QCOMPARE(removes.count(), 1);
        QCOMPARE(clicks.count(), 0);
    }

    // The clear icon stands out from the chip it sits on: the dark selected language chip and
    // the light translation chip.
    void theClearIconShowsOnItsChip_data()
    {
        // One flag picks the widget under test. Both cases then go through the same pixel
        // comparison, although the two chips are different classes and name their close icon
        // differently.
        QTest::addColumn<bool>("languageChip");
        QTest::newRow("dark selected language chip") << true;
        QTest::newRow("translation chip") << false;
    }
    void theClearIconShowsOnItsChip()
    {
        QFETCH(bool, languageChip);
        WhiteHost host;
        QWidget *chip = nullptr;
        QWidget *close = nullptr;
        if (languageChip) {
            chip = new BaseSearchlanguagebtn(lang(QStringLiteral("ja-JP"), QStringLiteral("Japanese"), QStringLiteral("ja")),
                                             2, &host);
            close = chip->findChild<QWidget *>(QStringLiteral("chipClose"));
        } else {
            auto *translation = new transClick(&host, 1);
            // The translation is set before the host is shown because the check needs the clear
            // icon visible, and that icon belongs to a chip that holds a translation.
            translation->setTranslation(QStringLiteral("Deutsch"));
            chip = translation;
            close = chip->findChild<QWidget *>(QStringLiteral("Closebtn"));
        }
        host.resize(240, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(close->isVisible());
        const QImage image = WidgetGrab::grab(chip, QStringLiteral("chip"));
        // The chip's own colour just left of the icon, and the strongest pixel of the icon.
        const QPoint origin = close->mapTo(chip, QPoint(0, 0));
        // The reference colour is taken 2 pixels left of the icon at half its height. It therefore
        // has to be plain chip background, with no caption reaching that far.
        const QColor ground = WidgetGrab::pixel(image, origin + QPoint(-2, close->height() / 2));
        int strongest = 0;
        // Keeps the largest distance from the background over all the icon's pixels. Transparent
        // pixels score close to 0 and do no harm, so one clearly contrasting pixel is enough to
        // reach 60.
        for (int y = 0; y < close->height(); ++y)
            for (int x = 0; x < close->width(); ++x)
                strongest = qMax(strongest, WidgetGrab::distance(WidgetGrab::pixel(image, origin + QPoint(x, y)), ground));
        // On failure the message gives the strongest distance and the background colour, which
        // tells a missing icon from one that is too close to its ground.
        QVERIFY2(strongest >= 60, qPrintable(QStringLiteral("%1 on %2").arg(strongest).arg(ground.name())));
    }

    void rowKeepsItsWidthAndReportsInOrder()
    {
        WhiteHost host;
        auto *row = new BaseAllLanguageBtn(QStringLiteral("English"), QStringLiteral("Inglés"), &host);
        row->setInfo(lang(QStringLiteral("en-US"), QStringLiteral("English"), QStringLiteral("en")));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Measured while the check mark is hidden. The equal widths later on mean the row reserves
        // room for the mark in both states, so checking a language does not shift the layout.
        const int width = row->sizeHint().width();
        row->setChecked(true);
        QVERIFY(row->findChild<QLabel *>(QStringLiteral("rowCheck"))->isVisible());
        QCOMPARE(row->sizeHint().width(), width);
        row->setChecked(false);
        QVERIFY(!row->findChild<QLabel *>(QStringLiteral("rowCheck"))->isVisible());
        QCOMPARE(row->sizeHint().width(), width);

        // One list collects both signals because their order matters: sendbtninfo has to come
        // before btncheck. Two separate spies would only give counts.
        QStringList heard;
        connect(row, &BaseAllLanguageBtn::sendbtninfo, this,
                [&heard](const MoreLanguageInfo &info) { heard << QStringLiteral("info ") + info.lang; });
        connect(row, &BaseAllLanguageBtn::btncheck, this, [&heard] { heard << QStringLiteral("check"); });
        // An incompatible row must still report presses in full, so the flag is set before the
        // press.
        row->setIncompatible(true);
        // A press on a caption reaches the row.
        QTest::mousePress(row->findChild<QLabel *>(QStringLiteral("chipName")), Qt::LeftButton);
        QCOMPARE(heard, (QStringList{"info en-US", "check"}));
    }

    void searchFiltersAndHighlights_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("shown");  // codes of the visible rows
        QTest::addColumn<QString>("englishName"); // the name caption of English, as set
        // The expected highlight markup, compared literally with the caption. The matched part
        // keeps the catalogue's own case, so "ENG" still gives a highlighted "Eng" followed by
        // "lish".
        const QString span = QStringLiteral("<span style=\"color:#1155A7; font-weight:bold;\">%1</span>");
        // "eng" finds English and also Bengali, which contains it after the B.
        QTest::newRow("lower case") << "eng" << QStringList{"en-US", "bn"} << span.arg("Eng") + "lish";
        QTest::newRow("upper case") << "ENG" << QStringList{"en-US", "bn"} << span.arg("Eng") + "lish";
        // "an" finds bn through its second caption, Bangla, and ban through its name, Banana.
        // English contains it in neither caption and is hidden.
        QTest::newRow("first occurrence only") << "an" << QStringList{"bn", "ban"} << "English";
        // The match is in "Inglés", so the row is shown while its name caption stays free of
        // highlight markup.
        QTest::newRow("second caption only") << "Ingl" << QStringList{"en-US"} << "English";
        QTest::newRow("code not searched") << "en-US" << QStringList{} << "English";
        QTest::newRow("no match") << "qqq" << QStringList{} << "English";
        // An empty keyword shows no rows at all, not the whole catalogue.
        QTest::newRow("empty keyword") << "" << QStringList{} << "English";
        // The keyword is matched as plain text against the raw name "<b>Zz</b>", not against
        // escaped or rendered text.
        QTest::newRow("markup in the keyword") << "<b>" << QStringList{"zz"} << "English";
    }
    void searchFiltersAndHighlights()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, shown);
        QFETCH(QString, englishName);
        QWidget host;
        host.resize(400, 400);
        auto *view = new recordlanguageserachview(&host);
        view->addLanguageButtons({lang("en-US", "English", "en", "Inglés"), lang("bn", "Bengali", "bn", "Bangla"),
                                  lang("zz", "<b>Zz</b>", "zz", "Zz & co"), lang("ban", "Banana", "ba", "x")});
        host.show();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        view->search(keyword);
        QStringList visible;
        // isVisibleTo(view) asks whether the row would show once the view does, so it reflects the
        // filter alone. Rows are visited in catalogue order, which the expected lists follow.
        for (BaseAllLanguageBtn *row : view->rows())
            if (row->isVisibleTo(view))
                visible << row->info().lang;
        QCOMPARE(visible, shown);
        // Row 0 is English because rows() keeps the order given to addLanguageButtons. Rows 2 and
        // 3 below are the markup entry and Banana for the same reason.
        auto *english = view->rows().at(0)->findChild<QLabel *>(QStringLiteral("chipName"));
        QCOMPARE(english->text(), englishName);
        // Catalogue markup shows literally, matched or not.
        auto *markup = view->rows().at(2)->findChild<QLabel *>(QStringLiteral("chipName"));
        QCOMPARE(shownText(markup), QStringLiteral("<b>Zz</b>"));
        QCOMPARE(shownText(view->rows().at(2)->findChild<QLabel *>(QStringLiteral("chipLocal"))), QStringLiteral("Zz & co"));
        // A twice-occurring keyword highlights the first occurrence only.
        if (keyword == QLatin1String("an"))
            QCOMPARE(view->rows().at(3)->findChild<QLabel *>(QStringLiteral("chipName"))->text(),
                     QStringLiteral("B<span style=\"color:#1155A7; font-weight:bold;\">an</span>ana"));
        // The title stays visible even for the rows that find nothing.
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("searchTitle"))->isVisible());
    }

    void searchResultsNeverGrowPastTheirLimit()
    {
        QWidget host;
        host.resize(400, 700);
        auto *view = new recordlanguageserachview(&host);
        // Forty entries are enough to overflow the view. "Lang 39" matches exactly one of them and
        // "Lang" matches all, which gives a short and a full result from the same list.
        QList<MoreLanguageInfo> many;
        for (int i = 0; i < 40; ++i)
            many << lang(QStringLiteral("x%1").arg(i), QStringLiteral("Lang %1").arg(i), QStringLiteral("x%1").arg(i));
        view->addLanguageButtons(many);
        host.show();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Height before any search, the baseline that a single hit must exceed while staying under
        // the limit of 264.
        const int empty = view->height();
        view->search(QStringLiteral("Lang 39"));
        QVERIFY(view->height() > empty);
        QVERIFY(view->height() < 264);
        view->search(QStringLiteral("Lang"));
        QCOMPARE(view->height(), 264);
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("searchScroll"));
        // With the whole view held at 264, a scroll area of at most 212 leaves 52 or more for
        // everything around it.
        QVERIFY(scroll->height() <= 212);
        QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        WidgetGrab::grab(&host, QStringLiteral("results"));
    }

    void pressOnTheResultsMarginStaysThere()
    {
        // The host counts presses that reach it.
        class Counting : public QWidget
        {
        public:
            // Counts presses that the results view let through. Qt passes an unaccepted mouse
            // press on to the parent widget, so this rises if the view ignores a press on its
            // margin.
            int presses = 0;

        protected:
            void mousePressEvent(QMouseEvent *) override { ++presses; }
        } host;
        host.resize(400, 400);
        auto *view = new recordlanguageserachview(&host);
        host.show();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(view->isVisible());
        QCOMPARE(host.presses, 0);
        // This press goes to the host directly and proves the counter works; without it the 0
        // above could come from a counter that never fires.
        QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(390, 390));
        QCOMPARE(host.presses, 1);
    }

    void listsMarkTheirRows()
    {
        RecordAllView all;
        recordlanguageserachview results;
        // en-US and en-GB share the base "en", so choosing one must dim the other. French and
        // German have bases of their own and dim nothing.
        const QList<MoreLanguageInfo> catalogue{lang("en-US", "English", "en"), lang("en-GB", "English (UK)", "en"),
                                                lang("fr-FR", "French", "fr"), lang("de-DE", "German", "de")};
        all.addLanguageButtons(catalogue);
        results.addLanguageButtons(catalogue);
        // "checked/dimmed" per row, for both lists alike.
        auto states = [](const QList<BaseAllLanguageBtn *> &rows) {
            QStringList list;
            for (BaseAllLanguageBtn *row : rows)
                list << QStringLiteral("%1%2").arg(row->isChecked() ? "c" : "-", row->isIncompatible() ? "d" : "-");
            return list.join(QLatin1Char(' '));
        };
        // Runs the same steps on both lists, first the full list and then the search results, so
        // the two cannot drift apart in how they mark rows.
        for (int pass = 0; pass < 2; ++pass) {
            auto select = [&](const MoreLanguageInfo &info, bool keep) {
                pass == 0 ? all.selectLanguage(info, keep) : results.selectLanguage(info, keep);
            };
            auto cancel = [&](const MoreLanguageInfo &info) { pass == 0 ? all.btnCanel(info) : results.btnCanel(info); };
            const QList<BaseAllLanguageBtn *> &rows = pass == 0 ? all.rows() : results.rows();
            select(catalogue.at(2), false);
            QCOMPARE(states(rows), QStringLiteral("-- -- c- --"));
            // With keep set to true the earlier check on French stays, and en-GB is dimmed because
            // its base is now taken.
            select(catalogue.at(0), true);
            QCOMPARE(states(rows), QStringLiteral("c- -d c- --"));
            // With keep set to false the checks on English and French go, but the dimming of en-GB
            // remains. Dimming is lifted separately, by btnCanel.
            select(catalogue.at(3), false);
            QCOMPARE(states(rows), QStringLiteral("-- -d -- c-"));
            // Cancelling en-US frees the base "en" although that row is already unchecked. German
            // keeps its check.
            cancel(catalogue.at(0));
            QCOMPARE(states(rows), QStringLiteral("-- -- -- c-"));
            pass == 0 ? all.clearChecks() : results.clearChecks();
            QCOMPARE(states(rows), QStringLiteral("-- -- -- --"));
        }
        // A rebuild replaces the rows.
        all.addLanguageButtons(catalogue.mid(0, 2));
        QCOMPARE(all.rows().size(), 2);
        // Counts the actual child widgets, not just the list. Old rows still waiting for deferred
        // deletion would be counted here too, so a rebuild has to be rid of them at once.
        QCOMPARE(all.findChildren<BaseAllLanguageBtn *>().size(), 2);
    }

    void recommendBlockMarksAndRebuilds()
    {
        QWidget host;
        host.resize(500, 300);
        // The block is a local variable with a parent. It is declared after the host so that it is
        // destroyed first; in the opposite order the host would try to delete an object living on
        // the stack.
        RecordRecommendView block(&host, QStringLiteral("Recommended languages"), RecommendedBtn);
        const QList<MoreLanguageInfo> catalogue{lang("en-US", "English", "en"), lang("en-GB", "English (UK)", "en"),
                                                lang("fr-FR", "French", "fr")};
        block.addLanguageButtons(catalogue);
        // Adding the same catalogue a second time must replace the chips: three are expected
        // below, not six.
        block.addLanguageButtons(catalogue);
        QCOMPARE(codes(block.languages()), codes(catalogue));
        QCOMPARE(block.findChildren<BaseSearchlanguagebtn *>().size(), 3);
        QCOMPARE(block.width(), 500);

        auto states = [&block] {
            QStringList list;
            for (BaseSearchlanguagebtn *chip : block.chips())
                list << QString::number(chip->state());
            return list.join(QLatin1Char(' '));
        };
        // A selection reported with type VariantBtn leaves the block unmarked. The same language
        // with AllListBtn gives "1 2 0": en-US is selected, en-GB turns incompatible through its
        // base, and French is untouched.
        block.selectLanguage(catalogue.at(0), VariantBtn);
        QCOMPARE(states(), QStringLiteral("0 0 0"));
        block.selectLanguage(catalogue.at(0), AllListBtn);
        QCOMPARE(states(), QStringLiteral("1 2 0"));
        // Releasing en-GB also clears the selected en-US, so a release works on the shared base
        // and not only on the code passed in.
        block.releaseLanguage(catalogue.at(1), RecommendedBtn);
        QCOMPARE(states(), QStringLiteral("0 0 0"));
        block.selectLanguage(catalogue.at(2), RecommendedBtn);
        QCOMPARE(states(), QStringLiteral("0 0 1"));
        block.resetButtons();
        QCOMPARE(states(), QStringLiteral("0 0 0"));

        QSignalSpy picks(&block, &RecordRecommendView::buttonInfo);
        press(block.chips().at(2));
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).value<MoreLanguageInfo>().lang, QStringLiteral("fr-FR"));
    }

    void recentListsMoveToTheFront_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("expected");
        const QStringList six{"a", "b", "c", "d", "e", "f"};
        // The list is capped at six: putting "n" in front pushes out "f", the last one. Moving "d"
        // in the next row drops nothing, because it was already present.
        QTest::newRow("new on six") << six << QStringList{"n"} << "n,a,b,c,d,e";
        QTest::newRow("present moves") << six << QStringList{"d"} << "d,a,b,c,e,f";
        // The given languages go to the front one after another, so the last one given ends up
        // first: x gives "x,a", then y gives "y,x,a".
        QTest::newRow("last given first") << QStringList{"a"} << QStringList{"x", "y"} << "y,x,a";
        QTest::newRow("empty block") << QStringList{} << QStringList{"x"} << "x";
    }
    void recentListsMoveToTheFront()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, given);
        QFETCH(QString, expected);
        // The same data must hold for both purposes. The flag only selects which cache file and
        // which catalogue list are checked.
        for (const bool translation : {false, true}) {
            RecordRecommendView block(nullptr, QString(), RecommendedBtn);
            QList<MoreLanguageInfo> storedList;
            // The stored and given entries share codes but differ in name, so the check further
            // down can tell which of the two survived.
            for (const QString &code : stored)
                storedList << lang(code, QStringLiteral("stored ") + code, code);
            block.addLanguageButtons(storedList);
            QList<MoreLanguageInfo> givenList;
            for (const QString &code : given)
                givenList << lang(code, QStringLiteral("given ") + code, code);

            int notified = 0;
            QObject listener;
            // Listens for changes of the language list while the update runs. The count has to
            // stay 0: the update changes the catalogue in ConfigModel without notifying observers.
            ConfigModel::instance()->registerPropertyID(
                ConfigNamespace::LANGUAGE_BASE_LIST, &listener,
                QVariant::fromValue(ConfigModel::LanguageBaseListCallback([&notified](NewLanguageListEntiy &) { ++notified; })));
            LogCapture log;
            block.updateRecommendLang(givenList, translation);
            // The callback holds a reference to the local counter, so it is unregistered before
            // the counter and the listener go out of scope at the end of the pass.
            ConfigModel::instance()->unRegisterPropertyID(&listener, -1);

            QCOMPARE(codes(block.languages()), expected);
            const QString path = LanguageCache::cacheFile(translation ? "trans_reco_lang" : "asr_reco_lang");
            // The same order must appear in three places: the block, the JSON file and the
            // catalogue list held by ConfigModel.
            QCOMPARE(fileCodes(path), expected);
            const NewLanguageListEntiy &catalogue = ConfigModel::instance()->languageBaseList();
            QCOMPARE(codes(translation ? catalogue.transSuggestLanguages : catalogue.transferSuggestLanguages), expected);
            QCOMPARE(notified, 0);
            QVERIFY(log.contains(QStringLiteral("save recommend language success ") + path));
            // A language already present keeps the texts it was stored with.
            for (const MoreLanguageInfo &info : block.languages())
                if (stored.contains(info.lang))
                    QCOMPARE(info.name, QStringLiteral("stored ") + info.lang);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The raw bytes are checked as well, since fileCodes() would accept any layout. The
            // file has to be compact JSON on one line, with "en" as the first key of the first
            // object.
            const QByteArray bytes = file.readAll();
            QVERIFY(!bytes.contains('\n'));
            QVERIFY(bytes.startsWith(expected.isEmpty() ? "[]" : "[{\"en\":"));
        }
    }

    void selectionRowRefusesWithToasts_data()
    {
        QTest::addColumn<QStringList>("placed"); // codes added first, all accepted
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("toast");
        const QString full = QStringLiteral("The selected language has reached the maximum limit");
        const QString incompatible = QStringLiteral("Incompatible with the selected language");
        // Three languages are the limit. German clashes with none of the placed bases, so only the
        // count can refuse it.
        QTest::newRow("fourth language") << QStringList{"en-US", "fr-FR", "ja-JP"} << "de-DE" << false << full;
        QTest::newRow("second variant") << QStringList{"en-US"} << "en-GB" << false << incompatible;
        // Placing a language twice is reported as incompatibility, as it shares its base with
        // itself.
        QTest::newRow("already placed") << QStringList{"fr-FR"} << "fr-FR" << false << incompatible;
        // Two empty bases count as equal, so xa and xb exclude each other although neither names a
        // base.
        QTest::newRow("both bases empty") << QStringList{"xa"} << "xb" << false << incompatible;
        // An entry without a code is refused silently: nothing is placed and no toast appears.
        QTest::newRow("empty code") << QStringList{"en-US"} << "" << false << "";
        QTest::newRow("compatible third") << QStringList{"en-US", "fr-FR"} << "de-DE" << true << "";
    }
    void selectionRowRefusesWithToasts()
    {
        QFETCH(QStringList, placed);
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        QFETCH(QString, toast);
        const QList<MoreLanguageInfo> catalogue{lang("en-US", "English", "en"), lang("en-GB", "English (UK)", "en"),
                                                lang("fr-FR", "French", "fr"), lang("ja-JP", "Japanese", "ja"),
                                                lang("de-DE", "German", "de"), lang("xa", "Xa", ""), lang("xb", "Xb", ""),
                                                lang("", "Nothing", "no")};
        SelectBtnView row;
        row.addLanguageButtons(catalogue);
        // Looks up an entry by its code. The empty code finds the "Nothing" entry, whose base "no"
        // clashes with nothing placed, so its refusal must come from the missing code.
        auto byCode = [&catalogue](const QString &c) {
            for (const MoreLanguageInfo &info : catalogue)
                if (info.lang == c)
                    return info;
            return MoreLanguageInfo();
        };
        for (const QString &c : placed)
            QVERIFY(row.addButtons(byCode(c), AllListBtn));
        // One minute keeps a toast from timing out before its text is read at the end of the test.
        Toast::instance()->setDuration(60000);
        // Hides a toast left by an earlier row. Otherwise lastToast() would return its text in the
        // rows that expect none.
        if (ToastDlg *box = Toast::instance()->dialog())
            box->hide();
        // Created after the first languages are placed, so it counts only the addition under test.
        QSignalSpy added(&row, &SelectBtnView::addbtnOK);
        QCOMPARE(row.addButtons(byCode(code), RecommendedBtn), accepted);
        QCOMPARE(added.count(), accepted ? 1 : 0);
        QCOMPARE(row.record().size(), placed.size() + (accepted ? 1 : 0));
        QCOMPARE(lastToast(), toast);
    }

    void selectionRowReportsPlacementsAndRemovals()
    {
        const QList<MoreLanguageInfo> catalogue{lang("en-US", "English", "en"), lang("fr-FR", "French", "fr"),
                                                lang("ja-JP", "Japanese", "ja"), lang("de-DE", "German", "de")};
        QWidget host;
        // Created without a parent. Adding it to the layout makes the host its parent, which then
        // deletes it.
        auto *row = new SelectBtnView;
        auto *layout = new QHBoxLayout(&host);
        layout->addWidget(row);
        row->addLanguageButtons(catalogue);
        QStringList heard;
        connect(row, &SelectBtnView::addbtnOK, this, [&heard](const MoreLanguageInfo &info, BtnType type) {
            heard << QStringLiteral("add %1 %2").arg(info.lang).arg(int(type));
        });
        // Reads the record size while the signal is being delivered, which shows whether the entry
        // is still recorded at that moment.
        connect(row, &SelectBtnView::removetnOK, this, [&heard, row](const MoreLanguageInfo &info, BtnType type) {
            heard << QStringLiteral("remove %1 %2 recorded=%3").arg(info.lang).arg(int(type)).arg(row->record().size());
        });
        connect(row, &SelectBtnView::openMoreLangUage, this,
                [&heard](bool on) { heard << (on ? QStringLiteral("ok on") : QStringLiteral("ok off")); });
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QVERIFY(row->addButtons(catalogue.at(0), RecommendedBtn));
        QVERIFY(row->addButtons(catalogue.at(1), VariantBtn));
        // The confirm state is reported as on only with the second language; the first placement
        // sends just its own signal.
        QCOMPARE(heard, (QStringList{"add en-US 0", "add fr-FR 1", "ok on"}));
        heard.clear();
        // The chip's own close icon removes it.
        BaseSearchlanguagebtn *french = row->record().at(1).first;
        QVERIFY(french->isVisible());
        press(french->findChild<QWidget *>(QStringLiteral("chipClose")));
        // The removal is signalled while both languages are still recorded, hence 2, and the
        // confirm state goes off afterwards. A receiver that reads record() in its slot still sees
        // the language being removed.
        QCOMPARE(heard, (QStringList{"remove fr-FR 1 recorded=2", "ok off"}));
        QVERIFY(!french->isVisible());
        heard.clear();
        // Removal by language must give the same signals in the same order as the close icon,
        // again with the entry still recorded.
        row->removeButton(catalogue.at(0));
        QCOMPARE(heard, (QStringList{"remove en-US 0 recorded=1", "ok off"}));
        QVERIFY(row->record().isEmpty());
        heard.clear();

        // Restoring places without limits or signals; addButtons then refuses.
        for (const MoreLanguageInfo &info : catalogue)
            QVERIFY(row->findButton(info.lang, true));
        QVERIFY(!row->findButton(QStringLiteral("zz"), true));
        // Four languages are placed here although addButtons stops at three, and each is recorded
        // with the type AllListBtn.
        QCOMPARE(row->record().size(), 4);
        QCOMPARE(row->record().at(3).second, AllListBtn);
        QVERIFY(heard.isEmpty());
        QVERIFY(!row->addButtons(lang("it", "Italian", "it"), RecommendedBtn));
        QCOMPARE(lastToast(), QStringLiteral("The selected language has reached the maximum limit"));
        // Found without add: nothing placed.
        row->addLanguageButtons(catalogue);
        QVERIFY(row->findButton(QStringLiteral("fr-FR"), false));
        // The record held four languages before the catalogue was set again, so being empty here
        // shows two things: setting the catalogue clears the selection, and findButton with false
        // only looks.
        QVERIFY(row->record().isEmpty());
    }

    void stripReportsTheWidthItNeeds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("extra");
        // The extra is added to the labels' total width and depends on how many there are. Three
        // labels of 50, 60 and 40 would need 150 + 48 = 198; for four the strip reports the bare
        // sum.
        QTest::newRow("one") << 1 << 42;
        QTest::newRow("two") << 2 << 44;
        QTest::newRow("three") << 3 << 48;
        QTest::newRow("four") << 4 << 0;
    }
    void stripReportsTheWidthItNeeds()
    {
        QFETCH(int, count);
        QFETCH(int, extra);
        // The last entry carries markup so that the text comparison shows the label keeps it
        // exactly as given.
        const QStringList all{"English", "Deutsch", "日本語", "<b>Français</b>"};
        for (int style = 0; style <= 2; ++style) {
            LanguageScroll strip(nullptr, style);
            QSignalSpy widths(&strip, &LanguageScroll::viewWidth);
            strip.addLabel(all.mid(0, count));
            QCOMPARE(widths.count(), 1);
            int sum = 0;
            QStringList texts;
            for (QWidget *label : strip.labels()) {
                // Uses size hints, which are available without showing the strip, so the expected
                // width follows the font in use.
                sum += label->sizeHint().width();
                texts << static_cast<QLabel *>(label)->text();
            }
            QCOMPARE(texts, all.mid(0, count));
            QVERIFY(sum > 0);
            QCOMPARE(widths.at(0).at(0).toInt(), sum + extra);
            QCOMPARE(strip.lastWidth(), sum + extra);
            // An empty list removes the labels but sends no width, so the count stays at 1.
            strip.addLabel({});
            QCOMPARE(widths.count(), 1);
            QVERIFY(strip.labels().isEmpty());
        }
    }

    void stripStylesReactAndFade_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("reacts");
        // The grey is the colour the fade must reach at its right end.
        QTest::addColumn<int>("grey");
        QTest::newRow("device page") << 0 << false << 249;
        QTest::newRow("recording page") << 1 << true << 221;
        QTest::newRow("dark") << 2 << true << 36;
    }
    void stripStylesReactAndFade()
    {
        QFETCH(int, style);
        QFETCH(bool, reacts);
        QFETCH(int, grey);
        WhiteHost host;
        host.resize(320, 60);
        auto *strip = new LanguageScroll(&host, style);
        strip->setGeometry(10, 10, 300, style == 2 ? 28 : 38);
        // Connected before addLabel, because the width is reported from within that call. The slot
        // copies the strip's style to the overlay before showing it, since the overlay has a style
        // field of its own.
        connect(strip, &LanguageScroll::viewWidth, strip, [strip](int) {
            strip->overlay()->overlayStyle = strip->scrollStyle();
            strip->setOverlayVisible(true);
        });
        strip->addLabel({"English", "Deutsch", "Français", "Español"});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The strips that react to presses are also the ones that contain the asr-ic child; the
        // device page strip has neither.
        QCOMPARE(strip->findChild<QWidget *>(QStringLiteral("asr-ic")) != nullptr, reacts);
        QSignalSpy clicks(strip, &LanguageScroll::clicked);
        // Presses a label, not the strip itself, so the press has to travel up from the label
        // before the strip can report it.
        QTest::mousePress(strip->labels().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(clicks.count(), reacts ? 1 : 0);

        LanguageScroll::OverlayWidget *overlay = strip->overlay();
        QCOMPARE(overlay->overlayStyle, style);
        // The overlay covers the last 50 pixels of the viewport over its full height, and lets
        // mouse events through so that labels beneath it can still be pressed.
        QCOMPARE(overlay->geometry(), QRect(strip->viewport()->width() - 50, 0, 50, strip->viewport()->height()));
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage fade = WidgetGrab::grab(overlay, QStringLiteral("overlay"));
        const int middle = overlay->height() / 2;
        // Nearly transparent at the left edge and opaque grey at the right. Sampling one pixel
        // inside each edge avoids border effects, and the tolerances allow for the gradient not
        // having reached its end there.
        QVERIFY(WidgetGrab::pixel(fade, QPoint(1, middle)).alpha() < 24);
        QVERIFY(WidgetGrab::near(fade, QPoint(48, middle), QColor(grey, grey, grey, 255), 16));
        WidgetGrab::grab(&host, QStringLiteral("strip"));
    }

    void recordingStripHovers()
    {
        WhiteHost host;
        auto *strip = new LanguageScroll(&host, 1);
        strip->setGeometry(10, 10, 300, 38);
        strip->addLabel({"English"});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A point 4 pixels from the strip's left edge at half of its height of 38, where the
        // strip's own background shows.
        const QPoint corner = strip->mapTo(&host, QPoint(4, 19));
        enter(strip);
        QVERIFY(WidgetGrab::near(WidgetGrab::grab(&host), corner, QColor(187, 187, 187), 6));
        leave(strip);
        QVERIFY(WidgetGrab::near(WidgetGrab::grab(&host), corner, QColor(221, 221, 221), 6));
    }

    void captionStripFadesOnlyAtShow()
    {
        QWidget host;
        host.resize(400, 60);
        auto *strip = new AsrScrollArea(&host);
        // -1 means the overflow has not been worked out yet; later 0 means that the labels fit and
        // 1 that they do not.
        QCOMPARE(strip->overflowState(), -1);
        strip->addLabel({"English", "Deutsch", "Français", "Español", "Italiano"});
        strip->setGeometry(0, 0, 300, 28);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(strip->overflowState(), 0);
        QVERIFY(!strip->viewport()->graphicsEffect());

        // The width of the labels while they all fit. It must not change when the strip narrows,
        // so the content is cut off and not squeezed.
        const int content = strip->widget()->width();
        // A third of the content width is sure to overflow. The state changes with the resize, but
        // the fade is attached only at the next show, so the effect is still missing here.
        strip->resize(content / 3, 28);
        QCOMPARE(strip->overflowState(), 1);
        QCOMPARE(strip->widget()->width(), content);
        QVERIFY(!strip->viewport()->graphicsEffect());
        // Hiding and showing again triggers the show handling, which attaches or removes the fade
        // according to the current state.
        strip->hide();
        strip->show();
        QVERIFY(qobject_cast<GradientEffect *>(strip->viewport()->graphicsEffect()));
        const QImage faded = WidgetGrab::grab(&host, QStringLiteral("faded"));
        QVERIFY(WidgetGrab::hasContent(faded));

        strip->resize(content + 40, 28);
        QCOMPARE(strip->overflowState(), 0);
        // The reverse case: the labels fit again and the state is already 0, but the old fade
        // stays until the next show.
        QVERIFY(strip->viewport()->graphicsEffect());
        strip->hide();
        strip->show();
        QVERIFY(!strip->viewport()->graphicsEffect());
        // An empty size is ignored.
        strip->resize(0, 28);
        // A width of 0 would count as overflow if it were evaluated, so the state staying at 0
        // shows the resize was skipped.
        QCOMPARE(strip->overflowState(), 0);
    }

    void translationChipMarginsAndCloseHover()
    {
        QWidget host;
        auto *chip = new transClick(&host, 1);
        QCOMPARE(chip->layout()->contentsMargins(), QMargins(12, 4, 12, 4));
        chip->setTranslation(QStringLiteral("<i>Deutsch</i>"));
        // The right margin drops from 12 to 8 once a translation is set. Clearing gives 12, 8, 12,
        // 8, which is not the margin the chip started with.
        QCOMPARE(chip->layout()->contentsMargins(), QMargins(12, 4, 8, 4));
        QCOMPARE(chip->text(), QStringLiteral("<i>Deutsch</i>"));
        // The plain text format is what makes the markup in the translation show literally instead
        // of as italics.
        QCOMPARE(chip->findChild<QLabel *>(QStringLiteral("trans-text"))->textFormat(), Qt::PlainText);
        chip->clearTranslation();
        QCOMPARE(chip->layout()->contentsMargins(), QMargins(12, 8, 12, 8));
        auto *dark = new transClick(&host, 2);
        QCOMPARE(dark->layout()->contentsMargins(), QMargins(0, 0, 0, 0));

        // Set again because the translation was cleared above, and the hover check below works on
        // the close icon of a chip that has one.
        chip->setTranslation(QStringLiteral("Deutsch"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *close = chip->findChild<HClickLabel *>(QStringLiteral("Closebtn"));
        const QImage hover = QPixmap(QStringLiteral(":/img/Resources/image/ic_SerchClose2.png")).toImage();
        const QImage normal = QPixmap(QStringLiteral(":/img/Resources/image/ic_SerchClose1.png")).toImage();
        // Guards the comparisons below: if the images failed to load or were identical, the hover
        // check could pass without proving anything.
        QVERIFY(!hover.isNull() && hover != normal);
        enter(close);
        QCOMPARE(close->pixmap(Qt::ReturnByValue).toImage(), hover);
        leave(close);
        QCOMPARE(close->pixmap(Qt::ReturnByValue).toImage(), normal);
        QSignalSpy clicks(chip, &transClick::clicked);
        // The press lands on the text label and must still come out as one click of the whole
        // chip.
        QTest::mousePress(chip->findChild<QLabel *>(QStringLiteral("trans-text")), Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included
// here, after the class definition.
NERBO_UI_TEST_MAIN(TestLanguageWidgets)
#include "tst_languagewidgets.moc"
