/*
 * Puts the four confirmation dialogs of the material pages on screen and drives them with
 * simulated mouse and key input. A Kind value in the test table picks the dialog, and the free
 * functions turn it into the object, its confirmation signal and its buttons, so that one test
 * body can serve several dialogs. Each case gets a fresh host window as the dialogs' parent;
 * open() shows the dialog on it and the case then checks texts, geometry, pixels, signals and
 * recorded events. The cases also pin down what differs between the dialogs: whether leaving hides
 * or destroys them, and whether they hide before or after they signal.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/HClickLabel.h"
#include "ui/material/DeleteRecordPopupDialog.h"
#include "ui/material/DeleteRecycleRecordDialog.h"
#include "ui/material/DetailEditExitDialog.h"
#include "ui/material/MaterialRecycleBinClearDialog.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace LibraryFixture;

namespace {

// The key of the test tables. Delete and DeleteForGood share their signal and button names, which
// is why the switches below group them; a new value needs a case in each of those switches.
enum class Kind { Delete, DeleteForGood, ClearBin, EditExit };

BasePopupDialog *makeDialog(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Delete:
        return new DeleteRecordPopupDialog(parent);
    case Kind::DeleteForGood:
        return new DeleteRecycleRecordDialog(parent);
    case Kind::ClearBin:
        return new MaterialRecycleBinClearDialog(parent);
    case Kind::EditExit:
        return new DetailEditExitDialog(parent);
    }
    // Reached for a value outside the enum. As the switch has no default, a compiler that checks
    // enum switches can report a value added without a case.
    return nullptr;
}

// The dialog's one confirmation signal.
const char *confirmSignal(Kind kind)
{
    // The old string form of a signal is used because the signals belong to different classes: a
    // plain const char * is the one type that fits them all, and both QSignalSpy and connect()
    // accept it.
    switch (kind) {
    case Kind::Delete:
    case Kind::DeleteForGood:
        return SIGNAL(sg_delete());
    case Kind::ClearBin:
        return SIGNAL(sg_clear());
    case Kind::EditExit:
        return SIGNAL(sg_confirm());
    }
    return nullptr;
}

// Returns the common base QWidget because the cancel control is a ClickLabel in the deletion
// dialogs and a QPushButton in the others. The lookup needs both the type and the object name to
// match; renaming the object in the dialog gives null here.
QWidget *cancelOf(BasePopupDialog *dialog, Kind kind)
{
    switch (kind) {
    case Kind::Delete:
    case Kind::DeleteForGood:
        return dialog->findChild<ClickLabel *>(QStringLiteral("cancel"));
    case Kind::ClearBin:
        return dialog->findChild<QPushButton *>(QStringLiteral("dialog-cancel"));
    case Kind::EditExit:
        return dialog->findChild<QPushButton *>(QStringLiteral("setting_login_out"));
    }
    return nullptr;
}

QWidget *confirmOf(BasePopupDialog *dialog, Kind kind)
{
    switch (kind) {
    case Kind::Delete:
    case Kind::DeleteForGood:
        return dialog->findChild<ClickLabel *>(QStringLiteral("delete"));
    case Kind::ClearBin:
        return dialog->findChild<QPushButton *>(QStringLiteral("dialog-confirm"));
    case Kind::EditExit:
        return dialog->findChild<QPushButton *>(QStringLiteral("dialog_login_out"));
    }
    return nullptr;
}

// The panel is the visible box inside the dialog. Sizes and pixels are measured on it, while a
// click outside is aimed at the dialog itself.
QWidget *panelOf(BasePopupDialog *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("root"));
}

} // namespace

// Lets Kind travel through the test table's QVariant, which addColumn and QFETCH need. The macro
// has to stand at global scope, so it follows the unnamed namespace and comes before the first use
// in the class.
Q_DECLARE_METATYPE(Kind)

class TestConfirmDialogs : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent of every dialog a case opens. Resetting it destroys those still alive, so no case has
    // to delete its dialog.
    std::unique_ptr<QWidget> m_host;

    // A dialog that does not become active gives a warning and the case goes on. QVERIFY could not
    // stand here, because it leaves the function with a plain return and this one returns a
    // pointer.
    BasePopupDialog *open(Kind kind)
    {
        BasePopupDialog *dialog = makeDialog(kind, m_host.get());
        dialog->showPop();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("dialog not active");
        return dialog;
    }

    static void kinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("to the recycle bin") << Kind::Delete;
        QTest::newRow("for good") << Kind::DeleteForGood;
        QTest::newRow("empty the recycle bin") << Kind::ClearBin;
        QTest::newRow("leave edit mode") << Kind::EditExit;
    }

private slots:
    void initTestCase() { QVERIFY(prepare(m_cloud)); }
    void init()
    {
        clear(m_cloud);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    // The host goes first and takes its dialogs along, so nothing on screen can start another
    // request while the test cloud settles.
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase() { ToastSink::install(nullptr); }

    void panelsFollowTheirTables_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QColor>("confirmColour"); // red
        QTest::newRow("to the recycle bin")
            << Kind::Delete << "Are you sure to delete the record?"
            << "This record will be moved to the recycle bin and will be permanently deleted after 30 days."
            << "Cancel"
            << "Delete" << QColor(0xDF, 0x3B, 0x3B);
        QTest::newRow("for good") << Kind::DeleteForGood << "Are you sure to delete the record?"
                                  << "The file will be permanently deleted and this operation cannot be undone."
                                  << "Cancel"
                                  << "Delete" << QColor(0xDF, 0x3B, 0x3B);
        QTest::newRow("empty the recycle bin")
            << Kind::ClearBin << "Are you sure to empty Trash?"
            << "If so, all records in the recycle bin are permanently deleted and this operation cannot be undone."
            << "Cancel"
            << "Empty" << QColor(0xDF, 0x3B, 0x3B);
        QTest::newRow("leave edit mode") << Kind::EditExit << "Exit edit mode?"
                                         << "After you exit the edit mode, the modified content will not be saved."
                                         << "Cancel"
                                         << "Exit" << QColor(0xDF, 0x3B, 0x3B);
    }
    void panelsFollowTheirTables()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, cancelText);
        QFETCH(QString, confirmText);
        QFETCH(QColor, confirmColour);
        BasePopupDialog *dialog = open(kind);
        QWidget *panel = panelOf(dialog);
        // The position check further down builds on this width: QRect::right() is left + width -
        // 1, so with a 24 pixel margin the button's last column is 400 - 24 - 1 = 375.
        QCOMPARE(panel->size(), QSize(400, 172));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), title);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("message"));
        QCOMPARE(text->text(), message);
        QVERIFY(text->wordWrap());
        // The text is read as a Qt property because the controls come back as QWidget, which has
        // no text() of its own.
        QCOMPARE(cancelOf(dialog, kind)->property("text").toString(), cancelText);
        QWidget *confirm = confirmOf(dialog, kind);
        QCOMPARE(confirm->property("text").toString(), confirmText);
        // The confirm button ends the row at the panel's right margin, below the message.
        QCOMPARE(confirm->geometry().right(), panel->width() - 24 - 1);
        QVERIFY(confirm->geometry().top() > text->geometry().bottom());
        // The cast gives null for the ClickLabel of the deletion dialogs, so being the default
        // button is asked only of the two dialogs with real push buttons.
        if (auto *push = qobject_cast<QPushButton *>(confirm))
            QVERIFY(push->isDefault());
        const QImage image = WidgetGrab::grab(panel, QStringLiteral("panel"));
        QVERIFY(WidgetGrab::hasContent(image));
        // Four pixels in from the left edge at half height: on the button's fill, clear of its
        // centred text. geometry() is relative to the button's parent, so the point fits the
        // picture as long as the button sits directly in the panel.
        const QPoint inConfirm = confirm->geometry().topLeft() + QPoint(4, confirm->height() / 2);
        // Red, or its hover red where the pointer rests.
        QVERIFY2(WidgetGrab::near(image, inConfirm, confirmColour) ||
                     WidgetGrab::near(image, inConfirm, QColor(0xF2, 0x6D, 0x6D)),
                 qPrintable(WidgetGrab::pixel(image, inConfirm).name()));
        QVERIFY(WidgetGrab::near(image, QPoint(12, 12), QColor(0xF9, 0xF9, 0xF9)));
    }

    void leavingEmitsNothing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("way");
        const QList<QPair<const char *, Kind>> all{{"to the recycle bin", Kind::Delete},
                                                   {"for good", Kind::DeleteForGood},
                                                   {"empty the recycle bin", Kind::ClearBin},
                                                   {"leave edit mode", Kind::EditExit}};
        // Crosses each dialog with each way of leaving it, 4 x 4 = 16 rows, named for example "for
        // good, escape".
        for (const auto &k : all) {
            for (const char *way : {"cancel", "close icon", "outside", "escape"})
                QTest::addRow("%s, %s", k.first, way) << k.second << QString::fromLatin1(way);
        }
    }
    void leavingEmitsNothing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, way);
        // Some ways of leaving destroy the dialog. The QPointer turns null then, where a plain
        // pointer would dangle in the checks at the end.
        QPointer<BasePopupDialog> dialog = open(kind);
        QSignalSpy confirmed(dialog.data(), confirmSignal(kind));
        // The case "outside" sends a press without a release, at (5, 5) of the dialog, a point
        // that has to lie off the panel. The last branch is "escape".
        if (way == QLatin1String("cancel"))
            QTest::mouseClick(cancelOf(dialog, kind), Qt::LeftButton);
        else if (way == QLatin1String("close icon"))
            QTest::mouseClick(dialog->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        else if (way == QLatin1String("outside"))
            QTest::mousePress(dialog.data(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(events().isEmpty());
        // Deletion dialogs and every Cancel only hide; the other ways close the two others for good.
        const bool kept = kind == Kind::Delete || kind == Kind::DeleteForGood || way == QLatin1String("cancel");
        if (kept) {
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
        } else {
            // Polls with the event loop running, so a deletion that is deferred to the loop still
            // counts.
            QTRY_VERIFY(dialog.isNull());
        }
    }

    void deletionRecordsItsEventFirst_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("event");
        QTest::newRow("to the recycle bin") << Kind::Delete << "K0064";
        QTest::newRow("for good") << Kind::DeleteForGood << "K0018";
    }
    void deletionRecordsItsEventFirst()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, event);
        BasePopupDialog *dialog = open(kind);
        QStringList seen;
        // noteDelete() runs inside the emission and copies the first event recorded so far. An
        // event recorded after the signal would show up as "none", which is how the case proves
        // the order.
        connect(dialog, confirmSignal(kind), this, SLOT(noteDelete()));
        m_seen = &seen;
        QSignalSpy confirm(dialog, &BasePopupDialog::sg_confirmBase);

        // Return and Enter delete nothing and leave it open.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(seen.isEmpty());
        QVERIFY(dialog->isVisible());
        QVERIFY(events().isEmpty());

        QTest::mouseClick(confirmOf(dialog, kind), Qt::LeftButton);
        QCOMPARE(seen.size(), 1);
        // An event starts with its identifier, followed by a space and further text; the first
        // section is the identifier, such as K0064.
        QCOMPARE(seen.at(0).section(QLatin1Char(' '), 0, 0), event);
        QCOMPARE(events().size(), 1);
        QVERIFY(!dialog->isVisible());
        // Return, Enter and the click make three confirmations at the base class, while sg_delete
        // came once, from the click.
        QCOMPARE(confirm.count(), 3);

        // The same object shows again, built once.
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        dialog->showPop();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->findChildren<QLabel *>().size(), labels.size());
        m_seen = nullptr;
    }

    void orderOfHidingAndSignal_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("visibleAtSignal");
        QTest::newRow("empty hides first") << Kind::ClearBin << false;
        QTest::newRow("exit signals first") << Kind::EditExit << true;
    }
    void orderOfHidingAndSignal()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, visibleAtSignal);
        QPointer<BasePopupDialog> dialog = open(kind);
        // Stays at -1 if the signal does not come, which matches neither 0 (hidden) nor 1
        // (visible) and so fails the comparison.
        int visibleSeen = -1;
        BasePopupDialog *raw = dialog.data();
        // Samples visibility during the emission itself. After the click both dialogs are hidden,
        // so a later look could not tell the two orders apart.
        const auto note = [&visibleSeen, raw] { visibleSeen = raw->isVisible() ? 1 : 0; };
        if (kind == Kind::ClearBin)
            connect(static_cast<MaterialRecycleBinClearDialog *>(raw), &MaterialRecycleBinClearDialog::sg_clear, this,
                    note);
        else
            connect(static_cast<DetailEditExitDialog *>(raw), &DetailEditExitDialog::sg_confirm, this, note);
        QTest::mouseClick(confirmOf(raw, kind), Qt::LeftButton);
        QCOMPARE(visibleSeen, visibleAtSignal ? 1 : 0);
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
    }

    // Has to be a slot because it is connected by its string name. QtTest therefore also runs it
    // as a case of its own, and with m_seen null it does nothing.
    void noteDelete()
    {
        if (m_seen)
            *m_seen << events().value(0, QStringLiteral("none"));
    }

private:
    QStringList *m_seen = nullptr;
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included here as well, after the class.
NERBO_UI_TEST_MAIN(TestConfirmDialogs)
#include "tst_confirmdialogs.moc"
