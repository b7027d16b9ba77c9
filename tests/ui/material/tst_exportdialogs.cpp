/*
 * Drives the export popups through simulated clicks and key presses, then checks their signals,
 * stored settings, logged events, sizes and pixel colours. Each test puts a fresh dialog on a host
 * widget, finds its parts by object name and acts on them as a user would. The folder chooser is
 * replaced by a hook that records what it was asked and returns a prepared answer, so no real
 * chooser has to be operated. Settings and recorded state are reset before each test function and
 * each data row, so cases do not depend on one another.
 */
#include "support/ui/UiTestMain.h"

#include "LibraryFixture.h"
#include "config/ConfigModel.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/material/ExportFailPopupDialog.h"
#include "ui/material/ExportPopupDialog.h"
#include "ui/material/ExportSuccessPopupDialog.h"
#include "ui/material/ExportingPopupDialog.h"

#include <QLabel>
#include <QProgressBar>

#include <memory>

using namespace LibraryFixture;

namespace {

// Size checks and grabs use this child rather than the dialog, because the dialog also takes
// presses that fall outside the panel.
QWidget *panelOf(QWidget *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("root"));
}

// Blue or its hover blue at a point of a grab.
bool blueAt(const QImage &image, const QPoint &at)
{
    // Either shade passes, because the simulated pointer may be resting on the widget when the
    // image is taken.
    return WidgetGrab::near(image, at, QColor(0x08, 0x6D, 0xE6)) ||
           WidgetGrab::near(image, at, QColor(0x4F, 0x9A, 0xF6));
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test function and each of its
// data rows, and cleanupTestCase at the end. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestExportDialogs : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Parent handed to each dialog. It is rebuilt in init and destroyed in cleanup, so no pointer
    // to it may be kept between tests.
    std::unique_ptr<QWidget> m_host;
    QStringList m_asked; // the chooser's starting folders
    // Read at the moment the chooser is called, so a test sets it before clicking. Empty stands
    // for a cancelled chooser.
    QString m_answer;    // what the chooser gives

    // Returns the pointer it was given, with its concrete type, so that creating and showing a
    // dialog fit in one expression. A window that does not become active gives only a warning and
    // the test goes on.
    template<typename T>
    T *open(T *dialog)
    {
        dialog->showPop();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("dialog not active");
        return dialog;
    }
    QLabel *folderOf(ExportPopupDialog *dialog) { return dialog->findChild<QLabel *>(QStringLiteral("exportFolder")); }
    // The name must be the object name of an existing child. The click lands in the middle of that
    // widget.
    void click(QWidget *dialog, const char *name)
    {
        QTest::mouseClick(dialog->findChild<QWidget *>(QLatin1String(name)), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepare(m_cloud));
        // The hook captures this, so it must not outlive the test object; cleanupTestCase replaces
        // it with an empty one.
        ExportPopupDialog::setFolderChooser([this](QWidget *, const QString &caption, const QString &start) {
            m_asked << caption + QLatin1Char('|') + start;
            return m_answer;
        });
    }
    void init()
    {
        clear(m_cloud);
        // With no remembered folder, a new dialog falls back to SystemConfig::downloadPath().
        SystemConfig::setCacheLastDownloadPath(QString());
        // The expected chooser caption and the default panel widths are the English ones, and a
        // previous row may have left another language set.
        ConfigModel::instance()->appConfig().language = QStringLiteral("EN");
        m_asked.clear();
        m_answer.clear();
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 600);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        ExportPopupDialog::setFolderChooser({});
        ToastSink::install(nullptr);
    }

    void choiceStartsOnTheDownloadFolderThenTheChosenOne()
    {
        auto *first = open(new ExportPopupDialog(m_host.get()));
        QCOMPARE(first->exportFolder(), SystemConfig::downloadPath());
        QCOMPARE(folderOf(first)->toolTip(), SystemConfig::downloadPath());

        // A cancelled chooser changes nothing.
        click(first, "exportChange");
        // One entry shows that the chooser opened once, with the English caption and the folder on
        // display as its start.
        QCOMPARE(m_asked, QStringList{"Select a directory|" + SystemConfig::downloadPath()});
        QCOMPARE(first->exportFolder(), SystemConfig::downloadPath());
        QVERIFY(SystemConfig::cacheLastDownloadPath().isEmpty());

        m_answer = QStringLiteral("/srv/exports");
        click(first, "exportChange");
        QCOMPARE(first->exportFolder(), m_answer);
        QCOMPARE(SystemConfig::cacheLastDownloadPath(), m_answer);
        QCOMPARE(folderOf(first)->text(), m_answer);
        click(first, "cancel");
        QVERIFY(!first->isVisible());

        // This is a new object, so it can know the folder only through the stored setting. The
        // choice is stored as soon as it is made: the first dialog was closed with cancel, not ok.
        auto *next = open(new ExportPopupDialog(m_host.get()));
        QCOMPARE(next->exportFolder(), m_answer);
        QCOMPARE(folderOf(next)->toolTip(), m_answer);
    }

    void aLongFolderIsElidedAtItsEnd()
    {
        const QString folder = QStringLiteral("/home/someone/") + QString(20, QLatin1Char('x')) +
                               QStringLiteral("/a very long folder name for exports/end");
        SystemConfig::setCacheLastDownloadPath(folder);
        auto *dialog = open(new ExportPopupDialog(m_host.get()));
        QLabel *label = folderOf(dialog);
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        // Dropping the last character removes the ellipsis; what is left must be the unchanged
        // beginning of the path.
        QVERIFY(folder.startsWith(label->text().chopped(1)));
        // 264 is the folder label's width in English. With 12 pixels kept free, the text may take
        // at most 252.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= 264 - 12);
        QCOMPARE(label->toolTip(), folder);
    }

    // Japanese widens the panel and the folder label by the same 200 pixels, so the 136 pixels
    // beside the label stay the same.
    void widthFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("folderWidth");
        QTest::newRow("English") << "EN" << 400 << 264;
        QTest::newRow("Chinese") << "CN" << 400 << 264;
        QTest::newRow("Japanese") << "JA" << 600 << 464;
    }
    void widthFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(int, folderWidth);
        // Set before the dialog is constructed, replacing the English that init chose.
        ConfigModel::instance()->appConfig().language = language;
        auto *dialog = open(new ExportPopupDialog(m_host.get()));
        QCOMPARE(panelOf(dialog)->size(), QSize(width, 296));
        QCOMPARE(folderOf(dialog)->size(), QSize(folderWidth, 32));
        const QImage image = WidgetGrab::grab(panelOf(dialog), QStringLiteral("choice"));
        QVERIFY(WidgetGrab::hasContent(image));
        QWidget *option = dialog->findChild<QWidget *>(QStringLiteral("exportOption0"));
        // geometry() is relative to the option's parent, so this point is right only while the
        // option sits directly in the panel. The radio below is nested deeper and needs mapTo.
        QVERIFY(WidgetGrab::near(image,
                                 option->geometry().topLeft() + QPoint(option->width() - 6, option->height() / 2),
                                 QColor(0xDB, 0xDB, 0xDB)));
        // The selected option's radio is the blue one.
        QWidget *radio = option->findChild<QWidget *>(QStringLiteral("exportRadio"));
        QVERIFY(blueAt(image, radio->mapTo(panelOf(dialog), QPoint(12, 12))));
    }

    // The method column is Chinese although init selects English: the logged event text does not
    // follow the interface language.
    void okExportsTheChosenKind_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("method");
        QTest::newRow("as opened") << QList<int>{} << 0 << "音频+文本";
        QTest::newRow("audio") << QList<int>{1} << 1 << "仅音频";
        QTest::newRow("text, clicked twice") << QList<int>{2, 2} << 2 << "仅文本";
        QTest::newRow("the last click counts") << QList<int>{2, 1, 0} << 0 << "音频+文本";
    }
    void okExportsTheChosenKind()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, type);
        QFETCH(QString, method);
        SystemConfig::setCacheLastDownloadPath(QStringLiteral("/srv/out"));
        auto *dialog = open(new ExportPopupDialog(m_host.get()));
        for (int option : clicks)
            click(dialog, qPrintable(QStringLiteral("exportOption%1").arg(option)));
        // The selected option is the one whose radio is enabled. The list follows the order of the
        // options, so for type 1 only the radio at index 1 may be enabled.
        const QList<QWidget *> radios = dialog->findChildren<QWidget *>(QStringLiteral("exportRadio"));
        QCOMPARE(radios.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(radios.at(i)->isEnabled(), i == type);
        QStringList seen;
        // The state is captured while the signal is being emitted, which pins the order: by then
        // the dialog must be hidden and the event logged. Checking after the click could not tell
        // which came first.
        connect(dialog, &ExportPopupDialog::sg_export, this, [&seen, dialog](const QString &dir, ushort kind) {
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(dir)
                        .arg(kind)
                        .arg(dialog->isVisible())
                        .arg(events().join(QLatin1Char(';')));
        });
        click(dialog, "ok");
        // For type 1 the text begins "/srv/out 1 0 K0022", where the 0 means not visible. A single
        // list entry also proves that the signal came once.
        QCOMPARE(seen, QStringList{QStringLiteral("/srv/out %1 0 K0022 {\"method\":\"%2\"}").arg(type).arg(method)});
    }

    void returnNeitherExportsNorCloses()
    {
        auto *dialog = open(new ExportPopupDialog(m_host.get()));
        QSignalSpy exported(dialog, &ExportPopupDialog::sg_export);
        QTest::keyClick(dialog, Qt::Key_Return);
        // The number pad's Enter arrives as a different key from Return, so both are tried.
        QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(exported.count(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(events().isEmpty());
        // Escape only hides; the object stays.
        QPointer<ExportPopupDialog> kept(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Runs the event loop for a while, so that a deferred deletion would take effect and clear
        // the guarded pointer before it is checked.
        QTest::qWait(50);
        QVERIFY(kept);
        QCOMPARE(exported.count(), 0);
    }

    void progressCancelsOnEveryUserClose_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("escape") << "escape";
        QTest::newRow("close icon") << "close icon";
        QTest::newRow("outside") << "outside";
    }
    void progressCancelsOnEveryUserClose()
    {
        QFETCH(QString, way);
        auto *dialog = new ExportingPopupDialog(m_host.get());
        dialog->setRecordId(QStringLiteral("r1"));
        open(dialog);
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("exportProgress"));
        // The figures are the maximum and then the value. The bar takes them even though the id
        // differs from the dialog's own.
        dialog->onExportProgress(QStringLiteral("another"), 50, 20);
        QCOMPARE(bar->maximum(), 50);
        QCOMPARE(bar->value(), 20);
        QSignalSpy cancel(dialog, &ExportingPopupDialog::sg_exportCancel);
        // For the outside case a press without a release is enough, at a point on the dialog but
        // off its panel.
        if (way == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (way == QLatin1String("close icon"))
            QTest::mouseClick(dialog->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        else
            QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(cancel.at(0).at(0).toString(), QStringLiteral("r1"));
        QVERIFY(!dialog->isVisible());

        // The next export starts at 0 of 100; the owner's hide emits nothing.
        dialog->setRecordId(QStringLiteral("r2"));
        // The same object is shown again, so the 20 of 50 left by the first export must have been
        // cleared.
        open(dialog);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        dialog->hide();
        QCOMPARE(cancel.count(), 1);
    }

    void progressGrab()
    {
        auto *dialog = new ExportingPopupDialog(m_host.get());
        open(dialog);
        dialog->onExportProgress(QString(), 100, 60);
        QWidget *panel = panelOf(dialog);
        QCOMPARE(panel->size(), QSize(400, 128));
        const QImage image = WidgetGrab::grab(panel, QStringLiteral("progress"));
        QVERIFY(WidgetGrab::hasContent(image));
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("exportProgress"));
        const QRect barRect(bar->mapTo(panel, QPoint(0, 0)), bar->size());
        // At 60 of 100 the filled part covers the point a quarter of the way along, while the
        // point 6 pixels from the right end is still unfilled.
        QVERIFY(WidgetGrab::near(image, QPoint(barRect.left() + barRect.width() / 4, barRect.center().y()),
                                 QColor(0x08, 0x6D, 0xE6)));
        QVERIFY(WidgetGrab::near(image, QPoint(barRect.right() - 6, barRect.center().y()), QColor(0xEE, 0xEE, 0xEE)));
    }

    void successShowsTheFolderOrCloses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("emitted");
        QTest::newRow("display in folder") << "showInFolder" << QStringList{"confirm", "show"};
        QTest::newRow("view later") << "viewLater" << QStringList();
    }
    void successShowsTheFolderOrCloses()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, emitted);
        // The dialog deletes itself after closing, so it is held by a guarded pointer that turns
        // null.
        QPointer<ExportSuccessPopupDialog> dialog = open(new ExportSuccessPopupDialog(m_host.get()));
        QCOMPARE(panelOf(dialog)->size(), QSize(400, 200));
        QStringList seen;
        connect(dialog, &BasePopupDialog::sg_confirmBase, this, [&seen] { seen << QStringLiteral("confirm"); });
        connect(dialog, &ExportSuccessPopupDialog::sg_showInDir, this, [&seen] { seen << QStringLiteral("show"); });
        // The grab has to come before the click, which closes the dialog.
        if (button == QLatin1String("showInFolder")) {
            const QImage image = WidgetGrab::grab(panelOf(dialog), QStringLiteral("success"));
            QWidget *show = dialog->findChild<QWidget *>(QStringLiteral("showInFolder"));
            QVERIFY(blueAt(image, show->geometry().topLeft() + QPoint(4, 16)));
            // The green badge in the middle of the picture.
            QVERIFY(WidgetGrab::near(image, QPoint(24 + 40 - 20, 24 + 40), QColor(0x00, 0xA2, 0x43)));
        }
        click(dialog, qPrintable(button));
        // The order counts: the base class's confirm signal comes before the request to show the
        // folder. Viewing later emits neither.
        QCOMPARE(seen, emitted);
        // Deletion is not immediate, so this keeps processing events until the pointer clears or
        // the wait times out.
        QTRY_VERIFY(dialog.isNull());
    }

    void failureLaysOutItsReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reasonHeight");
        QTest::addColumn<bool>("wrapped");
        // Each line of text takes 20 pixels, so the wrapped reason is 40 high while the panel's
        // height stays the same.
        QTest::newRow("one line") << "Insufficient disk space. Retry after freeing up." << 0 << 20 << false;
        QTest::newRow("two lines") << "The folder for export does not exist. Change the folder and then try again." << 1
                                   << 40 << true;
    }
    void failureLaysOutItsReason()
    {
        QFETCH(QString, reason);
        QFETCH(int, kind);
        QFETCH(int, reasonHeight);
        QFETCH(bool, wrapped);
        auto *dialog = new ExportFailPopupDialog(m_host.get());
        dialog->setFailReason(reason, ushort(kind));
        QPointer<ExportFailPopupDialog> alive = open(dialog);
        QWidget *panel = panelOf(dialog);
        // 128 high; at least 400 wide, wider where the reason needs it.
        QCOMPARE(panel->height(), 128);
        QVERIFY(panel->width() >= 400);
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("failReason"));
        QCOMPARE(label->text(), reason);
        QCOMPARE(label->height(), reasonHeight);
        QCOMPARE(label->wordWrap(), wrapped);
        const QImage image = WidgetGrab::grab(panel, QStringLiteral("failure"));
        // The sample point is (44, 64), the same as in the success popup, but red here.
        QVERIFY(WidgetGrab::near(image, QPoint(24 + 40 - 20, 24 + 40), QColor(0xDF, 0x3B, 0x3B)));
        // Unlike the choice dialog, which Escape only hides, this one is destroyed.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
    }
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
NERBO_UI_TEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
