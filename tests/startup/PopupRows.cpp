/*
 * Puts the process into a known state, builds real screens inside a host widget, and finds, clicks
 * and closes their pop-ups. The cloud pointer is shared by the whole file and must be set before
 * reset, which clears the library through it. After reset, a row builds a screen, seeds the dongle
 * model or the store as it needs, and drives the screen by clicks, slots or signals. Lookups go by
 * Qt class name, object name or button text, so renaming those breaks rows at run time, not at
 * compile time.
 */
#include "PopupRows.h"

#include "ui/material/LibraryFixture.h"

#include "config/ConfigModel.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "ui/BasePopupDialog.h"
#include "ui/material/MaterialDetailControl.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialView.h"
#include "ui/device/DeviceView.h"
#include "ui/device/inputDeviceView.h"
#include "ui/recording/RecordingView.h"
#include "ui/setting/SettingView.h"
#include "support/ui/WindowClose.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QtTest>

using E = EquipmentNamespace;

namespace PopupRows {

namespace {

TestCloud *g_cloud = nullptr;

// Fills the host, as a screen fills the main window.
QWidget *fill(QWidget *host, QWidget *view)
{
    // The size is taken once, before showing; no layout ties the view to the host, so a later
    // resize of the host does not reach it.
    view->setGeometry(host->rect());
    view->show();
    return view;
}

} // namespace

void setCloud(TestCloud *cloud)
{
    g_cloud = cloud;
}

// Precondition: setCloud has been given a non-null object that still exists, since the pointer is
// dereferenced unchecked.
TestCloud &cloud()
{
    return *g_cloud;
}

// The models and settings are process-wide singletons, so values left by one row would otherwise
// reach the next.
void reset()
{
    LibraryFixture::clear(cloud());
    VorxModel *dongle = VorxManager::instance()->vorxModel();
    dongle->setRecordStatus(E::RS_IDLE, false);
    dongle->setCalling(false);
    dongle->setStatus(E::PLUGOUT);
    dongle->setEquipmentType(E::UNKNOW);
    dongle->connectDevice()->setEquipmentType(E::UNKNOW);
    VorxSetting *settings = VorxSetting::instance();
    settings->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("1"));
    settings->setCommonValue(QStringLiteral("play_tip_enable"), QStringLiteral("1"));
    settings->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
    settings->setCommonValue(QStringLiteral("switch_record_auto_start"), QStringLiteral("0"));
    settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QStringLiteral("0"));
    ConfigModel::instance()->setUserConfig(ConfigModel::UserConfig());
}

BasePopupDialog *shown(const char *popClass)
{
    BasePopupDialog *found = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *pop = qobject_cast<BasePopupDialog *>(widget);
        // The class name must match exactly: a subclass with its own Q_OBJECT is not found under
        // its base's name. Hidden pop-ups are skipped.
        if (pop && pop->isVisible() && qstrcmp(pop->metaObject()->className(), popClass) == 0)
            found = pop; // the newest is listed last
    }
    return found;
}

// Unlike shown, this counts hidden widgets too, and one passed to deleteLater still counts until
// the event loop deletes it.
int alive(const char *popClass)
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), popClass) == 0)
            ++count;
    }
    return count;
}

bool shownWhile(const char *popClass, const std::function<void()> &work, bool closeIt)
{
    bool seen = false;
    QTimer watch;
    // A zero interval fires whenever the event loop has handled its pending events. This reaches a
    // pop-up whose nested loop blocks work; with closeIt false, something else must end that loop.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (BasePopupDialog *pop = shown(popClass)) {
            seen = true;
            if (closeIt)
                closeAsTheWindowSystem(pop);
        }
    });
    watch.start();
    work();
    // Work that hands its part to other threads returns with the pop-up still shown.
    if (BasePopupDialog *pop = shown(popClass)) {
        seen = true;
        if (closeIt)
            closeAsTheWindowSystem(pop);
    }
    return seen;
}

// A null widget records a test failure and returns; qFail does not leave the calling function.
// Buttons are clicked through their own API, other widgets by a mouse click near their top left
// corner.
void click(QWidget *widget)
{
    if (!widget) {
        QTest::qFail("nothing to click", __FILE__, __LINE__);
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->click();
    else
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4));
}

void clickChild(QWidget *parent, const char *name)
{
    click(parent ? parent->findChild<QWidget *>(QLatin1String(name)) : nullptr);
}

// The text must match in full, including any mnemonic ampersand. The parent must not be null.
void clickButtonWithText(QWidget *parent, const QString &text)
{
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            button->click();
            // Leaving at once clicks only the first match and avoids touching the other listed
            // buttons, which the click may have destroyed.
            return;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("no button \"%1\"").arg(text)), __FILE__, __LINE__);
}

void clickCloseIcon(BasePopupDialog *pop)
{
    clickChild(pop, "closePop");
}

void invoke(QObject *owner, const char *slot)
{
    // With a direct connection the slot has finished when this returns. It must be callable
    // without arguments.
    if (!QMetaObject::invokeMethod(owner, slot, Qt::DirectConnection))
        QTest::qFail(qPrintable(QStringLiteral("no slot %1").arg(QLatin1String(slot))), __FILE__, __LINE__);
}

QWidget *settingsPage(QWidget *host)
{
    auto *page = new SettingView(host);
    page->load();
    return fill(host, page);
}

QWidget *libraryPage(QWidget *host)
{
    auto *page = new MaterialView(host);
    page->load();
    auto *list = new MaterialListView;
    // The list is built without a parent and handed to the page here; showRecord later looks for
    // it among the page's descendants.
    page->addSubView(static_cast<IBaseView *>(list), QStringLiteral("MATERIALLIST"));
    // Set before onCheckSync, so the handler already runs with a hold of zero.
    list->setSpinnerHoldMs(0);
    list->onCheckSync(false, QString());
    return fill(host, page);
}

QWidget *recordList(QWidget *host)
{
    auto *list = new MaterialListView(host);
    list->load();
    list->setSpinnerHoldMs(0);
    list->onCheckSync(false, QString());
    return fill(host, list);
}

QWidget *recordingPage(QWidget *host)
{
    auto *page = new RecordingView(host);
    page->load();
    return fill(host, page);
}

QWidget *dongleView(QWidget *host)
{
    return fill(host, new inputDeviceView(host));
}

QWidget *devicePage(QWidget *host)
{
    auto *page = new DeviceView(host);
    page->setLoadingInterval(50);
    page->setAnnouncementInterval(100);
    return fill(host, page);
}

void connectEarbuds(bool secondGeneration)
{
    VorxModel *dongle = VorxManager::instance()->vorxModel();
    dongle->setMac(QStringLiteral("665544332211"));
    dongle->setEquipmentType(secondGeneration ? E::W12 : E::W11);
    dongle->setStatus(E::OPENED);
    dongle->connectDevice()->setEquipmentType(E::H23);
    dongle->setAudioInput(true, QStringLiteral("Quillor"));
    dongle->setAudioOutput(true, QStringLiteral("Quillor"));
    // This status comes last, so code reacting to it finds the types and audio devices already
    // set.
    dongle->setStatus(E::SPP_CONNECTED);
}

// With inCloud, id "a" gets the remote id "r-a" and equal update times; otherwise those fields
// stay as the fixture made them.
RecordEntity storeRecord(const QString &id, bool inCloud)
{
    RecordEntity r = LibraryFixture::record(id, 1765800000000);
    if (inCloud) {
        r.REMOTEID = QStringLiteral("r-") + id;
        r.UPDATETIME = QStringLiteral("5");
        r.UPDATETIMELOCAL = QStringLiteral("5");
    }
    LibraryFixture::records().insertList({r});
    return r;
}

void showRecord(QWidget *libraryPage, const QString &id)
{
    // findChild searches descendants only, so pass the result of libraryPage, not the bare list
    // from recordList.
    auto *list = libraryPage->findChild<MaterialListView *>();
    if (!list) {
        QTest::qFail("no record list", __FILE__, __LINE__);
        return;
    }
    emit list->recordDetail({id}, QString());
}

void storeSentences(const QString &recordId, const QStringList &speakers)
{
    QList<SentenceEntity> list;
    int n = 0;
    for (const QString &speaker : speakers) {
        SentenceEntity s;
        s.RECORDID = recordId;
        // The increment must come first, as the fields below reuse n. For record "a", the second
        // speaker gives sentence "a_2", role "Speaker 2" and times 2000 to 2900; a repeated
        // speaker still gets a new role.
        s.SENTENCEID = QString::number(++n);
        s.ID = recordId + QLatin1Char('_') + s.SENTENCEID;
        s.PARAGRAPHID = QString::number(n);
        s.SOURCE = speaker;
        s.ROLEID = QString::number(n);
        s.ROLENAME = QStringLiteral("Speaker %1").arg(n);
        s.CONTENT = QStringLiteral("Words of speaker %1.").arg(n);
        s.STARTTIME = QString::number(n * 1000);
        s.ENDTIME = QString::number(n * 1000 + 900);
        list << s;
    }
    Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).insertList(list);
}

} // namespace PopupRows
