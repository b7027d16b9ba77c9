// Times the language dialogs on the full-size catalogue (300 transcription and 200
// translation languages beside the named ones, as the cloud sends about that many), shown
// offscreen over a 1100 x 860 window, with a 10 ms GUI timer running. For the recording
// setup dialog and the translation dialog, round by round: the opening (showPop, then until
// the search rows are in), a grab of the whole dialog (its layout and paint), a search typed
// one letter at a time and cleared again, the switch to multiple mode (recording setup only),
// a catalogue refresh while the dialog is open (the translation dialog rebuilds its lists;
// the recording setup dialog does not follow the catalogue), and the close; each as a median with its
// spread, and the longest GUI stall of the opening. The first round, which pays for the
// dialogs' style sheets and pictures, is reported apart.
//   bench_languagedialogs [rounds]
#include "BenchLibrary.h"

#include "config/ConfigModel.h"
#include "ui/RecordSettingDialog.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/recordlanguageserachview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

using namespace BenchLibrary;

namespace {

constexpr int kFillerTongues = 300;
constexpr int kFillerTargets = 200;

QJsonObject languageObject(const QString &code, const QString &name, const QString &base, const QString &local)
{
    return QJsonObject{{QStringLiteral("en"), name},
                       {QStringLiteral("lang"), code},
                       {QStringLiteral("local"), local},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("p_lang"), base}};
}

// The catalogue as the cloud's reply carries it: named languages with variants of English,
// then the filler ones, and the beta flag.
NewLanguageListEntiy catalogue()
{
    QJsonArray all{languageObject("en-US", "English", "en", QStringLiteral("Inglés")),
                   languageObject("en-GB", "English (UK)", "en", "British English"),
                   languageObject("fr-FR", "French", "fr", QStringLiteral("Français")),
                   languageObject("de-DE", "German", "de", "Deutsch"),
                   languageObject("ja-JP", "Japanese", "ja", QStringLiteral("日本語")),
                   languageObject("bn", "Bengali", "bn", "Bangla"),
                   languageObject("es-ES", "Spanish", "es", QStringLiteral("Español"))};
    for (int i = 0; i < kFillerTongues; ++i) {
        const QString code = QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0'));
        all.append(languageObject(code, QStringLiteral("Tongue %1").arg(code), code, QStringLiteral("Local ") + code));
    }
    QJsonArray trans{languageObject("fr-FR", "French", "fr", QStringLiteral("Français")),
                     languageObject("de-DE", "German", "de", "Deutsch"),
                     languageObject("ja-JP", "Japanese", "ja", QStringLiteral("日本語")),
                     languageObject("es-ES", "Spanish", "es", QStringLiteral("Español"))};
    for (int i = 0; i < kFillerTargets; ++i) {
        const QString code = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
        trans.append(languageObject(code, QStringLiteral("Target %1").arg(code), code, QStringLiteral("Local ") + code));
    }
    const QJsonObject reply{
        {QStringLiteral("transfer"),
         QJsonObject{{QStringLiteral("all_languages"), all},
                     {QStringLiteral("suggest_languages"), QJsonArray{all.at(0), all.at(2), all.at(3), all.at(4)}},
                     {QStringLiteral("same_languages"), QJsonArray{all.at(0), all.at(1)}}}},
        {QStringLiteral("trans"),
         QJsonObject{{QStringLiteral("all_languages"), trans},
                     {QStringLiteral("suggest_languages"), QJsonArray{trans.at(0), trans.at(1), trans.at(2)}}}},
        {QStringLiteral("beta"), 1}};
    NewLanguageListEntiy parsed;
    parsed.parse(reply);
    return parsed;
}

// Figures by step name, in the order the steps ran first.
class Steps
{
public:
    void add(const std::string &step, double ms)
    {
        if (m_figures.find(step) == m_figures.end())
            m_order.push_back(step);
        m_figures[step].push_back(ms);
    }
    void print(const char *what) const
    {
        for (const std::string &step : m_order)
            std::printf("%s %s: %s\n", what, step.c_str(), qPrintable(summary(m_figures.at(step))));
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<double>> m_figures;
};

// Waits until the event loop has answered once more: what was posted before has run.
void settle()
{
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    runUntil([&answered] { return answered; }, 60000);
}

// One dialog's round: opens it, grabs it, searches, switches to multiple mode and refreshes
// the catalogue when asked, and closes it, noting each step's time in steps.
void round(Steps &steps, Ticker &ticker, const NewLanguageListEntiy &full, bool multiple, bool followsCatalogue,
           const std::function<BasePopupDialog *()> &make)
{
    runFor(100);
    ticker.reset();
    auto start = Clock::now();
    BasePopupDialog *dialog = make();
    dialog->showPop();
    steps.add("showPop", msSince(start));
    auto *results = dialog->findChild<recordlanguageserachview *>();
    if (!runUntil([&] { return dialog->isVisible() && !results->rows().isEmpty(); }, 120000)) {
        std::fprintf(stderr, "%s never filled its search rows\n", dialog->metaObject()->className());
        std::exit(1);
    }
    settle();
    steps.add("opening to the search rows", msSince(start));
    steps.add("longest GUI stall of the opening", ticker.longestMs());

    start = Clock::now();
    dialog->grab();
    steps.add("grab of the whole dialog", msSince(start));

    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("searchField"));
    for (const char *typed : {"t", "ta", "tar", "tong"}) {
        start = Clock::now();
        field->setText(QLatin1String(typed));
        settle();
        steps.add(std::string("search \"") + typed + "\"", msSince(start));
    }
    start = Clock::now();
    field->clear();
    settle();
    steps.add("search cleared", msSince(start));

    if (multiple) {
        start = Clock::now();
        dialog->findChild<QPushButton *>(QStringLiteral("multipleTab"))->click();
        settle();
        steps.add("switch to multiple mode", msSince(start));
    }

    if (followsCatalogue) {
        start = Clock::now();
        ConfigModel::instance()->setLanguageBaseList(full);
        settle();
        steps.add("catalogue refresh while open", msSince(start));
    }

    start = Clock::now();
    delete dialog;
    settle();
    steps.add("close", msSince(start));
}

} // namespace

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    const NewLanguageListEntiy full = catalogue();
    ConfigModel::instance()->setLanguageBaseList(full);
    // The multiple-mode tip was seen: the tab switches at once.
    VorxSetting::instance()->setCommonValue(QStringLiteral("more_asr_tip_dialog"), QStringLiteral("1"));
    std::printf("catalogue: %d transcription and %d translation languages\n", full.transferAllLanguages.size(),
                full.transAllLanguages.size());

    QWidget host;
    host.resize(1100, 860);
    host.show();
    runFor(200);
    Ticker ticker;
    Steps first[2];
    Steps steps[2];
    for (int i = -1; i < rounds; ++i) {
        round(i < 0 ? first[0] : steps[0], ticker, full, true, false,
              [&host] { return new RecordSettingDialog(&host); });
        round(i < 0 ? first[1] : steps[1], ticker, full, false, true,
              [&host] { return new TranslationSettingDialog(&host); });
    }
    first[0].print("recording setup, first time:");
    first[1].print("translation, first time:");
    steps[0].print("recording setup:");
    steps[1].print("translation:");
    std::printf("resident set at the end: %ld KiB\n", residentKiB());
    return 0;
}
