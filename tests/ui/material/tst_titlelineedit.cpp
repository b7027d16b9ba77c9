// The record title edited in place: elided display, full text while editing, one report.

#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/material/TitleLineEdit.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// It has 39 characters, so the limit of 40 leaves it whole and any shortening on display comes
// from the width.
const QString kLongTitle = QStringLiteral("Quarterly planning with the design team");   // under 40 characters, wider than the field
// At 52 characters it loses 12 to the limit when edited.
const QString kOverLong = QStringLiteral("Weekly sync about the launch of the new product line"); // over 40

// The field with a button under it, which gives the focus somewhere else to go. The window owns
// both widgets and deletes them with itself.
struct TitleHost
{
    TitleHost()
    {
        window.resize(300, 120);
        auto *column = new QVBoxLayout(&window);
        edit = new TitleLineEdit(&window);
        // Fixed from the start, so setTitle() can elide against a known width even in tests that
        // never show the window.
        edit->setFixedWidth(160);
        other = new QPushButton(QStringLiteral("elsewhere"), &window);
        column->addWidget(edit);
        column->addWidget(other);
    }

    bool show()
    {
        window.show();
        // Focus and key events need an active window, so exposing it alone would not be enough.
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    void clickIn() { QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2)); }
    // Takes the focus away with the reason a mouse click would give, which ends the editing.
    void leave() { other->setFocus(Qt::MouseFocusReason); }

    QWidget window;
    TitleLineEdit *edit = nullptr;
    QPushButton *other = nullptr;
};

} // namespace

// Follows a title through its three forms: the full title, the elided text on display, and the
// text being edited. A click swaps the display for the full title, and leaving, Return or
// cancelEdit() swaps it back, with sg_editedFinished sent for a real change alone. The tests
// compare text(), title() and that signal, because each can go wrong while the others are right.
class TestTitleLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void aLongTitleIsElidedAndWholeWhileEdited()
    {
        TitleHost host;
        QVERIFY(host.show());
        host.edit->setTitle(kLongTitle, QStringLiteral("r1"));
        QVERIFY(host.edit->text() != kLongTitle);
        QVERIFY(host.edit->text().endsWith(QChar(0x2026)));
        // Without the ellipsis, the rest must be the unchanged start of the title.
        QVERIFY(kLongTitle.startsWith(host.edit->text().chopped(1)));
        // A cursor at the end could scroll the beginning out of view.
        QCOMPARE(host.edit->cursorPosition(), 0);
        QCOMPARE(host.edit->toolTip(), kLongTitle);
        WidgetGrab::grab(host.edit, QStringLiteral("elided"));

        host.clickIn();
        QVERIFY(host.edit->hasFocus());
        QCOMPARE(host.edit->text(), kLongTitle);
        WidgetGrab::grab(host.edit, QStringLiteral("editing"));
    }

    void aShortTitleIsShownAsItIs()
    {
        TitleHost host;
        host.edit->setTitle(QStringLiteral("Standup"), QStringLiteral("r1"));
        QCOMPARE(host.edit->text(), QStringLiteral("Standup"));
        QCOMPARE(host.edit->toolTip(), QStringLiteral("Standup"));
    }

    // The detail's record page is laid out only when first shown, after its title was set.
    void aTitleSetBeforeTheFieldHadItsWidthShowsOnceLaidOut()
    {
        // Built by hand, since TitleHost would give the field its width before the title is set.
        QWidget window;
        window.resize(300, 120);
        auto *column = new QVBoxLayout(&window);
        auto *edit = new TitleLineEdit(&window);
        column->addWidget(edit);
        // At width zero no text fits, so the title cannot be shown properly until the layout runs.
        edit->resize(0, edit->height());
        edit->setTitle(QStringLiteral("Standup"), QStringLiteral("r1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(edit->text(), QStringLiteral("Standup"));
        // Too narrow even for a short title. The return to 200 then shows that the display is
        // worked out anew from the full title and not from the text already cut.
        edit->setFixedWidth(30);
        QTRY_VERIFY(edit->text().endsWith(QChar(0x2026)));
        edit->setFixedWidth(200);
        QTRY_COMPARE(edit->text(), QStringLiteral("Standup"));
    }

    void leavingWithoutAChangeReportsNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed"); // what the field holds when it is left; "-" untouched
        QTest::newRow("untouched") << kLongTitle << "-";
        // An empty title is not accepted: leaving brings the old one back and reports nothing.
        QTest::newRow("emptied") << kLongTitle << "";
        QTest::newRow("typed back to the same") << QStringLiteral("Standup") << "Standup";
        // Editing cuts a title over the limit; the cut is not an edit.
        QTest::newRow("over the limit, untouched") << kOverLong << "-";
    }

    void leavingWithoutAChangeReportsNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        TitleHost host;
        QVERIFY(host.show());
        host.edit->setTitle(title, QStringLiteral("r1"));
        QSignalSpy edited(host.edit, &TitleLineEdit::sg_editedFinished);
        host.clickIn();
        if (typed != QLatin1String("-")) {
            host.edit->selectAll();
            // Removes the selected text, which also covers the row that types nothing afterwards.
            QTest::keyClick(host.edit, Qt::Key_Backspace);
            QTest::keyClicks(host.edit, typed);
        }
        host.leave();
        QVERIFY(!host.edit->hasFocus());
        QCOMPARE(edited.count(), 0);
        QCOMPARE(host.edit->toolTip(), title);
        // For the title over the limit this asks for all 52 characters, though the field can hold
        // no more than 40 while editing.
        QCOMPARE(host.edit->title(), title);
        QVERIFY(!host.edit->text().isEmpty());
    }

    void returnReportsANewTitleOnceAndLeaves()
    {
        TitleHost host;
        QVERIFY(host.show());
        host.edit->setTitle(QStringLiteral("Standup"), QStringLiteral("r1"));
        QSignalSpy edited(host.edit, &TitleLineEdit::sg_editedFinished);
        host.clickIn();
        host.edit->selectAll();
        QTest::keyClicks(host.edit, QStringLiteral("Retro"));
        QTest::keyClick(host.edit, Qt::Key_Return);
        // Return gives up the focus as well, and leaving the field can report too, so a count of
        // one shows that the two do not add up.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().at(0).toString(), QStringLiteral("Retro"));
        QCOMPARE(edited.first().at(1).toString(), QStringLiteral("r1"));
        QVERIFY(!host.edit->hasFocus());
        QCOMPARE(host.edit->text(), QStringLiteral("Retro"));
        // The focus going elsewhere later reports nothing more.
        host.leave();
        QCOMPARE(edited.count(), 1);
    }

    void cancelRestoresAnElidedTitleWithoutReporting()
    {
        TitleHost host;
        QVERIFY(host.show());
        host.edit->setTitle(kLongTitle, QStringLiteral("r1"));
        const QString elided = host.edit->text();
        QSignalSpy edited(host.edit, &TitleLineEdit::sg_editedFinished);
        host.clickIn();
        // The field now differs from the stored title, so merely losing the focus would count as a
        // change. cancelEdit() has to drop the text before that happens.
        QTest::keyClicks(host.edit, QStringLiteral("zz"));
        host.edit->cancelEdit();
        QCOMPARE(edited.count(), 0);
        QVERIFY(!host.edit->hasFocus());
        QCOMPARE(host.edit->text(), elided);
        QCOMPARE(host.edit->title(), kLongTitle);
    }

    // The id given to setTitle() decides: an update for r2 passes by a field showing r1.
    void updatesOfAnotherRecordAreIgnored()
    {
        TitleHost host;
        host.edit->setTitle(QStringLiteral("Standup"), QStringLiteral("r1"));
        host.edit->onUpdateTitle(QStringLiteral("Other"), QStringLiteral("r2"));
        QCOMPARE(host.edit->text(), QStringLiteral("Standup"));
        host.edit->onUpdateTitle(QStringLiteral("Renamed"), QStringLiteral("r1"));
        QCOMPARE(host.edit->text(), QStringLiteral("Renamed"));
        QCOMPARE(host.edit->title(), QStringLiteral("Renamed"));
    }

    void theFieldTakesFortyCharactersByClickOnly()
    {
        TitleHost host;
        QVERIFY(host.show());
        host.edit->setTitle(QString(), QStringLiteral("r1"));
        // The Tab key must not lead into the title and start an edit by accident.
        QCOMPARE(host.edit->focusPolicy(), Qt::ClickFocus);
        host.clickIn();
        // Fifty characters are typed and the last ten are refused.
        QTest::keyClicks(host.edit, QString(50, QLatin1Char('a')));
        QCOMPARE(host.edit->text().size(), 40);
    }
};

NERBO_UI_TEST_MAIN(TestTitleLineEdit)
#include "tst_titlelineedit.moc"
