/*
 * Shows the device page and keeps it in step with two models, the dongle's and that of the earbuds
 * connected to it. A loading overlay covers the start until a single-shot timer swaps it for the
 * root. After that, property changes arrive in onPropertyIDChanged and
 * onConnectDevicePropertyIDChanged, which pass them to the update methods. Those set the text on
 * the dongle page, choose the stack page (0 no dongle, 1 search, 2 dongle) and end in
 * updateBackGround, which draws the matching picture. The two mute flags are shared by both paths
 * and combined in refreshMute.
 */
#include "ui/device/DeviceView.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "recording/RecordManager.h"
#include "ui/HLabel.h"
#include "ui/Toast.h"
#include "ui/device/DeviceUseHelperDialog.h"
#include "ui/device/GuideErrSppDialog.h"
#include "ui/device/connectDeviceview.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/outputDeviceView.h"

#include <QBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMovie>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

const QString kDeviceViewDir = QStringLiteral(":/img/Resources/image/deviceView/");
// Copied into the timer when a page is constructed, so changing it affects pages made afterwards
// and not existing ones.
int s_loadingMs = DeviceView::LoadingMs;

} // namespace

// m_model is taken from m_manager, which works because m_manager is declared first and members are
// initialised in declaration order.
DeviceView::DeviceView(QWidget *parent)
    : QWidget(parent), m_manager(VorxManager::instance()), m_model(m_manager->vorxModel())
{
    setObjectName(QStringLiteral("DeviceView"));
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/img/Resources/image/ic_device_bg.png"))
                                                  .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    setPalette(palette);
    // Without this the widget would not paint the palette's Window brush, and the picture set
    // above would not show.
    setAutoFillBackground(true);

    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("device-root"));
    m_root->setFixedSize(964, 724);
    m_root->setStyleSheet(QStringLiteral("QWidget#device-root{background: #EEEEEE;}"));
    // Hidden until onLoadingDone. The root and the loading overlay share one layout, where a
    // hidden widget takes no room, so the two must not be visible together.
    m_root->hide();
    auto *rootLayout = new QHBoxLayout(m_root);
    rootLayout->setSpacing(0);
    rootLayout->setContentsMargins(64, 0, 0, 0);

    m_stack = new QStackedWidget(m_root);
    m_stack->setFixedSize(496, 724);

    m_rightArea = new QWidget(m_root);
    m_rightArea->setObjectName(QStringLiteral("deviceRightArea"));
    m_rightArea->setFixedWidth(1120);
    auto *rightLayout = new QVBoxLayout(m_rightArea);
    rightLayout->addStretch();
    m_deviceImage = new HLabel(m_rightArea);
    m_deviceImage->setObjectName(QStringLiteral("deviceImage"));
    m_deviceImage->setFixedSize(494, 303);
    setDeviceImage(QStringLiteral("vorx2_out.png"));
    rightLayout->addWidget(m_deviceImage);
    rightLayout->addStretch();
    m_connectMovie = new QMovie(kDeviceViewDir + QStringLiteral("vorx2_input_connect.apng"), "apng", this);
    m_connectMovie->setSpeed(150);
    m_connectMovie->setCacheMode(QMovie::CacheAll);
    // Frames are copied into the label by hand. Clearing the name marks that the picture no longer
    // comes from a file; setDeviceImage sets it again.
    connect(m_connectMovie, &QMovie::frameChanged, this, [this](int) {
        m_deviceImageName.clear();
        m_deviceImage->setPixmap(m_connectMovie->currentPixmap());
    });
    // Not added to the layout, so updateBackGround is what positions it. It is created after the
    // device image and would cover it without lower().
    m_deviceBackground = new HLabel(m_rightArea);
    m_deviceBackground->setObjectName(QStringLiteral("deviceBackground"));
    m_deviceBackground->setFixedSize(908, 580);
    m_deviceBackground->setPixmap(QPixmap(kDeviceViewDir + QStringLiteral("vorx2_device_bg.png")));
    m_deviceBackground->lower();

    rootLayout->addStretch();
    rootLayout->addWidget(m_stack);
    rootLayout->addWidget(m_rightArea);
    rootLayout->addStretch();

    // The insert positions are the page numbers used throughout this code: 0 no dongle, 1 search,
    // 2 dongle.
    m_output = new outputDeviceView;
    m_connect = new connectDeviceview;
    m_input = new inputDeviceView;
    m_stack->insertWidget(0, m_output);
    m_stack->insertWidget(1, m_connect);
    m_stack->insertWidget(2, m_input);
    // Must come after the stack, the picture labels and the connect animation exist, since it
    // reaches all of them through updateBackGround. It also moves the picture type from -1 to 1.
    updatePlugout();
    // The model's signal reports changes, so a denial that was there before this page was made has
    // to be read here once.
    m_output->showOpenDenied(!m_model->openDenied().isEmpty());

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("device-loading"));
    m_loading->setFixedSize(964, 724);
    m_loading->setAttribute(Qt::WA_TranslucentBackground);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->setSpacing(0);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    m_loadingLabel = new HLabel(m_loading);
    m_loadingLabel->setFixedSize(72, 72);
    loadingLayout->addWidget(m_loadingLabel, 0, Qt::AlignCenter);
    m_loadingMovie = new QMovie(QStringLiteral(":/img/Resources/image/a_device_loading.apng"), "apng", this);
    m_loadingMovie->setCacheMode(QMovie::CacheAll);
    connect(m_loadingMovie, &QMovie::frameChanged, this,
            [this](int) { m_loadingLabel->setPixmap(m_loadingMovie->currentPixmap()); });
    m_loadingMovie->start();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_loading);
    layout->addWidget(m_root);

    m_loadingTimer.setSingleShot(true);
    m_loadingTimer.setInterval(s_loadingMs);
    connect(&m_loadingTimer, &QTimer::timeout, this, &DeviceView::onLoadingDone);
    m_loadingTimer.start();

    // The flag is set before the search is stopped, so the handler for the end of the search finds
    // it even if the notification comes during the call. It then skips the "Device not found"
    // toast.
    connect(m_connect, &connectDeviceview::cancelConnect, this, [this] {
        m_connectCancelled = true;
        m_manager->stopBroadcastConnect();
    });
    connect(m_input, &inputDeviceView::startConnect, this, [this] {
        LOG_LINE(QStringLiteral("press start connect"));
        m_manager->startBroadcastConnect();
    });
    connect(m_input, &inputDeviceView::switchView, this,
            [this](const QString &name, const QString &parentname) { emit onSwitch(name, parentname); });
    // Both models send the same signal with the same property IDs, but an ID such as MUTE or
    // DEVICE_TYPE means a different device in each, hence two separate slots.
    connect(m_model, &EquipmentModel::notifyPropertyIDChanged, this, &DeviceView::onPropertyIDChanged);
    connect(m_model->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &DeviceView::onConnectDevicePropertyIDChanged);

    // The result is dropped; the call is made so that the instance exists from here on.
    RecordManager::instance();
}

DeviceView::~DeviceView() = default;

int DeviceView::defaultLoadingInterval()
{
    return s_loadingMs;
}

void DeviceView::setDefaultLoadingInterval(int ms)
{
    s_loadingMs = ms;
}

// The picture is placed again after show(), because the layout of a hidden root may not have been
// worked out yet, and updateBackGround takes its vertical position from that layout.
void DeviceView::onLoadingDone()
{
    m_loadingMovie->stop();
    m_loading->hide();
    m_root->show();
    LOG_LINE(QStringLiteral("m_bckGroundType = %1").arg(m_bckGroundType));
    updateBackGround(m_bckGroundType);
}

// The first call sets picture type 1 whatever the type was before; later calls reapply the current
// type. The input state is sent to the dongle page each time.
void DeviceView::load()
{
    if (!m_loaded) {
        m_loaded = true;
        updateBackGround(1);
    } else {
        updateBackGround(m_bckGroundType);
    }
    m_input->updateInput(m_model->audioInput(), m_model->audioInputName());
}

void DeviceView::setDeviceImage(const QString &file)
{
    m_deviceImageName = kDeviceViewDir + file;
    m_deviceImage->setPixmap(QPixmap(m_deviceImageName));
}

// Places the dongle picture and, when the type changes, loads its file or starts the animation. It
// is also called with the current type just to restore positions after the layout has moved the
// image, so repeating a type must do no harm.
void DeviceView::updateBackGround(int type)
{
    // The layout decides the height and this method decides the left edge, so the current y is
    // read back and only x is replaced.
    const int y = m_deviceImage->mapTo(m_rightArea, QPoint(0, 0)).y();
    const int previous = m_bckGroundType;
    switch (type) {
    case 1:
        // A negative x pushes the picture past the left edge of the right area, which clips its
        // first 100 pixels.
        m_deviceImage->move(-100, y);
        if (previous != 1) {
            setDeviceImage(QStringLiteral("vorx2_out_transparent.png"));
            m_connectMovie->stop();
        }
        break;
    case 2:
        m_deviceImage->move(20, y);
        // While the animation runs, its frame handler supplies the pictures, so no file is loaded
        // for this type. The other types stop it, or the next frame would overwrite theirs.
        if (previous != 2)
            m_connectMovie->start();
        break;
    case 3:
        m_deviceImage->move(20, y);
        m_connectMovie->stop();
        setDeviceImage(QStringLiteral("vorx2_out.png"));
        break;
    case 4:
        m_deviceImage->move(20, y);
        if (previous != 4) {
            m_connectMovie->stop();
            setDeviceImage(QStringLiteral("vorx2_input_connected.png"));
        }
        break;
    case 5:
        m_deviceImage->move(20, y);
        m_connectMovie->stop();
        setDeviceImage(QStringLiteral("vorx2_input_close_mic.png"));
        break;
    // An unknown type leaves the stored type and the image alone and just puts the background back
    // in place.
    default:
        m_deviceBackground->move(245, y);
        return;
    }
    m_bckGroundType = type;
    m_deviceBackground->move(245, y);
}

// Either mute is enough to close the microphone. With the dongle muted and the earbuds not, the
// type is 5; once both are unmuted it is 4 with earbuds connected and 3 without. The input and
// output states are then sent to the dongle page again from the model.
void DeviceView::refreshMute()
{
    int type;
    if (m_vorxMuted || m_headsetMuted) {
        m_input->setMicClosed(true);
        type = 5;
    } else {
        m_input->setMicClosed(false);
        type = m_manager->hasConnectHeadset() ? 4 : 3;
    }
    updateBackGround(type);
    onInputDevice(m_model->audioInput());
    onOutputDevice(m_model->audioOutput());
}

void DeviceView::showDonglePage()
{
    if (m_stack->currentIndex() != 2)
        m_stack->setCurrentIndex(2);
    refreshMute();
}

void DeviceView::updatePlugout()
{
    m_stack->setCurrentIndex(0);
    updateBackGround(1);
}

// A search in progress is left alone: on page 1 neither the page nor the searching picture
// changes. From page 0 the view moves to page 2, and refreshMute picks the picture.
void DeviceView::updateVorx2Opened()
{
    m_input->updateHeadsetNone();
    m_input->updateOutput(true, m_model->audioOutputName());
    const int current = m_stack->currentIndex();
    if (current != 1 && current != 2)
        m_stack->setCurrentIndex(2);
    if (m_stack->currentIndex() != 1)
        refreshMute();
    firstUseGuide();
}

// The earbud text is set before the page is shown, so the page does not appear with the previous
// state. The failure methods below keep the same order.
void DeviceView::updateSppConnected()
{
    m_input->updateHeadsetConnected();
    showDonglePage();
    firstUseGuide();
}

void DeviceView::updateSppConnFail()
{
    m_input->updateHeadsetConnFail();
    showDonglePage();
}

void DeviceView::updateSppNetErr()
{
    m_input->updateHeadsetNoInfo();
    showDonglePage();
}

// Ends in the same display as a network error; the two statuses differ in the model, not on this
// page.
void DeviceView::updateSppNoStock()
{
    m_input->updateHeadsetNoInfo();
    showDonglePage();
}

void DeviceView::updateSppOther()
{
    m_input->updateHeadsetUnknown();
    showDonglePage();
}

// Opens the guide while guide_over is "0", which is also the default for a missing value, then
// stores "1". Both the opened dongle and connected earbuds lead here, and whichever comes first
// uses up the one automatic showing.
void DeviceView::firstUseGuide()
{
    VorxSetting *settings = VorxSetting::instance();
    if (settings->getCommonValue(QStringLiteral("guide_over"), QStringLiteral("0")) == QLatin1String("0"))
        onGuideviewInToDeviceView();
    settings->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("1"));
}

// Makes a new guide on each call. Its signal refreshes the input display after automatic start is
// turned on there.
void DeviceView::onGuideviewInToDeviceView()
{
    auto *guide = new DeviceUseHelperDialog(this);
    connect(guide, &DeviceUseHelperDialog::signalRecordAutoStart, this,
            [this] { m_input->updateInput(m_model->audioInput(), m_model->audioInputName()); });
    // The window is restored only when the page sits inside another widget; a page standing alone
    // is its own window and is left as it is.
    if (parentWidget())
        window()->showNormal();
    guide->showPop();
    // The guide starts with both panels hidden, so without this call the popup would open with no
    // content of its own.
    guide->showPanel(0);
}

void DeviceView::onInputDevice(bool state)
{
    m_input->updateInput(state, m_model->audioInputName());
}

void DeviceView::onOutputDevice(bool state)
{
    m_input->updateOutput(state, m_model->audioOutputName());
}

// Looks the dialogs up among this widget's direct children, so one that has been destroyed drops
// out of the list.
QList<GuideErrSppDialog *> DeviceView::sppErrorDialogs() const
{
    return findChildren<GuideErrSppDialog *>(QString(), Qt::FindDirectChildrenOnly);
}

// Turns the dongle's property changes into calls on the pages. The old value matters for
// RECORD_STATUS alone; the other cases act on the new value or on the model.
void DeviceView::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    switch (propertyID) {
    case E::HW_VERSION:
        onHardwareVersion();
        break;
    case E::DEVICE_TYPE:
        if (m_manager->isVorx2())
            updateVorx2Opened();
        break;
    case E::STATUS:
        switch (newValue.toInt()) {
        case E::PLUGOUT:
            updatePlugout();
            break;
        // Opening does not switch the page; that is left to DEVICE_TYPE above, which first checks
        // that the device is a vorx2.
        case E::OPENED:
            m_manager->getMute();
            break;
        case E::SPP_CONNECTED:
            updateSppConnected();
            break;
        case E::SPP_NET_ERR:
            updateSppNetErr();
            break;
        case E::SPP_NO_STOCK:
            updateSppNoStock();
            break;
        case E::SPP_CONN_ERR:
            (new GuideErrSppDialog(this))->showPop();
            updateSppConnFail();
            break;
        default:
            break;
        }
        break;
    case E::MUTE:
        m_vorxMuted = newValue.toBool();
        refreshMute();
        break;
    case E::AUDIO_INPUT:
        onInputDevice(newValue.toBool());
        break;
    case E::AUDIO_OUTPUT:
        onOutputDevice(newValue.toBool());
        break;
    case E::RECORD_STATUS:
        onRecordStatus(oldValue.toInt(), newValue.toInt());
        break;
    // True means a search has begun, false that it has ended. The cancel flag covers one ending
    // and is cleared there, so the next search that ends without a cancel shows the toast again.
    // Either way the view returns to the dongle page.
    case E::BROADCAST_STATUS:
        if (newValue.toBool()) {
            m_stack->setCurrentIndex(1);
            updateBackGround(2);
        } else {
            if (m_connectCancelled)
                m_connectCancelled = false;
            else
                Toast::instance()->show(2, tr("Device not found"));
            m_stack->setCurrentIndex(2);
            refreshMute();
        }
        break;
    case E::RECORD_ENABLE:
        m_input->refreshStartEnable(newValue.toBool());
        break;
    case E::OPEN_DENIED:
        m_output->showOpenDenied(!newValue.toString().isEmpty());
        break;
    default:
        break;
    }
}

void DeviceView::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("earbud property %1: %2 -> %3")
                 .arg(QString::fromLatin1(QMetaEnum::fromType<E::EquipmentPropertyID>().valueToKey(propertyID)),
                      oldValue.toString(), newValue.toString()));
    switch (propertyID) {
    case E::MAC:
        LOG_LINE(QStringLiteral("earbud mac %1").arg(newValue.toString()));
        if (!newValue.toString().isEmpty())
            LOG_LINE(QStringLiteral("earbud name %1").arg(m_model->connectDevice()->name()));
        break;
    case E::DEVICE_TYPE: {
        const int type = newValue.toInt();
        // These values count as unknown earbuds. A known type that arrives before the link is up
        // does nothing here, as the later SPP_CONNECTED status calls updateSppConnected.
        if (type == E::OTHER || type == -1 || type == 101)
            updateSppOther();
        else if (m_model->status() == E::SPP_CONNECTED)
            m_input->updateHeadsetConnected(); // the kind, and so the name, came after the link
        break;
    }
    case E::MUTE:
        m_headsetMuted = newValue.toBool();
        refreshMute();
        break;
    case E::POWER:
        m_input->charge();
        break;
    case E::GAME_MODE:
        // emit expands to nothing, so this is a plain call on the dongle page's object, not a
        // signal of this class.
        emit m_input->setGameswitch(newValue.toBool());
        break;
    case E::DENOISE_STATUS:
        LOG_LINE(QStringLiteral("denoise status %1").arg(newValue.toString()));
        m_input->updateDenoise(newValue.toInt());
        break;
    default:
        break;
    }
}

// Takes the version from the stored JSON, asks for new version information, then shows the stored
// version after a delay. A stored {"version":"2.1"} shows 2.1; a missing value, invalid JSON or an
// absent version gives an empty string, which is passed on too.
void DeviceView::onHardwareVersion()
{
    VorxSetting *settings = VorxSetting::instance();
    const QString json = settings->getCommonValue(QStringLiteral("updateprogress_down_load_url"));
    QString announced;
    if (!json.isEmpty())
        announced = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("version")).toString();
    else
        settings->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
    m_manager->htppGetVorxNewVersion();
    // The version is copied into the lambda, so anything stored during the delay does not change
    // what is shown. The QPointer turns null if the dongle page is destroyed first.
    QPointer<inputDeviceView> input = m_input;
    QTimer::singleShot(m_announcementMs, this, [input, announced] {
        if (input)
            input->setNewVersion(announced);
    });
}

// Asks the main window for the screen that fits a recording that has just started: SUSPEND or
// RECORD. Captions follow the SystemConfig choice, while a scene recording goes to RECORD without
// a condition.
void DeviceView::onRecordStatus(int oldValue, int newValue)
{
    switch (newValue) {
    case E::RS_CAPTION:
        if (SystemConfig::musicRecordAutoSubtitleModel())
            emit onSwitch(QStringLiteral("SUSPEND"), QStringLiteral("MAIN"));
        else
            emit onSwitch(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        break;
    case E::RS_CALL:
        LOG_LINE(QStringLiteral("record status from %1")
                     .arg(QString::fromLatin1(QMetaEnum::fromType<E::RecordStatus>().valueToKey(oldValue))));
        // The old status decides here: a call that comes out of RS_DELAY_CALL while captions are
        // presented goes to SUSPEND with an empty parent name, and other calls go to RECORD under
        // MAIN.
        if (oldValue == E::RS_DELAY_CALL && m_manager->presentType() == E::PT_CAPTIONS)
            emit onSwitch(QStringLiteral("SUSPEND"), QString());
        else
            emit onSwitch(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        break;
    case E::RS_SCENE:
        emit onSwitch(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        break;
    default:
        break;
    }
}

// The brush holds a pixmap scaled to one exact size, so it is rebuilt for the new one. The layout
// may also have moved the device image, so its position is applied again.
void DeviceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/img/Resources/image/ic_device_bg.png"))
                                                  .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    setPalette(palette);
    updateBackGround(m_bckGroundType);
}

// Showing can run the layout again and undo the horizontal shift, so the current type is reapplied
// here as well.
void DeviceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    LOG_LINE(QStringLiteral("DeviceView shown %1x%2 visible %3").arg(width()).arg(height()).arg(isVisible()));
    if (isVisible())
        updateBackGround(m_bckGroundType);
}
