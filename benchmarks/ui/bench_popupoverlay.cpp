// Times pop-ups opened over the detail screen of a long record (4,800 sentences are four
// hours, 3 s each) on a real store, shown offscreen, with a 10 ms GUI timer running, once with
// the window system's translucency and once without it (the opaque overlay: the covered
// window drawn under a dimming). For a plain confirmation, the export options, their OK (the
// exporting pop-up) and the whole text export after it (to the success pop-up): the time from
// the click to the overlay's first paint, and the longest the GUI thread answered nothing from
// the click until the pop-up is painted and the event loop answers again. The two paths take
// turns round by round; the first pop-ups of the process, on the path named first (opaque by
// default), are reported apart.
//   bench_popupoverlay [sentences] [rounds] [opaque|translucent]
#include "BenchLibrary.h"

#include "platform/window/WindowSystem.h"
#include "ui/BasePopupDialog.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/material/ExportPopupDialog.h"
#include "ui/material/ExportSuccessPopupDialog.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"
#include "ui/material/ParagraphTextControl.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>

using namespace BenchLibrary;

namespace {

// A confirmation as the screens ask one: a question and two buttons.
class Confirmation : public BasePopupDialog
{
public:
    explicit Confirmation(QWidget *parent) : BasePopupDialog(parent)
    {
        setObjectName(QStringLiteral("Confirmation"));
    }
    void getView() override
    {
        root->setFixedSize(400, 180);
        auto *column = new QVBoxLayout(root);
        column->addWidget(new QLabel(QStringLiteral("Delete this record?"), root));
        column->addWidget(new ClickLabel(root));
    }
};

// The first paint of each pop-up's overlay since the last arm(), by the pop-up's object name
// (its class name when it has none).
class OverlaySpy : public QObject
{
public:
    void arm() { m_painted.clear(); }
    bool painted(const QString &popup) const { return m_painted.contains(popup); }
    Clock::time_point paintedAt(const QString &popup) const { return m_painted.value(popup); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("w")) {
            QObject *dialog = watched->parent();
            if (dialog && dialog->inherits("BasePopupDialog")) {
                const QString name = dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className())
                                                                     : dialog->objectName();
                if (!m_painted.contains(name))
                    m_painted.insert(name, Clock::now());
            }
        }
        return false;
    }

private:
    QHash<QString, Clock::time_point> m_painted;
};

struct Figures
{
    std::vector<double> shown, stall;
};

} // namespace

int main(int argc, char *argv[])
{
    Bench bench(argc, argv);
    if (!bench.ok)
        return 1;
    const int count = argc > 1 ? std::atoi(argv[1]) : 4800;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool translucentFirst = argc > 3 && QByteArray(argv[3]) == "translucent";
    const QString big = QStringLiteral("long");
    records().insertList({cloudRecord(big, 1700000000000, QStringLiteral("Four hours"))});
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(sentences(big, count));
    const QString out = bench.root.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    SystemConfig::setCacheLastDownloadPath(out);

    MaterialView page;
    page.load();
    auto *list = new MaterialListView;
    page.addSubView(static_cast<IBaseView *>(list), QStringLiteral("MATERIALLIST"));
    page.resize(1200, 724);
    page.show();
    list->reloadList();
    runFor(300);
    MaterialDetailControl *detail = page.detailControl();
    detail->load({big}, QString());
    auto *text = detail->transcriptView()->findChild<ParagraphTextControl *>();
    Clock::time_point lastGrowth = Clock::now();
    QObject::connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, text,
                     [&] { lastGrowth = Clock::now(); });
    runUntil([&] { return msSince(lastGrowth) > 1500 && !text->isSettling(); }, 60000);

    OverlaySpy spy;
    bench.app.installEventFilter(&spy);
    Ticker ticker;
    bool exported = false;
    QObject::connect(detail, &MaterialDetailControl::sg_exportFileComplete, detail, [&] { exported = true; });

    // Runs trigger from the event loop, as a click does.
    Clock::time_point clicked;
    const auto click = [&](std::function<void()> trigger) {
        runFor(200);
        spy.arm();
        ticker.reset();
        clicked = Clock::now();
        QTimer::singleShot(0, detail, trigger);
    };
    // Waits for the overlay of popup to paint once done() holds, then for the event loop to
    // answer; notes the time from the click to the paint and the longest stall since the click.
    const auto shown = [&](Figures &figures, const QString &popup, std::function<bool()> done = {}) {
        if (!runUntil([&] { return (!done || done()) && spy.painted(popup); }, 120000)) {
            std::fprintf(stderr, "%s did not show\n", qPrintable(popup));
            std::exit(1);
        }
        bool answered = false;
        QTimer::singleShot(0, detail, [&] { answered = true; });
        runUntil([&] { return answered; }, 60000);
        figures.shown.push_back(std::chrono::duration<double, std::milli>(spy.paintedAt(popup) - clicked).count());
        figures.stall.push_back(ticker.longestMs());
    };

    // The two paths take turns, round by round, after one round of each that is not counted
    // with them: the first pop-up of a kind pays for its pictures and style sheets whichever
    // path it takes. That first round, of the path named first, is reported on its own.
    Figures figures[2][4]; // [translucent][confirmation, options, OK, whole export]
    Figures first[4];
    for (int round = -1; round < rounds; ++round) {
        for (const bool translucent : {translucentFirst, !translucentFirst}) {
            WindowSystem::setTranslucencyCheckForTesting([translucent] { return translucent; });
            Figures scratch[4];
            Figures *into = round >= 0 ? figures[translucent] : translucent != translucentFirst ? scratch : first;
            Confirmation *asked = nullptr;
            click([&] {
                asked = new Confirmation(detail);
                asked->showPop();
            });
            shown(into[0], QStringLiteral("Confirmation"));
            asked->closePop();

            click([&] { QMetaObject::invokeMethod(detail, "on_btn_export_Clicked"); });
            shown(into[1], QStringLiteral("ExportPopupDialog"));
            ExportPopupDialog *dialog = nullptr;
            for (auto *found : detail->findChildren<ExportPopupDialog *>())
                if (found->isVisible())
                    dialog = found;
            // Text only: the export ends on the GUI thread's own work and the pop-ups.
            QMetaObject::invokeMethod(dialog->findChild<ClickWidget *>(QStringLiteral("exportOption2")), "clicked");
            auto *okButton = dialog->findChild<ClickLabel *>(QStringLiteral("ok"));
            exported = false;
            click([&] { QMetaObject::invokeMethod(okButton, "clicked"); });
            shown(into[2], QStringLiteral("ExportingPopupDialog"));
            // The rest of the export, to its success pop-up, counted from the same click.
            shown(into[3], QStringLiteral("ExportSuccessPopupDialog"), [&] { return exported; });
            for (auto *done : detail->findChildren<ExportSuccessPopupDialog *>())
                done->closePop();
            for (const QString &name : QDir(out).entryList(QDir::Files))
                QFile::remove(out + QLatin1Char('/') + name);
        }
    }
    WindowSystem::setTranslucencyCheckForTesting({});
    const char *const what[] = {"confirmation", "export options", "OK to the exporting pop-up",
                                "OK to the success pop-up"};
    for (int i = 0; i < 4; ++i)
        std::printf("%s first time %s: shown after %s; longest GUI stall %s\n",
                    translucentFirst ? "translucent" : "opaque", what[i],
                    qPrintable(summary(first[i].shown)), qPrintable(summary(first[i].stall)));
    for (const bool translucent : {false, true})
        for (int i = 0; i < 4; ++i)
            std::printf("%s %s: shown after %s; longest GUI stall %s\n", translucent ? "translucent" : "opaque",
                        what[i], qPrintable(summary(figures[translucent][i].shown)),
                        qPrintable(summary(figures[translucent][i].stall)));
    return 0;
}
