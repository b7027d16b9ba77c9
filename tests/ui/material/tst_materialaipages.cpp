/*
 * Checks the guide, message and generating pages of the AI panels by finding their child widgets
 * by object name, comparing texts and icons, and sampling pixels of a grabbed picture. The guide
 * and message cases run once in summary mode and once in to-do mode, fed by their data functions.
 * The generating page is tested first without being shown, to prove that its animation does not
 * depend on visibility. The last case builds two whole panels and shows that what is set on the
 * pages of one does not reach the other.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/HLabel.h"
#include "ui/material/MaterialAIErrView.h"
#include "ui/material/MaterialAIGuideView.h"
#include "ui/material/MaterialAIIngView.h"
#include "ui/material/MaterialAISummaryView.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>

namespace {

const QString kSummaryIcon = QStringLiteral(":/img/Resources/image/ic_ai_summary.png");
const QString kTodoIcon = QStringLiteral(":/img/Resources/image/ic_ai_todo.png");
const QColor kPagesBlue(0x08, 0x6D, 0xE6);

// A missing label and a label without a pixmap both give a null image. Two null images compare
// equal, so a comparison alone does not prove that an icon is there.
QImage iconOf(QWidget *page)
{
    auto *icon = page->findChild<HLabel *>(QStringLiteral("iconLabel"));
    return icon ? icon->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// A missing label yields a visible marker instead of an empty string, so it cannot pass for a
// label whose text is empty.
QString textOf(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// A point inside the blue body of the mode's icon, in the icon's own coordinates.
QPoint bluePoint(bool isSummary)
{
    // Both points lie inside the 32 by 32 icon; callers map them to page coordinates before they
    // sample the picture.
    return isSummary ? QPoint(10, 26) : QPoint(20, 27);
}

// Positions and pictures are taken after this call, so it waits until the window is exposed at the
// wanted size.
void showAt(QWidget *page, const QSize &size)
{
    page->resize(size);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

} // namespace

class TestMaterialAIPages : public QObject
{
    Q_OBJECT

private slots:
    void theGuidePageFollowsItsMode_data()
    {
        QTest::addColumn<bool>("isSummary");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("summary") << true << kSummaryIcon << "Extract summary"
                                 << "nerbo AI analyzes meeting minutes and generates a summary within 1 minute.";
        QTest::newRow("to-do") << false << kTodoIcon << "Extract to-do list"
                               << "nerbo AI analyzes meeting minutes and generates to-do tasks";
    }
    void theGuidePageFollowsItsMode()
    {
        QFETCH(bool, isSummary);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(QString, description);
        MaterialAIGuideView page;
        // The opposite mode is set first, so the icon and texts checked below must come from a
        // switch and not from what the constructor left.
        page.setType(!isSummary);
        page.setType(isSummary);
        QCOMPARE(iconOf(&page), QPixmap(icon).toImage());
        QVERIFY(!iconOf(&page).isNull());
        QCOMPARE(textOf(&page, "titleLabel"), title);
        QCOMPARE(textOf(&page, "descriptionLabel"), description);
        auto *tryButton = page.findChild<QPushButton *>(QStringLiteral("tryButton"));
        QVERIFY(tryButton);
        QCOMPARE(tryButton->text(), QStringLiteral("Try"));

        showAt(&page, QSize(420, 360));
        const QImage picture = WidgetGrab::grab(&page, isSummary ? QStringLiteral("guide-summary") : QStringLiteral("guide-todo"));
        QVERIFY(WidgetGrab::hasContent(picture));
        auto *iconLabel = page.findChild<HLabel *>(QStringLiteral("iconLabel"));
        QCOMPARE(iconLabel->size(), QSize(32, 32));
        QVERIFY(WidgetGrab::near(picture, iconLabel->mapTo(&page, bluePoint(isSummary)), kPagesBlue, 40));
        // Icon, title, description and button stacked down the middle.
        const int middle = page.width() / 2;
        // With the page 420 wide the middle is 210. A centred icon 32 wide starts at 194 and its
        // integer centre is 15, which maps to 209, so an exact comparison would fail by rounding.
        QVERIFY(qAbs(iconLabel->mapTo(&page, iconLabel->rect().center()).x() - middle) <= 2);
        QVERIFY(qAbs(tryButton->mapTo(&page, tryButton->rect().center()).x() - middle) <= 2);
        QVERIFY(iconLabel->mapTo(&page, QPoint(0, 0)).y() < tryButton->mapTo(&page, QPoint(0, 0)).y());

        QSignalSpy confirm(&page, &MaterialAIGuideView::sg_confirm);
        QTest::mouseClick(tryButton, Qt::LeftButton);
        QCOMPARE(confirm.count(), 1);
    }

    void theMessagePageShowsEachMessageAsSet_data()
    {
        QTest::addColumn<bool>("isSummary");
        QTest::newRow("summary") << true;
        QTest::newRow("to-do") << false;
    }
    void theMessagePageShowsEachMessageAsSet()
    {
        QFETCH(bool, isSummary);
        MaterialAIErrView page;
        page.setType(isSummary);
        QCOMPARE(iconOf(&page), QPixmap(isSummary ? kSummaryIcon : kTodoIcon).toImage());
        showAt(&page, QSize(420, 360));
        auto *retry = page.findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QSignalSpy retries(&page, &MaterialAIErrView::sg_retry);

        // The retry button goes shown, hidden, shown, shown, hidden. The repeated message checks
        // that setting the same state twice does not toggle it.
        const QList<QPair<QString, bool>> steps{{QStringLiteral("Summary generation failed"), true},
                                                {QStringLiteral("Transcribe the audio first"), false},
                                                {QStringLiteral("No to-do tasks"), true},
                                                {QStringLiteral("No to-do tasks"), true},
                                                {QStringLiteral("Enable cloud space first"), false}};
        for (const auto &step : steps) {
            page.setMessage(step.first, step.second);
            QCOMPARE(textOf(&page, "messageLabel"), step.first);
            // isVisible is meaningful here because the page was shown before; in a window never
            // shown it would be false for both states.
            QCOMPARE(retry->isVisible(), step.second);
        }
        // The last step hid the button, so it is brought back for the picture and the click.
        page.setMessage(QStringLiteral("Summary generation failed"), true);
        const QImage picture =
            WidgetGrab::grab(&page, isSummary ? QStringLiteral("message-summary") : QStringLiteral("message-todo"));
        QVERIFY(WidgetGrab::hasContent(picture));
        auto *iconLabel = page.findChild<HLabel *>(QStringLiteral("iconLabel"));
        QVERIFY(WidgetGrab::near(picture, iconLabel->mapTo(&page, bluePoint(isSummary)), kPagesBlue, 40));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries.count(), 1);
    }

    void theGeneratingAnimationPlaysFromConstructionWhetherShownOrNot()
    {
        MaterialAIIngView page; // never shown
        auto *label = page.findChild<QLabel *>(QStringLiteral("animationLabel"));
        QVERIFY(label);
        QCOMPARE(label->size(), QSize(40, 40));
        QMovie *movie = label->movie();
        QVERIFY(movie);
        // The page is the movie's parent and so deletes it together with itself.
        QCOMPARE(movie->parent(), &page);
        QCOMPARE(movie->format(), QByteArray("apng"));
        QVERIFY(movie->isValid());
        QCOMPARE(movie->state(), QMovie::Running);
        QVERIFY(movie->frameCount() > 1);
        // QMovie reports -1 for an animation that loops without end.
        QCOMPARE(movie->loopCount(), -1);
        QCOMPARE(movie->currentImage().size(), QSize(40, 40));
        QSet<int> seen{movie->currentFrameNumber()};
        // The macro evaluates its expression again on each poll, so each poll adds the current
        // frame to the set. Three different numbers prove that the movie advances.
        QTRY_VERIFY_WITH_TIMEOUT((seen << movie->currentFrameNumber()).size() >= 3, 5000);
        QCOMPARE(textOf(&page, "textLabel"), QStringLiteral("Generating..."));

        // Round and round: past the last frame it starts over.
        const int last = movie->frameCount() - 1;
        // Waiting for the last frame first gives the next check its meaning: a lower number after
        // it can only come from a new round.
        QTRY_VERIFY_WITH_TIMEOUT(movie->currentFrameNumber() == last, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(movie->currentFrameNumber() < last, 5000);
        QCOMPARE(movie->state(), QMovie::Running);

        showAt(&page, QSize(420, 360));
        const QImage picture = WidgetGrab::grab(&page, QStringLiteral("generating"));
        QVERIFY(WidgetGrab::hasContent(picture));
        // The ring's dots are drawn in blue around the label's centre, which stays clear.
        const QPoint origin = label->mapTo(&page, QPoint(0, 0));
        // The label is 40 by 40, so (20, 20) is its centre.
        const QColor background = WidgetGrab::pixel(picture, origin + QPoint(20, 20));
        int tinted = 0;
        // Twelve points, 30 degrees apart on a circle of radius 14, starting at the top. For i = 0
        // the angle is -90 degrees and the offset (0, -14), which is (20, 6) in the label; for i =
        // 3 it is 0 degrees and (14, 0), which is (34, 20).
        for (int i = 0; i < 12; ++i) {
            const qreal angle = qDegreesToRadians(30.0 * i - 90.0);
            const QPoint dot = origin + QPoint(20, 20) + QPoint(qRound(qCos(angle) * 14), qRound(qSin(angle) * 14));
            const QColor colour = WidgetGrab::pixel(picture, dot);
            // Grey has equal channels, so a lead of blue over red tells a dot from the background
            // whatever its strength.
            if (colour.blue() > colour.red() + 20)
                ++tinted;
        }
        QCOMPARE(tinted, 12);
        QVERIFY(background.blue() <= background.red() + 5);
    }

    void everyPanelHasPagesOfItsOwn()
    {
        MaterialAISummaryView first, second;
        const QList<MaterialAIErrView *> firstPages = first.findChildren<MaterialAIErrView *>();
        const QList<MaterialAIErrView *> secondPages = second.findChildren<MaterialAIErrView *>();
        QCOMPARE(firstPages.size(), 1);
        QCOMPARE(secondPages.size(), 1);
        QVERIFY(firstPages.first() != secondPages.first());
        QCOMPARE(first.findChildren<MaterialAIGuideView *>().size(), 1);
        QCOMPARE(first.findChildren<MaterialAIIngView *>().size(), 1);

        firstPages.first()->setType(false);
        firstPages.first()->setMessage(QStringLiteral("No to-do tasks"), true);
        // The second page gets no setType call. Its summary icon below therefore shows that the
        // to-do mode set on the first page stayed there.
        secondPages.first()->setMessage(QStringLiteral("Transcribe the audio first"), false);
        QCOMPARE(iconOf(firstPages.first()), QPixmap(kTodoIcon).toImage());
        QCOMPARE(iconOf(secondPages.first()), QPixmap(kSummaryIcon).toImage());
        QCOMPARE(textOf(firstPages.first(), "messageLabel"), QStringLiteral("No to-do tasks"));
        QCOMPARE(textOf(secondPages.first(), "messageLabel"), QStringLiteral("Transcribe the audio first"));
        // The panels are never shown, so isVisible would be false for both buttons. isHidden
        // reports the button's own state and still tells them apart.
        QVERIFY(!firstPages.first()->findChild<QPushButton *>(QStringLiteral("retryButton"))->isHidden());
        QVERIFY(secondPages.first()->findChild<QPushButton *>(QStringLiteral("retryButton"))->isHidden());
        // The guide pages were set to summary mode by their panels.
        QCOMPARE(iconOf(second.findChild<MaterialAIGuideView *>()), QPixmap(kSummaryIcon).toImage());
    }
};

NERBO_UI_TEST_MAIN(TestMaterialAIPages)
#include "tst_materialaipages.moc"
