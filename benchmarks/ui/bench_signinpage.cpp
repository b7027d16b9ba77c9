// Times the build of the account entry page and the memory the process and its helper
// processes hold a second later, with the Google pop-up's web view made when the page is
// built ("eager") or only at the first Google sign-in ("lazy", as the page does). Each mode
// runs in a process of its own, as the web engine starts once per process.
//   bench_signinpage lazy|eager
#include "core/paths/SystemConfig.h"
#include "ui/login/GoogleAuth.h"
#include "ui/login/GoogleAuthWebEngineView.h"
#include "ui/login/Stack0Login.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Resident memory in kB of a process and, through /proc's children lists, of its descendants.
long residentKb(long pid)
{
    long total = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().simplified().split(' ')) {
            if (!child.isEmpty())
                total += residentKb(child.toLong());
        }
    }
    return total;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool eager = argc > 1 && std::strcmp(argv[1], "eager") == 0;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir data;
    SystemConfig::setDataRootForTests(data.path());

    const long before = residentKb(getpid());
    QElapsedTimer clock;
    clock.start();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *page = new Stack0Login(&host);
    layout->addWidget(page);
    if (eager) {
        // What building the view with the pop-up costs: the view in the pop-up's panel.
        auto *view = new GoogleAuthWebEngineView;
        view->setFixedSize(600, 600);
        page->googleAuth()->findChild<QWidget *>(QStringLiteral("root"))->layout()->addWidget(view);
    }
    host.show();
    QCoreApplication::processEvents();
    const double builtMs = clock.nsecsElapsed() / 1e6;
    settle(1000);
    const long after = residentKb(getpid());
    std::printf("%s: page built in %.1f ms; resident memory %+ld kB (process and helpers, 1 s later)\n",
                eager ? "eager" : "lazy", builtMs, after - before);
    GoogleAuth::release();
    return 0;
}
