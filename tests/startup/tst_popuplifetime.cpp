// Pop-up lifetimes through their owners, on the real screens: a pop-up an owner keeps
// survives a close from the window system or is made anew, so the owner's next use reads
// no freed memory (the sanitizer build aborts on one); a pop-up made per use leaves at most
// one copy behind however often it is opened and closed; and every pop-up class of the
// screens, read from the sources, is in one of the two tables.

#include "PopupRows.h"

#include "ui/material/LibraryFixture.h"

#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "support/HeldUsageUploads.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WindowClose.h"
#include "ui/BasePopupDialog.h"
#include "ui/Toast.h"
#include "usage/OpcodeManager.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <memory>

using namespace PopupRows;

namespace {

// What the screens' headers declare: each class's base, and the members of pop-up type
// as "Owner::m_member" (a header holds the class it is named after).
struct Declared
{
    QMap<QString, QString> bases;
    QSet<QString> popClasses;
    QSet<QString> keptMembers;
};

Declared readDeclarations()
{
    Declared out;
    QMap<QString, QString> texts; // owner class by file name -> header text
    QDirIterator files(QStringLiteral(NERBO_UI_SOURCE_DIR), {QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    const QRegularExpression classLine(QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))"));
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        texts.insert(files.fileInfo().completeBaseName(), text);
        for (auto match = classLine.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            out.bases.insert(m.captured(1), m.captured(2));
        }
    }
    for (auto it = out.bases.constBegin(); it != out.bases.constEnd(); ++it) {
        QString base = it.value();
        for (int depth = 0; depth < 8 && !base.isEmpty(); ++depth) {
            if (base == QLatin1String("BasePopupDialog")) {
                out.popClasses.insert(it.key());
                break;
            }
            base = out.bases.value(base);
        }
    }
    const QRegularExpression memberLine(
        QStringLiteral(R"(^\s*(?:QPointer<(\w+)>|(\w+)\s*\*)\s*(m_\w+)\s*(?:=|;|\{))"),
        QRegularExpression::MultilineOption);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        for (auto match = memberLine.globalMatch(it.value()); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QString type = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            if (out.popClasses.contains(type) || type == QLatin1String("BasePopupDialog"))
                out.keptMembers.insert(it.key() + QStringLiteral("::") + m.captured(3));
        }
    }
    return out;
}

QString listed(QStringList names)
{
    names.sort();
    return names.join(QStringLiteral(", "));
}

} // namespace

class TestPopupLifetime : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    HeldUsageUploads m_gate;
    std::unique_ptr<QWidget> m_host;

private slots:
    void initTestCase()
    {
        // The controller's audio monitor finds no sound server.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        QVERIFY(LibraryFixture::prepare(m_cloud));
        setCloud(&m_cloud);
        OpcodeManager::setUploadGate(&m_gate);
        Toast::instance()->setDuration(60000);
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(8) * VorxManager::MinimumFreeBytes; });
    }

    void init()
    {
        reset();
        // Stands in for the main window.
        m_host = std::make_unique<QWidget>();
        m_host->setObjectName(QStringLiteral("host"));
        m_host->setGeometry(100, 80, 1065, 724);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        m_host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_cloud.settle());
    }

    void cleanupTestCase()
    {
        OpcodeManager::setUploadGate(nullptr);
        ToastSink::install(nullptr);
    }

    void aPopupClosedFromOutsideServesItsOwnerAgain_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < kept().size(); ++i)
            QTest::newRow(kept()[i].member) << int(i);
    }

    // Alt+F4 or the window manager's close on a pop-up, its deferred deletions done, then the
    // owner goes on as before: with a pop-up that hides it uses the same one, with one that
    // went it makes a new one.
    void aPopupClosedFromOutsideServesItsOwnerAgain()
    {
        QFETCH(int, row);
        const Kept &kept = PopupRows::kept()[size_t(row)];
        QWidget *owner = kept.owner(m_host.get());
        if (kept.onlyWhileBusy) {
            QVERIFY2(shownWhile(kept.popClass, [&] { kept.open(owner); }, true), "the owner showed no pop-up");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(shownWhile(kept.popClass, [&] { kept.open(owner); }, false),
                     "the owner showed no pop-up the second time");
            return;
        }
        kept.open(owner);
        if (QTest::currentTestFailed())
            return;
        QPointer<BasePopupDialog> pop = shown(kept.popClass);
        QVERIFY2(pop, "the owner showed no pop-up");
        closeAsTheWindowSystem(pop);
        QVERIFY(!pop || !pop->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (kept.use) {
            QVERIFY(kept.use(owner));
        } else {
            kept.open(owner);
            QVERIFY2(shown(kept.popClass), "the owner showed no pop-up the second time");
        }
    }

    void tenOpeningsLeaveAtMostOneCopy_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < perUse().size(); ++i)
            QTest::newRow(perUse()[i].name) << int(i);
    }

    // Opened by its owner and left by the user ten times: what stays alive afterwards is at
    // most the one copy the owner may keep.
    void tenOpeningsLeaveAtMostOneCopy()
    {
        QFETCH(int, row);
        const PerUse &use = perUse()[size_t(row)];
        QPointer<QWidget> owner = use.ownerPerOpening ? nullptr : use.owner(m_host.get());
        // Copies of the class that other parts of the owner keep for themselves.
        const int before = use.ownerPerOpening ? 0 : alive(use.popClass);
        for (int opening = 1; opening <= 10; ++opening) {
            if (use.ownerPerOpening) {
                delete owner.data();
                owner = use.owner(m_host.get());
            }
            use.open(owner);
            if (QTest::currentTestFailed())
                return;
            QPointer<BasePopupDialog> pop = shown(use.popClass);
            QVERIFY2(pop, qPrintable(QStringLiteral("opening %1 showed no pop-up").arg(opening)));
            if (use.close)
                use.close(pop);
            else
                clickCloseIcon(pop);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(!pop || !pop->isVisible(), qPrintable(QStringLiteral("opening %1 stayed shown").arg(opening)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const int copies = alive(use.popClass) - before;
            QVERIFY2(copies <= 1, qPrintable(QStringLiteral("%1 copies after %2 openings").arg(copies).arg(opening)));
        }
        delete owner.data();
    }

    // A pop-up that a new screen keeps or makes is in a table, or this fails.
    void everyPopupOfTheScreensIsInATable()
    {
        const Declared declared = readDeclarations();
        QVERIFY2(declared.popClasses.size() > 40, qPrintable(QString::number(declared.popClasses.size())));

        QSet<QString> inTable;
        for (const Kept &kept : kept())
            inTable.insert(QString::fromLatin1(kept.popClass));
        for (const PerUse &use : perUse())
            inTable.insert(QString::fromLatin1(use.popClass));
        QStringList unknown;
        for (const QString &name : inTable)
            if (!declared.popClasses.contains(name))
                unknown << name;
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("not pop-ups: ") + listed(unknown)));

        // Covered itself, or through a subclass (a base shared by several pop-ups).
        QStringList missing;
        for (const QString &name : declared.popClasses) {
            bool covered = inTable.contains(name);
            for (auto it = declared.bases.constBegin(); !covered && it != declared.bases.constEnd(); ++it)
                covered = it.value() == name && inTable.contains(it.key());
            if (!covered)
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("in no table: ") + listed(missing)));

        QSet<QString> rows;
        for (const Kept &kept : kept())
            rows.insert(QString::fromLatin1(kept.member));
        QVERIFY2((declared.keptMembers - rows).isEmpty(),
                 qPrintable(QStringLiteral("kept but not in the table: ") + listed((declared.keptMembers - rows).values())));
        QVERIFY2((rows - declared.keptMembers).isEmpty(),
                 qPrintable(QStringLiteral("in the table but not kept: ") + listed((rows - declared.keptMembers).values())));
    }
};

NERBO_UI_TEST_MAIN(TestPopupLifetime)
#include "tst_popuplifetime.moc"
