/*
 * Shows the pop-up base, the confirmation, the toast and the option menu over an exposed host
 * window and checks their geometry, painted pixels, signals and lifetime. Qt Test calls init() and
 * cleanup() around each row, so a row starts with a new host, and whatever is still parented to
 * the old one goes with it. Two things outlive a row, the translucency check in WindowSystem and
 * the Toast object, so tests that change them put the default back. Rows for another display scale
 * run in a second copy of the program, as Qt takes the scale at start-up. Deferred deletions are
 * delivered by hand where a test must know whether a dialog deletes itself.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "support/ui/WindowClose.h"
#include "core/options/ComboxBaseEntity.h"
#include "device/controller/VorxManager.h"
#include "ui/BasePopDialog.h"
#include "ui/NormalComboxListMenu.h"
#include "platform/window/WindowSystem.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/HClickLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A pop-up of the base with an empty panel of a given size, counting its closePop calls.
class PlainPopup : public BasePopupDialog
{
public:
    PlainPopup(bool closeOnOutsideClick, QWidget *parent) : BasePopupDialog(closeOnOutsideClick, parent) {}

    // Other tests count on this size: the close icon is expected at x 300 - 56 = 244, and the
    // press offset (150, 150) has to fall inside the panel.
    void getView() override { root->setFixedSize(300, 200); }
    void closePop() override
    {
        // Hides without calling the base, whose closePop deletes the dialog: the counter must
        // still be readable after a close, and several of these pop-ups live on the stack.
        ++closes;
        hide();
    }

    int closes = 0;
};

// How a test pop-up's closePop ends it.
enum class Ending { Hides, Deletes, StaysShown };

// A pop-up counting its closePop calls, which end it as told.
class EndingPopup : public BasePopupDialog
{
public:
    EndingPopup(Ending ending, QWidget *parent) : BasePopupDialog(parent), m_ending(ending) {}

    void getView() override { root->setFixedSize(300, 200); }
    void closePop() override
    {
        // Counted before the ending is looked at, so a closePop that leaves the pop-up shown
        // counts as well.
        ++closes;
        // StaysShown has no branch, which is how a pop-up refuses to close. Deletes goes through
        // the base, and its deletion is deferred, so a test can read closes before it delivers the
        // DeferredDelete event.
        if (m_ending == Ending::Hides)
            hide();
        else if (m_ending == Ending::Deletes)
            BasePopupDialog::closePop();
    }

    int closes = 0;

private:
    Ending m_ending;
};

// An option of the list menu.
class Option : public ComboxBaseEntity
{
public:
    explicit Option(const QString &text) : ComboxBaseEntity(text) {}
    QString labelText() const override { return name; }
};

// A stand-in for the main window: a white top-level window of the main window's size.
class Host : public QWidget
{
public:
    Host()
    {
        // The name ties the style sheet to this widget. A rule for QWidget alone would also apply
        // to child widgets, such as those the tests put into the host.
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host{background: white;}"));
        // Has the style sheet's background painted. The expected colours start from these white
        // pixels: dimmed white is 92, for instance.
        setAttribute(Qt::WA_StyledBackground);
        // Away from the screen's origin, so that local and global coordinates differ and a mix-up
        // of the two fails the placement tests.
        setGeometry(120, 90, 1065, 724);
    }
};

// Searches the descendants by object name and gives null when none matches. The callers use the
// result without a test and ask after showPop.
QWidget *panelOf(QWidget *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("root"));
}

QWidget *overlayOf(QWidget *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("w"));
}

// The host's picture with the top-level pop-up painted over it where it stands.
QImage composite(QWidget *host, QWidget *popup)
{
    // The pop-up is a window of its own, so the host's grab does not contain it and it has to be
    // painted on top.
    QImage image = host->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Goes through screen coordinates, the one system both windows share. For a pop-up that covers
    // the host exactly the offset is (0, 0), so a point in the dialog is the same point in the
    // picture.
    painter.drawPixmap(host->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    return image;
}

// Set in the copy that runs a row at a display scale: the copy starts none of its own.
const char *const kScaledCopy = "NERBO_TEST_SCALED_COPY";

// Runs the current row again in a copy of this test program whose display scale is ratio,
// set as the program sets it (QT_SCALE_FACTOR); empty when the row passed there, else the
// copy's output. In that copy, where the scale did not take: why.
QString failureAtScale(qreal ratio)
{
    // The caller comes here when its ratio is not the wanted one. In the copy that means the scale
    // had no effect, and returning now keeps copies from starting further copies without end.
    if (qEnvironmentVariableIsSet(kScaledCopy))
        return QStringLiteral("QT_SCALE_FACTOR=%1 did not take: the device pixel ratio is %2")
            .arg(qEnvironmentVariable("QT_SCALE_FACTOR"))
            .arg(qApp->devicePixelRatio());
    const QString function = QString::fromUtf8(QTest::currentTestFunction());
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Has to be in the environment before the copy starts: Qt reads it while the application
    // object is built, so this process cannot change its own ratio any more.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    environment.insert(QString::fromLatin1(kScaledCopy), QString::number(ratio));
    copy.setProcessEnvironment(environment);
    // Puts error output and test log into one text, so a crash message appears in the report
    // beside the row that caused it.
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test takes "function:tag" as an argument and runs that single row, not the whole class.
    copy.start(QCoreApplication::applicationFilePath(), {function + QLatin1Char(':') + tag});
    // A bound for a copy that hangs, not a speed.
    const bool ended = copy.waitForFinished(120000);
    // A copy that could not be started comes here too: waitForFinished gives false, the output is
    // empty and the report says "no end".
    if (!ended)
        copy.kill();
    const QString output = QString::fromLocal8Bit(copy.readAll());
    // Qt Test passes a row it does not know: the row must be named as passed.
    if (ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0
        && output.contains(QStringLiteral("PASS   : TestPopups::%1(%2)").arg(function, tag)))
        return QString();
    // Leaves out the log's debug lines, so that the failed checks stand out in the message.
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("QDEBUG")))
            lines << line;
    }
    // The output has to be filled in last. Chained arg() calls replace the lowest marker left in
    // the text, so a "%3" within output inserted earlier would be taken for a place to fill.
    return QStringLiteral("at device pixel ratio %1 (%2):\n%3")
        .arg(ratio)
        .arg(ended ? QStringLiteral("exit code %1").arg(copy.exitCode()) : QStringLiteral("no end"))
        .arg(lines.join(QLatin1Char('\n')));
}

// The toast's box centre in screen coordinates.
QPoint boxCentre(const ToastDlg *box)
{
    // For a window, geometry() is in screen coordinates even when it has a parent; for a child
    // widget it would be relative to the parent.
    return box->geometry().center();
}

} // namespace

// The pop-up dialog base and the confirmation, the toast and the list menu.
class TestPopups : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_host.reset(new Host);
        m_host->show();
        // A failure here makes Qt Test skip the row's test function, so the tests can take an
        // exposed host for granted.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Deletes the pop-ups that are still children of the host, also when a failed check made a
    // test return before its own delete. After toastOutlivesItsParent the pointer is already empty
    // and this does nothing.
    void cleanup() { m_host.reset(); }

    // The pop-up's parent is a 50 x 50 child widget, yet the overlay must take the place and size
    // of the window around it.
    void overlayCoversTheTopLevelWindowExactly()
    {
        auto *inner = new QWidget(m_host.get());
        inner->setGeometry(300, 200, 50, 50);
        QPointer<PlainPopup> popup = new PlainPopup(true, inner);
        popup->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCOMPARE(overlayOf(popup)->size(), m_host->size());
        QCOMPARE(popup->mapToGlobal(QPoint(0, 0)), m_host->mapToGlobal(QPoint(0, 0)));
        QCOMPARE(popup->size(), m_host->size());
        // One pixel of slack, since QRect::center() rounds down. In a window 1065 wide, a panel
        // 300 wide at x 382 spans 382 to 681 and has its centre at 531, while the overlay's is
        // 532.
        QVERIFY((panelOf(popup)->geometry().center() - overlayOf(popup)->rect().center()).manhattanLength() <= 1);
        delete popup;
    }

    // Without a compositor a translucent overlay is drawn black: the overlay is then opaque,
    // the covered window's own picture dimmed; with one it stays translucent black.
    void overlayIsOpaqueWhereTranslucencyIsMissing_data()
    {
        QTest::addColumn<bool>("translucency");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("expected");
        const QString dimming; // the base's own
        // The fourth value is the alpha. Black at alpha 163 leaves 255 - 163 = 92 of a white
        // pixel, which is the grey the opaque overlay has to paint by itself in the next row.
        QTest::newRow("compositor") << true << dimming << QColor(0, 0, 0, 163);
        QTest::newRow("no compositor") << false << dimming << QColor(92, 92, 92, 255);
        // With a fully clear overlay style nothing is dimmed, so the host's white must come
        // through unchanged. This tells a copy of the window's picture from a fixed grey fill.
        QTest::newRow("no compositor, clear overlay")
            << false << QStringLiteral("QWidget#w{background: rgba(0, 0, 0, 0);border-radius: 0px;}")
            << QColor(255, 255, 255, 255);
    }

    void overlayIsOpaqueWhereTranslucencyIsMissing()
    {
        QFETCH(bool, translucency);
        QFETCH(QString, background);
        QFETCH(QColor, expected);
        // Must be in place before showPop, because the pop-up settles by then how it paints its
        // overlay.
        WindowSystem::setTranslucencyCheckForTesting([translucency] { return translucency; });
        PlainPopup popup(true, m_host.get());
        // The pop-up is on the stack, so a close must not delete it.
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        if (!background.isEmpty())
            popup.setBackgroundStyleSheet(background);
        popup.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QImage image = WidgetGrab::grab(&popup, QStringLiteral("overlay"));
        WindowSystem::setTranslucencyCheckForTesting({});
        // The dimmed area left of the panel, and the panel itself.
        const QPoint dimmed = panelOf(&popup)->mapTo(&popup, QPoint(-40, 40));
        // The point is 40 pixels left of the panel and 40 below its top. The tolerance of 4 leaves
        // room for rounding in the blending.
        QVERIFY(WidgetGrab::near(image, dimmed, expected, 4));
        // (150, 100) is the middle of the 300 x 200 panel, which keeps its own colour whatever the
        // overlay does.
        QVERIFY(WidgetGrab::near(image, panelOf(&popup)->mapTo(&popup, QPoint(150, 100)), QColor(0xF9, 0xF9, 0xF9)));
    }

    // The opaque overlay draws the covered window's children where they stand, dimmed, also
    // when only part of the overlay paints again (a progress bar of the panel, an exposure),
    // and at a display scale, where a widget's pixels are not the screen's.
    void opaqueOverlayShowsTheCoveredWindowsChildrenInPlace_data()
    {
        QTest::addColumn<bool>("partly");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("whole overlay") << false << qreal(1);
        QTest::newRow("the child's area alone") << true << qreal(1);
        // These rows find mistakes between logical and device pixels, which ratio 1 cannot show
        // because both are equal there.
        QTest::newRow("whole overlay at device pixel ratio 2") << false << qreal(2);
        QTest::newRow("the child's area alone at device pixel ratio 2") << true << qreal(2);
    }

    void opaqueOverlayShowsTheCoveredWindowsChildrenInPlace()
    {
        QFETCH(bool, partly);
        QFETCH(qreal, ratio);
        // The row's verdict then comes from the copy, and nothing below runs in this process.
        if (!qFuzzyCompare(qApp->devicePixelRatio(), ratio)) {
            const QString failure = failureAtScale(ratio);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        auto *red = new QWidget(m_host.get());
        red->setObjectName(QStringLiteral("red"));
        red->setStyleSheet(QStringLiteral("QWidget#red{background: #FF0000;}"));
        red->setAttribute(Qt::WA_StyledBackground);
        // Covers x 40 to 159, well left of the panel, which starts near (1065 - 300) / 2 = 382, so
        // the samples below meet the dimmed child and not the panel.
        red->setGeometry(40, 300, 120, 80);
        red->show();
        WindowSystem::setTranslucencyCheckForTesting([] { return false; });
        PlainPopup popup(true, m_host.get());
        popup.showPop();
        // Taken out before the overlay is rendered below: the choice for an opaque overlay has to
        // be made by the time showPop returns and must hold for later paints.
        WindowSystem::setTranslucencyCheckForTesting({});
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QWidget *overlay = overlayOf(&popup);
        // Host coordinates, which also serve for the overlay because it covers the host from its
        // top-left corner.
        const QRect area = red->geometry();
        // As the window's backing store: in device pixels.
        QImage image(overlay->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // Lets painting and the rectangles here stay in logical pixels. At ratio 2 an overlay of
        // 1065 x 724 has an image of 2130 x 1448.
        image.setDevicePixelRatio(ratio);
        // Green occurs in neither window, so a pixel that is still green was not painted.
        image.fill(Qt::green);
        // A region is drawn with its top-left corner at the offset.
        const QRegion painted = partly ? QRegion(area) : QRegion(overlay->rect());
        // For the partial paint both the offset and the region start at (40, 300), so the child
        // lands in the image where it stands in the window.
        overlay->render(&image, painted.boundingRect().topLeft(), painted);
        // Dimming scales each channel: 255 becomes 92 and 0 stays 0.
        const QColor dimmedRed(92, 0, 0);
        const QColor dimmedWhite(92, 92, 92);
        QVERIFY(WidgetGrab::near(image, area.center(), dimmedRed, 4));
        // One pixel inside two opposite corners, here (41, 301) and (158, 378) below: a child
        // drawn shifted or at a wrong size misses one of them even if its centre still matches.
        QVERIFY(WidgetGrab::near(image, area.topLeft() + QPoint(1, 1), dimmedRed, 4));
        QVERIFY(WidgetGrab::near(image, area.bottomRight() - QPoint(1, 1), dimmedRed, 4));
        // Just beside the child: the host's white, dimmed; outside a partial paint nothing drawn.
        const QPoint beside = area.topRight() + QPoint(3, 0);
        // The child's last column is 159 and this point is at x 162. Green in a partial paint
        // proves that the drawing kept to its region.
        QVERIFY(WidgetGrab::near(image, beside, partly ? QColor(Qt::green) : dimmedWhite, 4));
    }

    void toastIsCutToItsBoxWhereTranslucencyIsMissing_data()
    {
        QTest::addColumn<bool>("translucency");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }

    void toastIsCutToItsBoxWhereTranslucencyIsMissing()
    {
        QFETCH(bool, translucency);
        WindowSystem::setTranslucencyCheckForTesting([translucency] { return translucency; });
        ToastDlg box;
        box.setMessage(0, QStringLiteral("Saved"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Changes the size after the box is shown, so the mask checked below must fit the new size
        // and not the first one. The translucency check is still installed at this point, so a
        // mask made anew gets the same answer.
        box.resize(box.width() + 10, box.height());
        WindowSystem::setTranslucencyCheckForTesting({});
        QWidget *container = box.findChild<QWidget *>(QStringLiteral("container"));
        // An empty region from mask() means that the window is not cut at all.
        if (translucency) {
            QVERIFY(box.mask().isEmpty());
        } else {
            // Only the rounded container is left of the window: its middle, not the margin.
            QVERIFY(box.mask().contains(container->geometry().center()));
            // (1, 1) is in the window's margin, outside the container.
            QVERIFY(!box.mask().contains(QPoint(1, 1)));
            QVERIFY(box.mask().boundingRect().width() <= container->width());
        }
    }

    // The recording's refusals, the longest texts the toast shows: the box takes each whole
    // (the grab's layout check fails a cut text).
    void toastTakesTheRecordingsRefusalsWhole_data()
    {
        QTest::addColumn<QString>("text");
        // Asks VorxManager for its texts, so a changed wording is tested without an edit here.
        QTest::newRow("disk full") << VorxManager::diskFullText();
        QTest::newRow("folder not writable") << VorxManager::folderNotWritableText();
    }
    void toastTakesTheRecordingsRefusalsWhole()
    {
        QFETCH(QString, text);
        ToastDlg box;
        box.setMessage(2, text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Equal strings do not show that the text fits, since a label keeps its whole text when it
        // is drawn cut. The grab below covers that.
        QCOMPARE(box.text(), text);
        const QImage image = WidgetGrab::grab(&box, QStringLiteral("toast"));
        QVERIFY(WidgetGrab::hasContent(image));
    }

    void pressesOutsideThePanelClose_data()
    {
        QTest::addColumn<bool>("closeOnOutsideClick");
        // Counted from the panel's top-left corner: negative values are on the dimmed area.
        QTest::addColumn<QPoint>("offsetFromPanel");
        QTest::addColumn<int>("closes");
        QTest::newRow("dimmed area") << true << QPoint(-40, -40) << 1;
        QTest::newRow("inside the panel") << true << QPoint(150, 150) << 0;
        QTest::newRow("panel corner") << true << QPoint(1, 1) << 0;
        // The same point as in the first row, so the flag alone makes the difference.
        QTest::newRow("built not to close") << false << QPoint(-40, -40) << 0;
    }

    void pressesOutsideThePanelClose()
    {
        QFETCH(bool, closeOnOutsideClick);
        QFETCH(QPoint, offsetFromPanel);
        QFETCH(int, closes);
        PlainPopup popup(closeOnOutsideClick, m_host.get());
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        popup.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QPoint at = panelOf(&popup)->mapTo(&popup, offsetFromPanel);
        // Sent to the dialog itself even where the panel covers the point, so the dialog has to
        // compare the position with the panel. The press alone decides; no release follows.
        QTest::mousePress(&popup, Qt::LeftButton, {}, at);
        QCOMPARE(popup.closes, closes);
    }

    void escapeClosesReturnConfirms()
    {
        // Built not to close on an outside press, and Escape must close it all the same.
        PlainPopup popup(false, m_host.get());
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        popup.showPop();
        QVERIFY(QTest::qWaitForWindowActive(&popup));
        QSignalSpy confirm(&popup, &BasePopupDialog::sg_confirmBase);
        QTest::keyClick(&popup, Qt::Key_Return);
        // The numeric pad's Enter is a key of its own and arrives with the keypad modifier, so it
        // is tried beside Return.
        QTest::keyClick(&popup, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(confirm.size(), 2);
        // In the base, confirming just emits the signal; whether the dialog then closes is left to
        // whoever listens.
        QCOMPARE(popup.closes, 0);
        QVERIFY(popup.isVisible());
        QTest::keyClick(&popup, Qt::Key_Escape);
        QCOMPARE(popup.closes, 1);
    }

    void baseCloseDeletesTheDialog()
    {
        // Keeps the base's closePop, which PlainPopup replaces, so that its own effect can be
        // seen.
        class Deleting : public BasePopupDialog
        {
        public:
            using BasePopupDialog::BasePopupDialog;
            void getView() override { root->setFixedSize(200, 100); }
        };
        QPointer<Deleting> popup = new Deleting(m_host.get());
        popup->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        popup->closePop();
        // The deletion is deferred, so the event loop has to run before the guard turns null.
        QTRY_VERIFY(popup.isNull());
    }

    void everyWayOutRunsClosePopOnce_data()
    {
        QTest::addColumn<QString>("way");
        // Passed as int and cast back in the test, so that the enum needs no meta type.
        QTest::addColumn<int>("ending");
        const QList<QPair<const char *, Ending>> endings{
            {"hiding", Ending::Hides}, {"deleting", Ending::Deletes}, {"staying", Ending::StaysShown}};
        // Four ways and three endings give 12 rows, with names such as "close(), deleting pop-up".
        for (const char *way : {"window system", "close()", "reject()", "close event"}) {
            for (const auto &ending : endings)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 pop-up").arg(QLatin1String(way), QLatin1String(ending.first))))
                    << QString::fromLatin1(way) << int(ending.second);
        }
    }

    // A close that is not the pop-up's own ends it as its closePop says, and only so.
    void everyWayOutRunsClosePopOnce()
    {
        QFETCH(QString, way);
        QFETCH(int, ending);
        QPointer<EndingPopup> popup = new EndingPopup(Ending(ending), m_host.get());
        popup->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (way == QLatin1String("window system")) {
            QCOMPARE(closeAsTheWindowSystem(popup), Ending(ending) != Ending::StaysShown);
        } else if (way == QLatin1String("close()")) {
            // QWidget::close() gives false when the close event was ignored, so a pop-up that
            // stays shown must have refused the event.
            QCOMPARE(popup->close(), Ending(ending) != Ending::StaysShown);
        } else if (way == QLatin1String("reject()")) {
            // reject() returns nothing, so this way is judged by the common checks below.
            popup->reject();
        } else {
            // A close event sent by hand hides nothing by itself, so here the hiding can come from
            // closePop alone.
            QCloseEvent event;
            QCoreApplication::sendEvent(popup.data(), &event);
            QCOMPARE(event.isAccepted(), Ending(ending) != Ending::StaysShown);
        }
        // closePop hides the pop-up while a close is still under way, and that must not lead to a
        // second call. A deleting pop-up is still alive at this line, as its deletion waits for
        // the event below.
        QCOMPARE(popup->closes, 1);
        QCOMPARE(popup->isVisible(), Ending(ending) == Ending::StaysShown);
        // Delivers the waiting deletions at once, so the guard tells right away whether the pop-up
        // had asked for its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(popup.isNull(), Ending(ending) == Ending::Deletes);
        if (popup) {
            // Alive and whole: shown again as before.
            popup->showPop();
            QVERIFY(popup->isVisible());
            QCOMPARE(panelOf(popup)->size(), QSize(300, 200));
            delete popup.data();
        }
    }

    // QWidget::close() reports success for a window that is already hidden, and closePop must not
    // run a second time for it.
    void aHiddenPopupIgnoresAClose()
    {
        EndingPopup popup(Ending::Hides, m_host.get());
        popup.showPop();
        popup.hide();
        QVERIFY(popup.close());
        QCOMPARE(popup.closes, 0);
    }

    void childPopsCloseWithTheirOwner()
    {
        EndingPopup owner(Ending::Hides, m_host.get());
        owner.showPop();
        auto *shown = new EndingPopup(Ending::Hides, &owner);
        shown->showPop();
        // Not shown before closeChildPops, which must therefore leave it alone.
        auto *hidden = new EndingPopup(Ending::Hides, &owner);
        // A child of the owner's panel and not of the owner itself, so closeChildPops has to look
        // deeper than the direct children.
        QPointer<EndingPopup> nested = new EndingPopup(Ending::Deletes, panelOf(&owner));
        nested->showPop();
        owner.closeChildPops();
        QCOMPARE(shown->closes, 1);
        QVERIFY(!shown->isVisible());
        QCOMPARE(hidden->closes, 0);
        // Read before the deferred deletion is delivered; after it the guard is null.
        QCOMPARE(nested->closes, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(nested.isNull());
        // The call is for the children; the owner stays open and is not asked to close.
        QCOMPARE(owner.closes, 0);
        QVERIFY(owner.isVisible());
    }

    void oneCloseIconPlacedAtEachShow()
    {
        PlainPopup popup(true, m_host.get());
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        popup.showPop();
        // The second showPop must use the first icon again: a new one at each show would make the
        // count below 2.
        popup.hide();
        popup.showPop();
        const QList<HClickLabel *> icons = panelOf(&popup)->findChildren<HClickLabel *>();
        QCOMPARE(icons.size(), 1);
        // At x 244 with a width of 32 the icon ends at 276, which leaves 24 pixels to the panel's
        // right edge, the same as above it.
        QCOMPARE(icons.first()->geometry(), QRect(300 - 56, 24, 32, 32));
        QCOMPARE(icons.first()->toolTip(), QStringLiteral("Close"));

        panelOf(&popup)->setFixedSize(420, 200);
        // A resized panel does not move the icon by itself, so code that changes the size of a
        // shown panel has to call updateCloseButton. It then goes to 420 - 56 = 364.
        QCOMPARE(icons.first()->geometry().left(), 300 - 56);
        popup.updateCloseButton();
        QCOMPARE(icons.first()->geometry(), QRect(420 - 56, 24, 32, 32));

        QTest::mousePress(icons.first(), Qt::LeftButton);
        QCOMPARE(popup.closes, 1);
    }

    // Without a parent there is no window to take a size from, and the dialog must still come up.
    void withoutAParentTheDialogIsNotSized()
    {
        PlainPopup popup(true, nullptr);
        popup.setAttribute(Qt::WA_DeleteOnClose, false);
        popup.showPop();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QVERIFY(popup.isVisible());
        QVERIFY(overlayOf(&popup)->minimumSize() != m_host->size());
    }

    void confirmationSignalsInOrder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("closeOnOk");
        QTest::addColumn<QStringList>("heardSignals");
        // On OK the close signal comes before the confirm signal, so a listener to confirm finds
        // the closing already announced.
        QTest::newRow("OK") << QStringLiteral("submit") << true
                            << QStringList{QStringLiteral("close"), QStringLiteral("confirm")};
        QTest::newRow("OK without closing") << QStringLiteral("submit") << false << QStringList{QStringLiteral("confirm")};
        QTest::newRow("Cancel") << QStringLiteral("cancel") << true << QStringList{QStringLiteral("close")};
    }

    void confirmationSignalsInOrder()
    {
        QFETCH(QString, button);
        QFETCH(bool, closeOnOk);
        QFETCH(QStringList, heardSignals);
        QPointer<BasePopDialog> dialog = new BasePopDialog(m_host.get());
        // Pins the default: a dialog left as built announces its close on OK.
        QVERIFY(dialog->closeOnOk);
        dialog->closeOnOk = closeOnOk;
        QStringList heard;
        // Both signals write into one list, which records their order; two signal spies would give
        // just the counts.
        connect(dialog, &BasePopDialog::sg_onclosePop, this, [&heard] { heard << QStringLiteral("close"); });
        connect(dialog, &BasePopDialog::sg_confirm, this, [&heard] { heard << QStringLiteral("confirm"); });
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(heard, heardSignals);
        // Holds for "OK without closing" too: with closeOnOk off the close signal is left out, but
        // the dialog is hidden all the same.
        QVERIFY(!dialog->isVisible());
        // Delivers deletions that may be waiting, so the next check proves that the dialog asked
        // for none and can be shown again by its owner.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog.isNull());
        delete dialog;
    }

    void aOneUseConfirmationGoesAfterItsSignals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("heardSignals");
        QTest::newRow("OK") << QStringLiteral("submit") << QStringList{QStringLiteral("close"), QStringLiteral("confirm")};
        QTest::newRow("Cancel") << QStringLiteral("cancel") << QStringList{QStringLiteral("close")};
        // The object name of the close icon, which ends the dialog as Cancel does.
        QTest::newRow("close icon") << QStringLiteral("closePop") << QStringList{QStringLiteral("close")};
    }

    void aOneUseConfirmationGoesAfterItsSignals()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, heardSignals);
        QPointer<BasePopDialog> dialog = new BasePopDialog(m_host.get());
        // Off by default, so a dialog deletes itself only when its user asks for that.
        QVERIFY(!dialog->oneUse);
        dialog->oneUse = true;
        QStringList heard;
        connect(dialog, &BasePopDialog::sg_onclosePop, this, [&heard] { heard << QStringLiteral("close"); });
        connect(dialog, &BasePopDialog::sg_confirm, this, [&heard] { heard << QStringLiteral("confirm"); });
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Looked up as a plain QWidget, because the close icon is not a push button.
        QWidget *pressed = dialog->findChild<QWidget *>(button);
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(heard, heardSignals);
        QVERIFY(!dialog->isVisible());
        // The counterpart of confirmationSignalsInOrder: here a deletion must be waiting. Since it
        // is deferred, the signals above are out before the dialog goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }

    void confirmationClosesOnEscapeAndOutside()
    {
        BasePopDialog dialog(m_host.get());
        QSignalSpy closed(&dialog, &BasePopDialog::sg_onclosePop);
        QSignalSpy confirmed(&dialog, &BasePopDialog::sg_confirm);
        dialog.showPop();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        // Escape only hid the dialog, so the same object can be shown again for the outside press.
        dialog.showPop();
        // The dialog is as large as the host and its panel is in the middle, so (5, 5) is on the
        // dimmed area.
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(closed.size(), 2);
        QCOMPARE(confirmed.size(), 0);
        QCOMPARE(dialog.findChildren<HClickLabel *>().size(), 1);
    }

    void confirmationShowsCallersTextsAsPlainText()
    {
        BasePopDialog dialog(m_host.get());
        const QString title = QStringLiteral("<b>Buds</b>");
        // Markup that a label with automatic format would take for rich text, and it would then
        // try to load the file.
        const QString message = QStringLiteral("<img src=\"file:///etc/hostname\">");
        dialog.showPop();
        dialog.setTexts(title, message, QStringLiteral("Yes"), QStringLiteral("No"));
        auto *titleLabel = dialog.findChild<QLabel *>(QStringLiteral("title"));
        auto *messageLabel = dialog.findChild<QLabel *>(QStringLiteral("message"));
        // text() gives back the same string in either format, so the format itself has to be
        // compared.
        QCOMPARE(titleLabel->textFormat(), Qt::PlainText);
        QCOMPARE(messageLabel->textFormat(), Qt::PlainText);
        QCOMPARE(messageLabel->text(), message);
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("submit"))->text(), QStringLiteral("Yes"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancel"))->text(), QStringLiteral("No"));
    }

    void confirmationOverTheMainWindow()
    {
        BasePopDialog dialog(m_host.get());
        dialog.showPop();
        dialog.setTexts(QStringLiteral("Delete the record?"), QStringLiteral("The record and its transcript are removed."),
                        QStringLiteral("Delete"), QStringLiteral("Cancel"));
        // Resizes the panel of a dialog already on screen; the checks below expect it centred
        // again and its close icon moved to 416 - 56 = 360.
        dialog.setPopSize(416, 190);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = composite(m_host.get(), &dialog);
        WidgetGrab::save(image, QStringLiteral("basepopdialog-over-window"));
        const QRect panel(panelOf(&dialog)->mapTo(&dialog, QPoint(0, 0)), panelOf(&dialog)->size());
        QCOMPARE(panel.size(), QSize(416, 190));
        QVERIFY((panel.center() - QRect(QPoint(0, 0), m_host->size()).center()).manhattanLength() <= 1);
        // Dimmed white outside the panel, the panel's own colour inside it, the blue OK button.
        QVERIFY(WidgetGrab::near(image, QPoint(10, 10), QColor(92, 92, 92)));
        QVERIFY(WidgetGrab::near(image, panel.topLeft() + QPoint(200, 120), QColor(0xF9, 0xF9, 0xF9)));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("submit"));
        // Near the button's left edge, clear of the text in its middle.
        QVERIFY(WidgetGrab::near(image, ok->mapTo(&dialog, QPoint(4, ok->height() / 2)), QColor(0x08, 0x6D, 0xE6)));
        QCOMPARE(panelOf(&dialog)->findChild<HClickLabel *>()->geometry(), QRect(416 - 56, 24, 32, 32));
    }

    // The toast: first asked for without a parent, then given the main window.
    void toastWithoutParentCentresOnTheScreen()
    {
        Toast *toast = Toast::instance();
        toast->show(0, QStringLiteral("Saved"));
        ToastDlg *box = toast->dialog();
        QVERIFY(box);
        QVERIFY(!box->parentWidget());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The box's centre belongs 313 pixels above the screen's. With an available area 1080 high
        // from the top, that is 539 - 313 = 226.
        QVERIFY((boxCentre(box) - (screen.center() - QPoint(0, 313))).manhattanLength() <= 2);
        const QPointer<ToastDlg> guarded = box;
        Toast::instance(m_host.get());
        // Null with no event loop in between: a new parent makes the toast delete the old box at
        // once. A pointer from dialog() must not be kept over such a call.
        QVERIFY(guarded.isNull());
        QCOMPARE(toast->dialog()->parentWidget(), m_host.get());
    }

    void toastTypesAndPlace_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("neutral") << 0 << QColor(0x11, 0x11, 0x11);
        QTest::newRow("success") << 1 << QColor(0, 162, 67, 224);
        QTest::newRow("error") << 2 << QColor(223, 59, 59, 224);
        // Types 0 and 1 have colours of their own; numbers beyond the known ones, negative ones
        // included, must not go unnoticed and look like errors.
        QTest::newRow("any other type is an error") << 7 << QColor(223, 59, 59, 224);
        QTest::newRow("negative type is an error") << -1 << QColor(223, 59, 59, 224);
    }

    void toastTypesAndPlace()
    {
        QFETCH(int, type);
        QFETCH(QColor, colour);
        Toast *toast = Toast::instance(m_host.get());
        toast->show(type, QStringLiteral("Network error, please check your connection"));
        ToastDlg *box = toast->dialog();
        QCOMPARE(box->parentWidget(), m_host.get());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The same distance, now from the main window. A host at y 90 and 724 high has its centre
        // at 451, so the box's centre is expected at 138.
        QVERIFY((boxCentre(box) - (m_host->geometry().center() - QPoint(0, 313))).manhattanLength() <= 2);
        const QImage image = WidgetGrab::grab(box, QStringLiteral("toast"));
        auto *container = box->findChild<QWidget *>(QStringLiteral("container"));
        QVERIFY(WidgetGrab::near(image, container->geometry().topLeft() + QPoint(10, container->height() / 2), colour));
    }

    void toastShowsPlainTextAndTakesNoFocus()
    {
        auto *edit = new QLineEdit(m_host.get());
        edit->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        edit->setFocus();
        // Without the focus in the line edit beforehand, the check after the toast would prove
        // nothing.
        QVERIFY(edit->hasFocus());
        Toast *toast = Toast::instance(m_host.get());
        toast->show(2, QStringLiteral("<b>Buds</b> <img src=\"file:///etc/hostname\">"));
        QVERIFY(QTest::qWaitForWindowExposed(toast->dialog()));
        // Activation arrives from the window system with a delay, so a toast that took it could go
        // unseen without this wait.
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), m_host.get());
        QVERIFY(edit->hasFocus());
        auto *text = toast->dialog()->findChild<QLabel *>(QStringLiteral("toastText"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Without this attribute Qt leaves the toast out when it decides whether the last window
        // has closed and the application should quit.
        QVERIFY(!toast->dialog()->testAttribute(Qt::WA_QuitOnClose));
    }

    void secondToastReplacesTheFirstFor2000Ms()
    {
        Toast *toast = Toast::instance(m_host.get());
        toast->show(0, QStringLiteral("first"));
        // The first toast would end at 2000 ms and the second, shown at 1200, at 3200. The check
        // after the second wait, near 2400, fails if the first one's timer still hides the box.
        QTest::qWait(1200);
        toast->show(1, QStringLiteral("second"));
        QCOMPARE(toast->dialog()->text(), QStringLiteral("second"));
        QTest::qWait(1200);
        QVERIFY2(toast->dialog()->isVisible(), "the second toast keeps its own 2000 ms");
        QTRY_VERIFY_WITH_TIMEOUT(!toast->dialog()->isVisible(), 2000);
        // With a parent the box is hidden at its end but kept for the next message.
        QCOMPARE(toast->dialog()->parentWidget(), m_host.get());
    }

    void toastOutlivesItsParent()
    {
        Toast *toast = Toast::instance(m_host.get());
        toast->show(0, QStringLiteral("before"));
        m_host.reset();
        // The box was a child of the host and died with it; dialog() must say so with null and not
        // hand out a dangling pointer.
        QVERIFY(!toast->dialog());
        toast->setDuration(100);
        toast->show(2, QStringLiteral("after"));
        QVERIFY(toast->dialog());
        QVERIFY(!toast->dialog()->parentWidget());
        // A box without a parent is deleted after its time, unlike one in a window, which is only
        // hidden.
        QTRY_VERIFY(!toast->dialog());
        // The Toast object is shared by the whole program, so a shortened time would carry over
        // into later tests.
        toast->setDuration(2000);
    }

    void menuHeightAndCheckMark_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<int>("height");
        const QStringList languages{QStringLiteral("English"), QStringLiteral("Mandarin"), QStringLiteral("Cantonese")};
        // "Chinese" is not in the list and has to check Mandarin, row 1. The heights fit 32 for a
        // row plus 8: 3 x 32 + 8 = 104, and 1 x 32 + 8 = 40.
        QTest::newRow("Chinese checks Mandarin") << languages << QStringLiteral("Chinese") << QList<int>{1} << 104;
        QTest::newRow("exact name") << languages << QStringLiteral("Cantonese") << QList<int>{2} << 104;
        QTest::newRow("no current option") << languages << QString() << QList<int>{} << 104;
        QTest::newRow("one option") << QStringList{QStringLiteral("Font-14")} << QStringLiteral("Font-14")
                                    << QList<int>{0} << 40;
    }

    void menuHeightAndCheckMark()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        QFETCH(QList<int>, checked);
        QFETCH(int, height);
        // Owns the options while the menu works with plain pointers. Declared before the menu, so
        // it is destroyed after it.
        std::vector<std::unique_ptr<Option>> owned;
        QList<ComboxBaseEntity *> options;
        for (const QString &name : names) {
            owned.emplace_back(new Option(name));
            options << owned.back().get();
        }
        // An object of its own that is not in the list, so the menu has to find the current row by
        // name and not by address.
        const Option currentOption(current);
        NormalComboxListMenu menu(m_host.get());
        QCOMPARE(menu.initWidget(options, current.isNull() ? nullptr : &currentOption), height);
        QListWidget *list = menu.listWidget();
        QCOMPARE(list->count(), names.size());
        for (int row = 0; row < list->count(); ++row) {
            QCOMPARE(list->item(row)->text(), names.at(row));
            // The check mark is the item's icon: a row without one has a null icon.
            QCOMPARE(!list->item(row)->icon().isNull(), checked.contains(row));
        }
        // Setting a new mark must also clear the old one, whichever row had it.
        menu.setCheckedItem(options.first());
        QVERIFY(!list->item(0)->icon().isNull());
        for (int row = 1; row < list->count(); ++row)
            QVERIFY(list->item(row)->icon().isNull());
    }

    void menuReportsOneClickAndHides()
    {
        Option a(QStringLiteral("Transparency-10%"));
        Option b(QStringLiteral("Transparency-20%"));
        Option c(QStringLiteral("Transparency-30%"));
        NormalComboxListMenu menu(m_host.get());
        // initWidget returns the height the rows need and leaves the sizing to the caller.
        menu.setFixedSize(200, menu.initWidget({&a, &b, &c}, &b));
        menu.move(m_host->mapToGlobal(QPoint(100, 100)));
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        WidgetGrab::grab(&menu, QStringLiteral("menu"));
        QSignalSpy selected(&menu, &NormalComboxListMenu::normalComboxListItemSelected);
        QListWidget *list = menu.listWidget();
        const QRect row = list->visualItemRect(list->item(2));
        // Item views take mouse events on their viewport, and visualItemRect is in its
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 2);
        QVERIFY(!menu.isVisible());
        // The menu is hidden by now, but Qt Test still delivers the click. It must not report a
        // second choice, as the second half of a double click would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(selected.size(), 1);
    }

    void menuCurrentTextAndActivation()
    {
        Option a(QStringLiteral("12"));
        Option b(QStringLiteral("14"));
        NormalComboxListMenu menu(m_host.get());
        // The same option twice, so the rows read 12, 14, 12.
        menu.initWidget({&a, &b, &a}, nullptr);
        menu.setCurrentText(QStringLiteral("12"));
        // When two rows have the text, the last one becomes current.
        QCOMPARE(menu.listWidget()->currentRow(), 2);
        menu.show();
        QVERIFY(menu.isVisible());
        // Sent by hand in place of the window system's, as when another window becomes active; the
        // open menu must then hide.
        QEvent change(QEvent::ActivationChange);
        QApplication::sendEvent(&menu, &change);
        QVERIFY(!menu.isVisible());
    }

private:
    std::unique_ptr<Host> m_host;
};

NERBO_UI_TEST_MAIN(TestPopups)
#include "tst_popups.moc"
