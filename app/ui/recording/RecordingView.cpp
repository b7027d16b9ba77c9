/*
 * Builds and drives the live recording page: a card with a title row, the waveform, a stack of
 * transcript list and quota notice, and a toolbar. The constructor connects the RecordManager
 * signals, builds the widgets once through initWidget and replays a recording that is already
 * under way through loadFromRecording. After that the page follows signals: mute notifications
 * from the device models set two flags that the mute button is drawn from, ConfigModel callbacks
 * bring language changes, and clicks go to the device, to settings or out through onSwitch. An 800
 * ms timer refreshes the clock text and runs the automatic scrolling. The widgets must exist
 * before connectTree and loadFromRecording run, since both use them directly.
 */
#include "ui/recording/RecordingView.h"

#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/WheelListWidget.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordMoreMenu.h"
#include "ui/recording/RecordingPainter.h"
#include "ui/transClick.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>

namespace {

const char *const kRecordingViewBackground = ":/img/Resources/image/ic_device_bg.png";
// Both mute sheets select by the object name "mute", which buildToolbar gives the button; renaming
// it there would leave the button without either look. updateMuteButton swaps the two sheets.
const char *const kRecordingViewMuteOnStyle =
    "ClickWidget#mute{background: #FADBDB;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"
    "ClickWidget#mute:hover{background: #F26D6D;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}";
const char *const kRecordingViewMuteOffStyle =
    "ClickWidget#mute{background: rgba(0, 0, 0, 0);border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"
    "ClickWidget#mute:hover{background: #CCCCCC;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}";
// Sent out by panelChange for both width types. It is 37 px more than the 1028 px minimum that
// type 0 sets on the page itself.
constexpr int kRecordingViewMinWidth = 1065;
// Given to the painter in place of its default of -1, which would follow the screen's own frame
// time.
constexpr int kRecordingViewWaveFrameMs = 80;

// The name carries its extension, as in "ic_arrow_down_nor_8.png"; QPixmap gives a null pixmap for
// a path that does not exist, so a misspelt name shows up as an empty icon and not as an error.
QString recordingViewImage(const char *name)
{
    return QStringLiteral(":/img/Resources/image/") + QLatin1String(name);
}

// Every label of the page shows plain text: some texts come from the speech service.
QLabel *recordingViewLabel(const QString &text, QWidget *parent, const char *textClass, const QString &style)
{
    auto *label = new QLabel(text, parent);
    // QLabel's default format guesses, and would render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    // The "class" property is there for style sheet selectors. It is set before the label is first
    // polished, because Qt does not evaluate such selectors again when a property changes later. A
    // null textClass leaves the property unset.
    if (textClass)
        label->setProperty("class", QLatin1String(textClass));
    label->setStyleSheet(style);
    return label;
}

// A null image gives an icon of the right size with nothing in it, for a caller that sets the
// pixmap later, as the mute icon does.
HLabel *recordingViewIcon(QWidget *parent, int size, const char *image)
{
    auto *icon = new HLabel(parent);
    icon->setFixedSize(size, size);
    if (image)
        icon->setPixmap(QPixmap(recordingViewImage(image)));
    return icon;
}

// A toolbar button: icon over text.
ClickWidget *recordingViewToolButton(QWidget *parent, const char *name, const QString &style, int spacing)
{
    auto *button = new ClickWidget(parent);
    // The name must be the one passed to recordingViewToolStyle, because the sheet selects the
    // button by it.
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(style);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(16, 8, 16, 4);
    layout->setSpacing(spacing);
    return button;
}

// Both values go in with one call of arg, so %1 is replaced in both rules in a single pass. For
// "live" and "#DCDCDC" the second rule starts "ClickWidget#live:hover{background: #DCDCDC;".
QString recordingViewToolStyle(const char *name, const char *hover)
{
    return QStringLiteral("ClickWidget#%1{background: rgba(0, 0, 0, 0);border-radius: 6px;}"
                          "ClickWidget#%1:hover{background: %2;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 6px;}")
        .arg(QLatin1String(name), QLatin1String(hover));
}

} // namespace

RecordingView::RecordingView(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RecordingView"));
    // The size is set before the background below, which is scaled to it. A different size later
    // comes back through resizeEvent, which scales the picture again.
    resize(1028, 724);
    setStyleSheet(QString());
    setWindowTitle(QString());
    // Closing the page deletes it, so it has to be created with new, and a pointer kept elsewhere
    // dangles after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // A brush repeats its pixmap over the area it fills, so the picture is stretched to the page's
    // exact size to appear once. setAutoFillBackground makes Qt paint this Window brush.
    palette.setBrush(QPalette::Window, QBrush(QPixmap(QLatin1String(kRecordingViewBackground))
                                                  .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    setPalette(palette);
    QMetaObject::connectSlotsByName(this);

    // onSwitch has two overloads. The one-argument form is passed on as the two-argument form with
    // an empty second value, so a listener needs to connect only to the latter.
    connect(this, qOverload<QString>(&RecordingView::onSwitch), this,
            [this](QString name) { emit onSwitch(name, QString()); });

    // These connections come before initWidget, which calls into RecordManager; a signal raised
    // during those calls already finds its slot.
    RecordManager *manager = RecordManager::instance();
    connect(manager, &RecordManager::recordStart, this, &RecordingView::onRecordStart);
    connect(manager, &RecordManager::recordResult, this, &RecordingView::onRecordResult);
    connect(manager, &RecordManager::recordAudio, this, &RecordingView::onRecordAudio);
    connect(manager, &RecordManager::recordEnd, this, &RecordingView::onRecordEnd);
    connect(manager, &RecordManager::sg_liveShareNoData, this, &RecordingView::onliveShareNoData);
    connect(manager, &RecordManager::sg_EngineState, this,
            [this](RecordManager::RecordingErrorType type, QString errorInfo) { onEngineState(int(type), errorInfo); });
    connect(manager, &RecordManager::sg_showLiveShareDialog, this, &RecordingView::onShowLiveShareDialog);

    // Must be set before initWidget, which uses it in its first line.
    m_vorxManager = VorxManager::instance();
    initWidget();

    VorxModel *model = m_vorxManager->vorxModel();
    connect(model, &EquipmentModel::notifyPropertyIDChanged, this, &RecordingView::onPropertyIDChanged);
    // connectDevice() is asked once, so this stays connected to the object it returns now.
    connect(model->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &RecordingView::onConnectDevicePropertyIDChanged);

    ConfigModel *config = ConfigModel::instance();
    // The lambdas are wrapped in the callback types of ConfigModel before they go into the
    // QVariant, because a QVariant is read back by its exact stored type and a bare lambda has a
    // type of its own. They capture this, so the registration must end before the page does; the
    // destructor sees to that.
    config->registerPropertyID(ConfigNamespace::TRANSLATE, this,
                               QVariant::fromValue(ConfigModel::LanguageCallback(
                                   [this](LanguageListEntiy &language) { onTransDialogSelected(language.name); })));
    config->registerPropertyID(ConfigNamespace::NEW_TRANSFER_LIST, this,
                               QVariant::fromValue(ConfigModel::RecordLanguagesCallback(
                                   [this](QList<MoreLanguageInfo> languages) { onRecordLanguageChange(languages); })));

    connect(manager, &RecordManager::sg_inOtherTransfer, this, &RecordingView::onInOtherTransfer);
}

RecordingView::~RecordingView()
{
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
    // Drops the connections made from this page's own signals. Those that lead from other objects
    // into its slots are removed by the QObject destructor.
    disconnect();
    if (m_timerId != -1)
        killTimer(m_timerId);
}

// The constructor has already built the page, so this takes the short branch of initWidget: it
// sets the present type and reloads the recording's state.
void RecordingView::load()
{
    initWidget();
}

// Builds the page on the first call and only reloads on later ones. The guard matters because a
// second buildTree would create a second set of widgets, and a second connectTree would run the
// slots twice for a click. Within the first call the order counts too: connectTree,
// loadFromRecording, updateMuteButton and panelChange all work on widgets that buildTree makes.
void RecordingView::initWidget()
{
    m_vorxManager->setPresentType(EquipmentNamespace::PT_NORMAL);
    if (m_initialised) {
        loadFromRecording();
        return;
    }
    m_initialised = true;
    buildTree();
    connectTree();
    // The clock shows whole seconds. A coarse timer may be off by 5 percent, so 800 ms means at
    // most about 840 ms between ticks, and no second is skipped unless the event loop is held up.
    m_timerId = startTimer(800, Qt::CoarseTimer);
    loadFromRecording();
    // The starting state is read here, as notifications report changes only. The headset's flag is
    // not read here and follows its notifications.
    m_dongleMuted = m_vorxManager->vorxModel()->mute();
    updateMuteButton();
    // Without a stored value this is "0", and toInt also gives 0 for text that is not a number, so
    // both end in the layout with fixed bounds. panelChange then writes the value back.
    const QString widthType =
        VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::RecordWidthType), QStringLiteral("0"));
    panelChange(widthType.toInt());
}

// Creates the page from top to bottom: header, waveform, transcript stack, limit tip, divider and
// toolbar. The root card has stretch 1 and the spacers beside it 0, so the card takes the spare
// width first; once it reaches the maximum that panelChange sets, the spacers share the rest and
// keep it centred.
void RecordingView::buildTree()
{
    m_pageLayout = new QHBoxLayout(this);
    m_pageLayout->setContentsMargins(10, 8, 10, 8);
    m_pageLayout->setSpacing(0);
    m_pageLayout->addStretch();

    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("root"));
    // Makes a plain QWidget paint the background and border of its style sheet. The sheet selects
    // by object name, so the card's children do not get the same border and fill.
    m_root->setAttribute(Qt::WA_StyledBackground);
    m_root->setMinimumWidth(560);
    m_root->setStyleSheet(
        QStringLiteral("QWidget#root{background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 16px;}"));
    m_pageLayout->addWidget(m_root, 1);
    m_pageLayout->addStretch();

    auto *column = new QVBoxLayout(m_root);
    column->setSpacing(0);
    column->setContentsMargins(0, 32, 0, 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->setContentsMargins(24, 0, 24, 0);
    buildHeader(m_root, header);
    column->addLayout(header);
    column->addSpacing(16);

    auto *waveRow = new QHBoxLayout;
    waveRow->setSpacing(0);
    waveRow->setContentsMargins(24, 0, 24, 0);
    waveRow->addWidget(buildWave(m_root));
    column->addLayout(waveRow);
    column->addSpacing(14);

    auto *listRow = new QHBoxLayout;
    listRow->setSpacing(0);
    listRow->setContentsMargins(16, 0, 16, 0);
    // Index 0 is the transcript list and index 1 the quota page, in the order they are added; code
    // that switches pages relies on that order.
    m_stack = new QStackedLayout;
    m_stack->setSpacing(0);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_list = new WheelListWidget(m_root);
    m_list->setSpacing(0);
    m_list->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still exists and holds the scroll position, which connectTree listens
    // to. Scrolling by pixel instead of by item lets that position rest within a tall entry.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{background:rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background:rgba(0, 0, 0, 0);}"
        "QListWidget::item:hover{background:rgba(0, 0, 0, 0);}QListWidget::item:selected{background:rgba(0, 0, 0, 0);}"));
    m_stack->addWidget(m_list);
    m_quotaPage = buildQuotaPage(m_root);
    m_stack->addWidget(m_quotaPage);
    m_stack->setCurrentIndex(0);
    listRow->addLayout(m_stack);
    column->addLayout(listRow);

    auto *tipRow = new QHBoxLayout;
    tipRow->addStretch(1);
    tipRow->addWidget(buildBottomTip(m_root));
    tipRow->addStretch(1);
    column->addLayout(tipRow);
    column->addSpacing(20);

    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QLabel(m_root);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.08);"));
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, 16, 24, 16);
    toolbar->setSpacing(8);
    buildToolbar(m_root, toolbar);
    column->addLayout(toolbar);

    // Created once as a child of the page and hidden, so connectTree can connect its close signal
    // a single time.
    m_liveShareDialog = new RecordLiveShareDialog(this);
    m_liveShareDialog->hide();
}

void RecordingView::buildHeader(QWidget *root, QHBoxLayout *row)
{
    auto *leftLayout = new QVBoxLayout;
    leftLayout->setSpacing(2);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_title = recordingViewLabel(tr("Recording..."), root, "t_20_m",
                                 QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));
    leftLayout->addWidget(m_title, 0, Qt::AlignVCenter);
    m_startTime = recordingViewLabel(QStringLiteral("0000/00/00  00:00"), root, "t_12",
                                     QStringLiteral("background: rgba(0, 0, 0, 0);color: #999999;"));
    leftLayout->addWidget(m_startTime, 0, Qt::AlignVCenter);
    row->addLayout(leftLayout);
    row->addStretch(1);

    // This notice starts hidden and sits between two stretches of equal weight. Its style sheet
    // selects by name, so the label inside keeps its own transparent background.
    m_otherDevice = new QWidget(root);
    m_otherDevice->setObjectName(QStringLiteral("container"));
    m_otherDevice->setAttribute(Qt::WA_StyledBackground);
    m_otherDevice->setStyleSheet(QStringLiteral("QWidget#container{background: rgba(223, 59, 59, 0.88);border-radius: 8px;}"));
    auto *bannerLayout = new QHBoxLayout(m_otherDevice);
    // 8 px beside the text rather than 24, and 20 px before the strip rather than 32: the
    // header row of the normal window cannot hold the whole notice with the wider margins.
    bannerLayout->setContentsMargins(8, 12, 8, 12);
    bannerLayout->addWidget(recordingViewLabel(tr("Your other device is transcribing"), m_otherDevice, nullptr,
                                               QStringLiteral("color: #F4F4F4; background: rgba(0, 0, 0, 0);")));
    bannerLayout->addStretch();
    m_otherDevice->hide();
    row->addWidget(m_otherDevice);
    row->addStretch(1);
    row->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_transferScroll = new LanguageScroll(root, 1);
    m_transferScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_transferScroll->setStyleSheet(QStringLiteral(
        "background-color: rgb(221,221,221);border-radius: 8px;border: 0.5px solid rgba(0,0,0,0.08);"));
    row->addWidget(m_transferScroll);
    m_transIcon = recordingViewIcon(root, 16, "ic_marsTotrans.png");
    row->addWidget(m_transIcon);
    m_transChip = new transClick(root, 1);
    row->addWidget(m_transChip);
}

QWidget *RecordingView::buildWave(QWidget *root)
{
    m_wave = new QWidget(root);
    m_wave->setObjectName(QStringLiteral("wave-container"));
    m_wave->setAttribute(Qt::WA_StyledBackground);
    m_wave->setMinimumHeight(48);
    // Unlike the toolbar buttons this container has no hover rule, and must not get one: the
    // painter on top keeps a picture of what lies under it and would go on showing the old look.
    m_wave->setStyleSheet(QStringLiteral(
        "QWidget#wave-container{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
    auto *layout = new QHBoxLayout(m_wave);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 0, 6, 0);
    m_painter = new RecordingPainter(m_wave);
    m_painter->setOffset(4);
    m_painter->setDataColor(QColor(51, 51, 51));
    m_painter->setPlayLineColor(QColor(8, 109, 230));
    m_painter->setPlayLineWidth(1);
    // The line is off by default in the painter, so setting its colour and width alone would show
    // nothing.
    m_painter->setPlayLineVisble(true);
    // Every frame costs a repaint and a round trip to the display, whatever it draws: at 12.5
    // a second (some three new bars each) the page costs about what the recording itself does.
    m_painter->setFrameInterval(kRecordingViewWaveFrameMs);
    layout->addWidget(m_painter, 1);

    // Floats over the waveform, outside its layout.
    m_pill = new QWidget(m_wave);
    // No layout places the pill, so placePill has to run whenever the wave or the page changes
    // size; eventFilter and resizeEvent both call it.
    m_pill->setAttribute(Qt::WA_StyledBackground);
    m_pill->setFixedHeight(24);
    // With no selector, these declarations apply to the label inside the pill as well as to the
    // pill.
    m_pill->setStyleSheet(QStringLiteral(
        "border-radius:11px; border:1px solid #efdbdb;background:#fadbdb;padding-left:12px;padding-right:12px;"));
    auto *pillLayout = new QHBoxLayout(m_pill);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    m_pillText = recordingViewLabel(tr("Poor network environment. Transcription will be affected"), m_pill, "t_12",
                                    QString());
    m_pillText->setAlignment(Qt::AlignCenter);
    pillLayout->addWidget(m_pillText);
    m_pill->hide();
    // The pill keeps to the wave's right end whatever changes its width (the page, panelChange).
    m_wave->installEventFilter(this);
    return m_wave;
}

QWidget *RecordingView::buildQuotaPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *layout = new QVBoxLayout(page);
    // In width type 0 the list, and with it the stack, is at least 708 px wide, which leaves 708 -
    // 2 * 252 = 204 px for the texts.
    layout->setContentsMargins(252, 135, 252, 167);
    layout->setSpacing(8);
    layout->addWidget(recordingViewIcon(page, 80, "transInsuff.png"), 0, Qt::AlignHCenter);
    // The column between the margins is narrow: the texts wrap rather than being cut.
    QLabel *title = recordingViewLabel(tr("Transfer insufficient"), page, "t_16_m", QStringLiteral("QLabel{color: #111111;}"));
    QLabel *hint = recordingViewLabel(tr("Upgrade to obtain more transcription quotas"), page, "t_12",
                                      QStringLiteral("QLabel{color: #999999;}"));
    for (QLabel *label : {title, hint}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    return page;
}

QWidget *RecordingView::buildBottomTip(QWidget *root)
{
    m_bottomTip = new QWidget(root);
    m_bottomTip->setObjectName(QStringLiteral("m_bottomTip"));
    m_bottomTip->setAttribute(Qt::WA_StyledBackground);
    m_bottomTip->setStyleSheet(QStringLiteral("QWidget#m_bottomTip{background: #fadbdb;border-radius: 8px;}"));
    auto *layout = new QHBoxLayout(m_bottomTip);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(recordingViewLabel(tr("Transcription limit reached, still recording."), m_bottomTip, "t_12",
                                         QStringLiteral("color: #402626; background: rgba(0, 0, 0, 0);")));
    layout->addStretch();
    m_bottomTip->hide();
    return m_bottomTip;
}

// Fills the row with the tool buttons on the left, then a stretch, then the time, mute and finish
// controls. The tool buttons share one construction helper, and the names given to them and to
// some labels are what their style sheets select by.
void RecordingView::buildToolbar(QWidget *root, QHBoxLayout *row)
{
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);

    m_desktop = recordingViewToolButton(root, "desktop", recordingViewToolStyle("desktop", "#CCCCCC"), 2);
    m_desktop->setToolTip(tr("Subtitle mode enabled"));
    m_desktop->setMinimumSize(80, 48);
    m_desktop->layout()->addWidget(recordingViewIcon(m_desktop, 16, "ic_recording_desktop_n.png"));
    // The icon is the one item added so far, so itemAt(0) is it.
    m_desktop->layout()->setAlignment(m_desktop->layout()->itemAt(0)->widget(), Qt::AlignHCenter);
    QLabel *desktopText = recordingViewLabel(tr("Subtitle mode"), m_desktop, "t_12",
                                             QStringLiteral("QLabel#desktop-txt{color: #111111;}"));
    // The label's sheet selects by this name. It may follow the sheet because Qt applies the rules
    // when the label is first polished; a name set after that would have no effect until the next
    // polish.
    desktopText->setObjectName(QStringLiteral("desktop-txt"));
    m_desktop->layout()->addWidget(desktopText);
    tools->addWidget(m_desktop);

    m_asr = recordingViewToolButton(root, "asr", recordingViewToolStyle("asr", "#CCCCCC"), 4);
    m_asr->setFixedHeight(48);
    HLabel *asrIcon = recordingViewIcon(m_asr, 16, "ic_recording_asr_a.png");
    asrIcon->setObjectName(QStringLiteral("asr-ic"));
    m_asr->layout()->addWidget(asrIcon);
    m_asr->layout()->setAlignment(asrIcon, Qt::AlignHCenter);
    auto *asrRow = new QHBoxLayout;
    asrRow->setSpacing(4);
    QLabel *asrText = recordingViewLabel(
        tr("Transcribe"), m_asr, "t_12",
        QStringLiteral("QLabel#asr-txt{color: #111111;}QLabel#asr-txt:disabled{color: #BBBBBB;}"));
    asrText->setObjectName(QStringLiteral("asr-txt"));
    asrRow->addWidget(asrText);
    HLabel *arrow = recordingViewIcon(m_asr, 8, "ic_arrow_down_nor_8.png");
    arrow->hide();
    asrRow->addWidget(arrow);
    // QLayout itself has no addLayout, hence the cast. It holds because recordingViewToolButton
    // gives its buttons a QVBoxLayout; another layout class there would make this cast invalid.
    static_cast<QVBoxLayout *>(m_asr->layout())->addLayout(asrRow);
    m_asr->hide();
    tools->addWidget(m_asr);

    m_live = recordingViewToolButton(root, "live", recordingViewToolStyle("live", "#DCDCDC"), 2);
    m_live->setMinimumSize(60, 48);
    HLabel *liveIcon = recordingViewIcon(m_live, 16, "ic_recording_live_n.png");
    liveIcon->setObjectName(QStringLiteral("live-ic"));
    m_live->layout()->addWidget(liveIcon);
    m_live->layout()->setAlignment(liveIcon, Qt::AlignHCenter);
    QLabel *liveText = recordingViewLabel(tr("Live stream"), m_live, "t_12", QString());
    liveText->setObjectName(QStringLiteral("live-txt"));
    m_live->layout()->addWidget(liveText);
    m_live->layout()->setAlignment(liveText, Qt::AlignHCenter);
    tools->addWidget(m_live);

    m_more = recordingViewToolButton(root, "moreW", recordingViewToolStyle("moreW", "#CCCCCC"), 2);
    m_more->setToolTip(tr("More"));
    m_more->setMinimumSize(60, 48);
    HLabel *moreIcon = recordingViewIcon(m_more, 16, "ic_recording_more_n.png");
    moreIcon->setObjectName(QStringLiteral("more-ic"));
    m_more->layout()->addWidget(moreIcon);
    m_more->layout()->setAlignment(moreIcon, Qt::AlignHCenter);
    QLabel *moreText = recordingViewLabel(tr("More"), m_more, "t_12", QString());
    moreText->setObjectName(QStringLiteral("moreTxt"));
    m_more->layout()->addWidget(moreText);
    tools->addWidget(m_more);

    row->addLayout(tools);
    row->addStretch(1);

    auto *timePill = new QWidget(root);
    timePill->setAttribute(Qt::WA_StyledBackground);
    timePill->setFixedHeight(36);
    timePill->setMinimumWidth(115);
    timePill->setStyleSheet(QStringLiteral(
        "QWidget{background-color:qlineargradient(spread:pad, x1:1, y1:0, x2:1, y2:1,stop:0 #E6E6E6,stop:1 #F3F3F3);"
        "border: 0.5px solid rgba(255, 255, 255, 0.08);border-radius: 18px;}"));
    auto *timeLayout = new QHBoxLayout(timePill);
    timeLayout->setContentsMargins(9, 8, 16, 8);
    timeLayout->setSpacing(8);
    HLabel *timeIcon = recordingViewIcon(timePill, 18, "ic_recording_time_tip.png");
    // The pill's sheet selects QWidget and so reaches its children too; this keeps the gradient
    // from being drawn again behind the icon.
    timeIcon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    timeLayout->addWidget(timeIcon);
    m_time = recordingViewLabel(QStringLiteral("00:00:00"), timePill, "t_13_m", QStringLiteral("color: #111111;"));
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setFixedHeight(20);
    timeLayout->addWidget(m_time);
    timeLayout->addStretch();
    row->addWidget(timePill);

    m_mute = new ClickWidget(root);
    m_mute->setObjectName(QStringLiteral("mute"));
    m_mute->setToolTip(tr("Microphone"));
    m_mute->setFixedHeight(36);
    auto *muteLayout = new QHBoxLayout(m_mute);
    muteLayout->setContentsMargins(12, 8, 12, 8);
    muteLayout->setSpacing(0);
    // Has no picture yet: updateMuteButton sets it, and initWidget calls that after the tree is
    // built.
    m_muteIcon = recordingViewIcon(m_mute, 20, nullptr);
    m_muteIcon->setObjectName(QStringLiteral("mute-ic"));
    muteLayout->addWidget(m_muteIcon);
    row->addWidget(m_mute);

    m_finish = new ClickWidget(root);
    m_finish->setObjectName(QStringLiteral("finish"));
    m_finish->setMinimumWidth(107);
    m_finish->setFixedHeight(36);
    m_finish->setToolTip(tr("Finish recording"));
    m_finish->setStyleSheet(QStringLiteral(
        "ClickWidget{background: #DF3B3B;border-radius: 8px;}ClickWidget:hover{background: #F26D6D;border-radius: 8px;}"));
    auto *finishLayout = new QHBoxLayout(m_finish);
    finishLayout->setContentsMargins(12, 8, 12, 8);
    finishLayout->setSpacing(8);
    HLabel *stopIcon = recordingViewIcon(m_finish, 20, "ic_recording_stop_big.png");
    stopIcon->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    finishLayout->addWidget(stopIcon);
    QLabel *finishText =
        recordingViewLabel(tr("Finish recording"), m_finish, "t_13_m", QStringLiteral("color: #EEEEEE;"));
    finishText->setFixedHeight(18);
    finishLayout->addWidget(finishText);
    row->addWidget(m_finish);
}

// Connects the widgets to the page's slots. It runs once, after buildTree and before
// loadFromRecording, so sg_transInsufficient is already connected when queryTransInsufficient is
// called.
void RecordingView::connectTree()
{
    connect(m_transferScroll, &LanguageScroll::clicked, this, &RecordingView::openRecordSetting);
    connect(this, &RecordingView::sg_languageWith, this, &RecordingView::fitStrip);
    connect(m_transferScroll, &LanguageScroll::viewWidth, this, &RecordingView::onStripWidth);
    connect(m_transChip, &transClick::clicked, this, &RecordingView::openTranslationSetting);
    connect(m_transChip, &transClick::translatedClosed, this, &RecordingView::onTranslationChipClosed);
    connect(m_list, &WheelListWidget::sg_wheelEvent, this, &RecordingView::onWheelEvent);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_lastScrollValue = value; });
    connect(RecordManager::instance(), &RecordManager::sg_transInsufficient, this, &RecordingView::onTransInsufficient);
    connect(m_desktop, &ClickWidget::clicked, this, &RecordingView::onSubtitleMode);
    // A signal connected to a signal: a click on this button is emitted again as a click on the
    // language strip, and so ends in openRecordSetting through the first connection above.
    connect(m_asr, &ClickWidget::clicked, m_transferScroll, &LanguageScroll::clicked);
    connect(m_liveShareDialog, &RecordLiveShareDialog::sg_onclosePop, this, &RecordingView::onGotoSuspendView);
    connect(m_live, &ClickWidget::clicked, this, &RecordingView::onLiveClicked);
    connect(m_more, &ClickWidget::clicked, this, &RecordingView::openPageWidthMenu);
    connect(m_mute, &ClickWidget::clicked, this, &RecordingView::onMuteClicked);
    connect(m_finish, &ClickWidget::clicked, this, &RecordingView::onFinishClicked);
    connect(this, &RecordingView::sg_resizeEvent, this, &RecordingView::onTranscriptResize);
}

// Brings the page up to date with a recording that may have started before the page existed. It
// calls the same slots the signals use, so those slots must bear being run again for the same
// recording, as load() can be called at any time. The languages are applied even when nothing is
// being recorded.
void RecordingView::loadFromRecording()
{
    ConfigModel *config = ConfigModel::instance();
    onRecordLanguageChange(QList<MoreLanguageInfo>(config->recordLanguages()));
    onTransDialogSelected(config->translateLanguage().name);
    RecordManager *manager = RecordManager::instance();
    // At a type of -1 the method stops here, and the start, transcript and quota steps are
    // skipped.
    if (manager->recordType() == -1)
        return;
    onRecordStart(manager->recordId());
    // The empty list brings no new sentences; the slot is called for its refresh alone.
    onRecordResult(QList<SentenceEntity *>());
    manager->queryTransInsufficient();
}

// Type 0 keeps the card between 740 and 1012 px; any other value lets it fill the page. The
// numbers of type 0 fit together: 1028 less the margins of 2 * 144 is 740, less the wave row's 2 *
// 24 is 692, and less the list row's 2 * 16 is 708. Changing one of them means changing the
// others. The card reaches its maximum at a page width of 1012 + 288 = 1300.
void RecordingView::panelChange(int type)
{
    if (type == 0) {
        setMinimumWidth(1028);
        m_pageLayout->setContentsMargins(144, 8, 144, 8);
        m_root->setMaximumWidth(1012);
        m_root->setMinimumWidth(740);
        m_wave->setMinimumWidth(692);
        m_list->setMinimumWidth(708);
    } else {
        setMinimumWidth(0);
        m_pageLayout->setContentsMargins(10, 8, 10, 8);
        m_root->setMinimumWidth(560);
        m_root->setMaximumWidth(9999);
        m_wave->setMinimumWidth(0);
        m_list->setMinimumWidth(0);
    }
    emit sg_updateAPPminWidth(kRecordingViewMinWidth);
    // The choice is stored at once, and initWidget reads it back the next time a page is made.
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::RecordWidthType), QString::number(type));
}

void RecordingView::openPageWidthMenu()
{
    // exec below runs its own event loop, in which this slot can be entered again; a menu that is
    // already open makes that second call return.
    if (m_menu)
        return;
    auto *menu = new RecordMoreMenu(this);
    menu->setObjectName(QStringLiteral("more"));
    menu->setFixedSize(172, 65);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyleSheet(QStringLiteral("QMenu#more{background: rgba(0, 0, 0, 0);}"));
    connect(menu, &RecordMoreMenu::sg_materialWidthChange, this, &RecordingView::panelChange);
    m_menu = menu;
    // The menu's top left corner goes one button height above the button's own. With the button at
    // its minimum of 48 px, the 65 px menu reaches 17 px down over it, unless Qt moves it to fit
    // the screen.
    menu->exec(m_more->mapToGlobal(QPoint(0, 0)) - QPoint(0, m_more->height()));
    delete menu;
    // The recording ended while the menu ran: act now that nothing runs inside it.
    runPendingEnd();
}

// The event's id depends on the recording type: 0 gives K0051, 1 gives K0054 and the rest K0084.
// After the emit the method uses no member of the page, only the two singletons, so it does not
// depend on what the switch does to the page.
void RecordingView::onSubtitleMode()
{
    emit onSwitch(QStringLiteral("SUSPEND"), QStringLiteral("MAIN"));
    const int type = RecordManager::instance()->recordType();
    const QString id = type == 0 ? QStringLiteral("K0051") : type == 1 ? QStringLiteral("K0054") : QStringLiteral("K0084");
    OpcodeManager::instance()->addEvent(id, {{QStringLiteral("mode"), QStringLiteral("subtitle")}});
}

// The microphone counts as muted when either flag is set, and one click lifts whichever mutes are
// on. With both flags set, both are cleared; with only the headset's, only that one. With neither,
// setMute(true) mutes and the headset is left alone. The flags and the button are not touched
// here: they change when the models report the new state.
void RecordingView::onMuteClicked()
{
    QString state;
    if (m_dongleMuted) {
        m_vorxManager->setMute(false);
        if (m_headsetMuted)
            m_vorxManager->setHeadsetMute(false);
        state = QStringLiteral("开启");
    } else if (m_headsetMuted) {
        m_vorxManager->setHeadsetMute(false);
        state = QStringLiteral("开启");
    } else {
        m_vorxManager->setMute(true);
        // The event carries the microphone's state after the click: the earlier branches report it
        // as on, this one as off.
        state = QStringLiteral("关闭");
    }
    const QString id = RecordManager::instance()->recordType() == 0 ? QStringLiteral("K0050") : QStringLiteral("K0085");
    OpcodeManager::instance()->addEvent(id, {{QStringLiteral("state"), state}});
}

// Draws the button from the two mute flags, either of which is enough to show it as muted. It is
// visible for recording types 0 and 3 only, and the type is read on each call, so a change of type
// shows here once this runs again.
void RecordingView::updateMuteButton()
{
    if (!m_mute)
        return;
    const int type = RecordManager::instance()->recordType();
    m_mute->setVisible(type == 0 || type == 3);
    const bool muted = m_dongleMuted || m_headsetMuted;
    m_mute->setToolTip(muted ? tr("Muted - Click to switch") : tr("Unmuted - Click to switch"));
    m_mute->setStyleSheet(QLatin1String(muted ? kRecordingViewMuteOnStyle : kRecordingViewMuteOffStyle));
    m_muteIcon->setPixmap(
        QPixmap(recordingViewImage(muted ? "ic_recording_mute_d_big.png" : "ic_recording_mute_n_big.png")));
}

// Takes over the mute state the model reports, whoever caused the change; this is also how a click
// on the mute button comes back to the page. Other properties are just logged.
void RecordingView::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID != EquipmentNamespace::MUTE) {
        LOG_LINE(QStringLiteral("RecordingView property %1").arg(propertyID));
        return;
    }
    m_dongleMuted = newValue.toBool();
    updateMuteButton();
}

// The counterpart for the object returned by connectDevice(). It keeps a separate flag, so that
// lifting one mute does not hide that the other is still on.
void RecordingView::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    if (propertyID != EquipmentNamespace::MUTE) {
        LOG_LINE(QStringLiteral("RecordingView headset property %1").arg(propertyID));
        return;
    }
    m_headsetMuted = newValue.toBool();
    updateMuteButton();
}

void RecordingView::onPresentDeliverData(QString name, QString data)
{
    LOG_LINE(QStringLiteral("onPresentDeliverData %1 %2").arg(name, data));
    if (name != QLatin1String("suspendview"))
        return;
    // Set before the dialog is opened, because a dialog that runs and closes within the call below
    // must already find it set when it asks onGotoSuspendView to switch back.
    m_switchBackPending = true;
    if (data == QLatin1String("recordSettingDialog")) {
        // Emitting the widget's own signal takes the same path as a real click, here to
        // openRecordSetting. The live button is used in the same way further down.
        emit m_transferScroll->clicked();
    } else if (data == QLatin1String("translationSetting")) {
        openTranslationSetting();
    } else if (data == QLatin1String("RecordShareSetting")) {
        emit m_live->clicked();
    } else if (data == QLatin1String("comming")) {
        // This message opens no dialog, so there is nothing to switch back from, and the page just
        // refreshes its transcript.
        m_switchBackPending = false;
        onRecordResult(QList<SentenceEntity *>());
    }
}

// Returns to SUSPEND after a dialog that was asked for from there. The flag is cleared before the
// emit, so one request leads to one switch: after "RecordShareSetting" the first close of the
// share dialog switches back, and a later close does nothing. A dialog opened from the page itself
// leaves the flag unset and the page stays.
void RecordingView::onGotoSuspendView()
{
    if (!m_switchBackPending)
        return;
    m_switchBackPending = false;
    emit onSwitch(QStringLiteral("SUSPEND"), QStringLiteral("MAIN"));
}

void RecordingView::onWheelEvent(QWheelEvent *event)
{
    Q_UNUSED(event)
    m_lastWheelTime = m_seconds();
}

// Gives hours, minutes and seconds with at least two digits each, cutting off the part of a
// second: 3725000 ms is 1 hour, 125000 ms left make 2 minutes, 5000 ms left make 5 seconds, so
// "01:02:05". Hours are not wrapped, and 100 hours read "100:00:00".
QString RecordingView::elapsedText(qint64 ms)
{
    const auto part = [](qint64 value) {
        const QString text = QString::number(value);
        return text.size() == 1 ? QLatin1Char('0') + text : text;
    };
    return part(ms / 3600000) + QLatin1Char(':') + part(ms % 3600000 / 60000) + QLatin1Char(':') +
           part(ms % 60000 / 1000);
}

// The text comes from the manager's duration and not from counting ticks, so late ticks add no
// error. The timer id is not checked: a second startTimer on this page would also land here.
void RecordingView::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
    if (m_time)
        m_time->setText(elapsedText(RecordManager::instance()->durationMs()));
    autoScroll();
}

bool RecordingView::eventFilter(QObject *watched, QEvent *event)
{
    // The wave already has its new size when the event arrives, so placePill can work from it.
    // Neither case consumes the event; the base class's answer lets it go on to its receiver.
    if (watched == m_wave && event->type() == QEvent::Resize)
        placePill();
    // Back from minimised: what came meanwhile is shown before the window is.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        showHeldTranscript();
    return QWidget::eventFilter(watched, event);
}

void RecordingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at each show and not in the constructor, because a page may be put into another window
    // after it is made.
    watchWindow();
    showHeldTranscript();
}

void RecordingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QPalette palette = this->palette();
    // The picture is loaded again and scaled from the original. Scaling the brush already in the
    // palette would lose sharpness with every resize.
    palette.setBrush(QPalette::Window, QBrush(QPixmap(QLatin1String(kRecordingViewBackground))
                                                  .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    setPalette(palette);
    placePill();
    // The event exists only for the length of this call, so a slot must be connected directly and
    // must not keep the pointer. onTranscriptResize meets the first condition, as sender and
    // receiver are the same object.
    emit sg_resizeEvent(event);
    measureStrip();
}
