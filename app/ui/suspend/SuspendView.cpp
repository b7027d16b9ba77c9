/*
 * Shows the live transcript in a frameless window that stays on top, with a toolbar that appears
 * under the pointer. The constructor already subscribes to device and configuration changes, but
 * the widgets are built by the first load(), so the handlers check m_built before touching them.
 * New results are pulled through the functions in m_recording and laid out by CaptionLayout; a
 * change of translation goes through setShowMode to resizeView, which keeps the window's height in
 * step. The stacked pages are addressed by index: 0 captions, 1 countdown, 2 insufficient transfer
 * time. Closing merely hides the window until onRecordEnd has allowed it.
 */
#include "ui/suspend/SuspendView.h"

#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "platform/window/WindowSystem.h"
#include "ui/AnimationWidget.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/AsrScrollArea.h"
#include "ui/transClick.h"
#include "ui/RecordingStartWidget.h"
#include "ui/suspend/CaptionLayout.h"
#include "ui/suspend/SuspendLayout.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedLayout>
#include <QTimerEvent>

namespace {

const QString kSuspend = QStringLiteral("SUSPEND");
const QString kFrom = QStringLiteral("suspendview");

QString common(const char *key, const QString &fallback)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key), fallback);
}

} // namespace

SuspendView::SuspendView(QWidget *parent)
    : BaseDragWidget(parent), m_vorxManager(VorxManager::instance()), m_configModel(ConfigModel::instance())
{
    setObjectName(QStringLiteral("SuspendView"));
    // An accepted close also deletes the object; closeEvent prevents that by ignoring the event
    // while the window has to live on.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the desktop show through, so the backgrounds have to be drawn by paintEvent with their
    // own opacity.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    connectRecording();
    connect(m_vorxManager->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this,
            &SuspendView::onPropertyIDChanged);
    registerConfig();
}

SuspendView::~SuspendView()
{
    LOG_LINE(QStringLiteral("~SuspendView"));
    // The registered callbacks capture this, so the registration must not outlive the window.
    m_configModel->unRegisterPropertyID(this, -1);
    qDeleteAll(m_fontList);
    m_fontList.clear();
    qDeleteAll(m_alphaList);
    m_alphaList.clear();
}

void SuspendView::registerConfig()
{
    m_configModel->registerPropertyID(
        ConfigNamespace::NEW_TRANSFER_LIST, this,
        QVariant::fromValue(ConfigModel::RecordLanguagesCallback(
            [this](QList<MoreLanguageInfo> languages) { onRecordLanguageChange(languages); })));
    m_configModel->registerPropertyID(
        ConfigNamespace::TRANSLATE, this,
        QVariant::fromValue(ConfigModel::LanguageCallback([this](LanguageListEntiy &language) {
            refreshTrans(language.name);
        })));
}

// Gives the index in the stacked layout, or -1 before the widgets are built.
int SuspendView::currentPage() const
{
    return m_pages ? m_pages->currentIndex() : -1;
}

// The presentation type is set even when the window is already visible; the rest is then skipped.
// The order below matters: initWidget makes the connections and widgets that the later calls use,
// and the window is placed after its size has been settled.
void SuspendView::load()
{
    m_vorxManager->setPresentType(EquipmentNamespace::PT_CAPTIONS);
    if (isVisible())
        return;
    const bool first = !m_built;
    initWidget();
    // Reaches onFontSizeChanged through the connection made in initWidget, so it has to follow
    // that call.
    emit sg_fontSizeChanged();
    m_muted = m_vorxManager->vorxModel()->mute();
    refreshMute();
    // A child counts as visible only once its window is shown, so from here on resizeView sees the
    // toolbar's real state.
    show();
    onRecordLanguageChange(m_configModel->recordLanguages());
    refreshTrans(m_configModel->translateLanguage().name);
    // Placed once its height follows the font and the translation, not Qt's default one.
    if (first)
        place();
    if (m_recording.recordType && m_recording.recordType() != -1) {
        // The list is not read by onRecordResult, so an empty one is enough to fill the lines from
        // a recording that is already running.
        onRecordResult(QList<SentenceEntity *>());
        if (m_recording.queryTransInsufficient)
            m_recording.queryTransInsufficient();
    }
}

// Runs once; a later load() of the hidden window returns at once and keeps the widgets, the font
// and the opacity as they are.
void SuspendView::initWidget()
{
    if (m_built)
        return;
    // Text that is not a number gives 0; the minimum width set below still bounds the window.
    m_width = common(SettingKeys::SuspendWidth, QString::number(MinimumWidth)).toInt();
    LOG_LINE(QStringLiteral("initWidget actualWidth %1").arg(m_width));
    setMinimumWidth(MinimumWidth);

    for (int size = 12; size <= 30; size += 2)
        m_fontList << new FontSizeComboxEntity(size);
    for (int alpha = 10; alpha <= 90; alpha += 10)
        m_alphaList << new AlphaComboxEntity(alpha);

    const QString storedFont = common(SettingKeys::SuspendFontSize, QLatin1String(SettingKeys::SuspendFontSizeDefault));
    const QString storedAlpha = common(SettingKeys::SuspendAlpha, QLatin1String(SettingKeys::SuspendAlphaDefault));
    m_currentFont = FontSizeComboxEntity(SuspendLayout::fontSize(storedFont));
    m_currentAlpha = AlphaComboxEntity(SuspendLayout::opacity(storedAlpha));
    // Converts percent to the 0 to 255 range of a colour's alpha: 50 percent gives 50 * 255 / 100
    // = 127, the fraction being dropped.
    m_captionAlpha = quint16(m_currentAlpha.alpha * 255 / 100);
    m_captionBackground.setAlpha(m_captionAlpha);
    LOG_LINE(QStringLiteral("initWidget font %1 alpha %2").arg(storedFont, storedAlpha));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_captionArea = new QWidget(this);
    m_captionArea->setObjectName(QStringLiteral("caption-area"));
    m_captionArea->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    m_captionArea->resize(m_width, 44);
    m_pages = new QStackedLayout(m_captionArea);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->setSpacing(0);

    // The order of the three addWidget calls fixes the page indexes 0, 1 and 2 that the handlers
    // pass to setCurrentIndex. A page inserted between them would shift those numbers.
    m_pages->addWidget(buildCaptionPage());
    m_countdown = new RecordingStartWidget(m_captionArea);
    m_pages->addWidget(m_countdown);
    m_pages->addWidget(createTransNoTimeWidget());
    connect(m_countdown, &RecordingStartWidget::sg_clicked, this, &SuspendView::onCountdownClicked);
    layout->addWidget(m_captionArea);

    // The notice is not added to the window's layout: it lies over the caption area, and
    // showNotice gives it its geometry.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setStyleSheet(QStringLiteral("QWidget{background: rgba(0, 0, 0, 0);}"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(0);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("toast-text"));
    // Messages are shown literally, so characters such as < are not taken as markup.
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setContentsMargins(24, 12, 24, 12);
    m_noticeText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    noticeRow->addWidget(m_noticeText);
    m_notice->hide();

    layout->addWidget(buildToolbar());
    connect(this, &SuspendView::sg_fontSizeChanged, this, &SuspendView::onFontSizeChanged, Qt::UniqueConnection);
    connect(this, &SuspendView::sg_alphaChanged, this, &SuspendView::onAlphaChanged, Qt::UniqueConnection);
    m_family = CaptionLayout::defaultFamily();

    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    LOG_LINE(QStringLiteral("initWidget %1 %2 %3").arg(text(geometry()), text(m_captionArea->geometry()),
                                                      text(m_toolbar->geometry())));
    // Set last, so that a handler that sees it true finds the pages, the notice and the toolbar in
    // place.
    m_built = true;
}

// Builds page 0 with the caption above the translation. The margins of 16 around the page and of 8
// above the translation row are counted again as fixed numbers in resizeView, so both places must
// change together.
QWidget *SuspendView::buildCaptionPage()
{
    auto *page = new QWidget(m_captionArea);
    page->resize(m_width, 44);
    page->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    auto *column = new QVBoxLayout(page);
    column->setSpacing(0);
    column->setContentsMargins(16, 16, 16, 16);

    m_captionLine = new AnimationWidget(page);
    m_captionLine->setObjectName(QStringLiteral("caption-line"));
    m_captionLine->resize(683, 44);
    m_captionLine->setFontSize(m_currentFont.size);
    m_captionLine->setTextColor(QColor(153, 153, 153));
    m_translationLine = new AnimationWidget(page);
    m_translationLine->setObjectName(QStringLiteral("translation-line"));
    m_translationLine->resize(683, 44);
    m_translationLine->setFontSize(m_currentFont.size);
    m_translationLine->setBold(true);
    m_translationLine->setTextColor(QColor(238, 238, 238));

    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(2);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(m_captionLine, 1);
    auto *translationRow = new QHBoxLayout;
    translationRow->setSpacing(2);
    translationRow->setContentsMargins(0, 8, 0, 0);
    translationRow->addWidget(m_translationLine, 1);
    column->addLayout(captionRow);
    column->addLayout(translationRow);
    return page;
}

QWidget *SuspendView::createTransNoTimeWidget()
{
    auto *page = new QWidget(m_captionArea);
    page->setObjectName(QStringLiteral("trans-no-time"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto *inner = new QHBoxLayout;
    inner->setContentsMargins(0, 4, 0, 4);
    inner->setSpacing(0);
    auto *icon = new HLabel(page);
    icon->setFixedSize(16, 16);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/trans_no_time.png")));
    inner->addWidget(icon);
    row->addLayout(inner);
    row->addSpacing(8);
    auto *text = new QLabel(tr("Transfer insufficient"), page);
    text->setProperty("class", QStringLiteral("t_16"));
    text->setStyleSheet(QStringLiteral("QLabel{color: #EEEEEE;}"));
    row->addWidget(text);
    row->addStretch(1);
    return page;
}

// Uses the window's current size and the toolbar's height, so it must run after initWidget and
// after the size is settled. Without a primary screen the window stays where it is.
void SuspendView::place()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(SuspendLayout::place(screen->availableGeometry(), size(), m_toolbar->height()));
}

// Rebuilds both lines from the whole current transcript instead of adding the sentences passed in.
// Without a transcript source, or when it returns null, the lines keep their text.
void SuspendView::onRecordResult(QList<SentenceEntity *>)
{
    if (!m_built || !m_recording.paragraphs)
        return;
    // Held until the end of the method, because input.paragraphs is a plain pointer to the object
    // this owns.
    const std::shared_ptr<const TranscriptParagraphs> paragraphs = m_recording.paragraphs();
    if (!paragraphs)
        return;
    CaptionLayout::Input input;
    input.paragraphs = paragraphs.get();
    input.recordType = m_recording.recordType ? m_recording.recordType() : -1;
    input.roleAuto = m_recording.roleAuto && m_recording.roleAuto();
    // Display mode 2 leaves the translation line untouched, as build then clears its update flag.
    input.withTranslation = m_displayMode == 0;
    input.defaultFamily = m_family;
    const CaptionLayout::Texts texts = CaptionLayout::build(input);
    if (texts.caption.update)
        m_captionLine->animation(texts.caption.text, texts.caption.newest, texts.caption.family);
    if (texts.translation.update)
        m_translationLine->animation(texts.translation.text, texts.translation.newest, texts.translation.family);
    updateViewSizeFirst(true);
}

// With a translation the caption turns grey and regular, leaving the emphasis to the translation;
// alone, it takes over the light colour and the bold font. The mode must be set before resizeView,
// which derives the height from it.
void SuspendView::setShowMode(bool hasTrans)
{
    if (!m_built)
        return;
    m_translationLine->setVisible(hasTrans);
    m_displayMode = hasTrans ? 0 : 2;
    m_captionLine->setTextColor(hasTrans ? QColor(153, 153, 153, 255) : QColor(238, 238, 238, 255));
    m_captionLine->setBold(!hasTrans);
    resizeView();
}

// With check true this only logs. With false it applies the current font size and gives both lines
// room for two rows of text.
void SuspendView::updateViewSizeFirst(bool check)
{
    LOG_LINE(QStringLiteral("updateViewSizeFirst %1").arg(check));
    if (check || !m_built)
        return;
    // The height returned for the caption serves both lines: a value of 24 fixes each at 48 px.
    const int lineHeight = m_captionLine->setFontSize(m_currentFont.size);
    m_translationLine->setFontSize(m_currentFont.size);
    m_captionLine->setFixedHeight(2 * lineHeight);
    m_translationLine->setFixedHeight(2 * lineHeight);
    LOG_LINE(QStringLiteral("updateViewSizeFirst %1 %2 %3x%4 %5x%6")
                 .arg(2 * lineHeight)
                 .arg(m_currentFont.labelText())
                 .arg(m_captionLine->width())
                 .arg(m_captionLine->height())
                 .arg(m_captionArea->width())
                 .arg(m_captionArea->height()));
    resizeView();
}

void SuspendView::resizeView()
{
    const int recordType = m_recording.recordType ? m_recording.recordType() : -1;
    LOG_LINE(QStringLiteral("resizeView %1").arg(recordType));
    if (!m_captionArea || !m_toolbar)
        return;
    // The 32 is the page's top and bottom margin of 16 each; the 40 adds the 8 above the
    // translation row. Lines of 48 px give 80 for the caption alone and 48 + 48 + 40 = 136 for
    // both.
    const int captionHeight = m_displayMode == 2
                                  ? m_captionLine->height() + 32
                                  : m_captionLine->height() + m_translationLine->height() + 40;
    const int windowHeight = captionHeight + (m_toolbar->isVisible() ? ToolbarHeight : 0);
    LOG_LINE(QStringLiteral("resizeView %1 %2x%3 %4 %5")
                 .arg(ToolbarHeight)
                 .arg(m_captionArea->width())
                 .arg(m_captionArea->height())
                 .arg(captionHeight)
                 .arg(windowHeight));
    m_captionArea->setFixedHeight(captionHeight);
    resize(m_captionArea->width(), windowHeight);
    // The resize before this is still bounded by the previous fixed height, so this call is what
    // brings in the new one. It also leaves the width as the only dimension the user can change.
    setFixedHeight(windowHeight);
    repaint();
}

// An empty name means that no translation is chosen: the chip is cleared and the caption is left
// as the only line.
void SuspendView::refreshTrans(QString language)
{
    if (!m_built)
        return;
    if (!language.isEmpty()) {
        m_translationChip->setTranslation(language);
        m_translationIcon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_marsTotransWhite.png")));
        setShowMode(true);
    } else {
        m_translationChip->clearTranslation();
        setShowMode(false);
    }
}

// Without languages the live button is hidden and the strip keeps its old labels. The mute button
// depends on the recording type instead, and shows for calls (0) and scene recordings (3).
void SuspendView::onRecordLanguageChange(QList<MoreLanguageInfo> languages)
{
    if (!m_built)
        return;
    QStringList names;
    for (const MoreLanguageInfo &language : languages)
        names << language.name;
    LOG_LINE(QStringLiteral("onRecordLanguageChange language %1").arg(names.join(QLatin1Char('|'))));
    if (names.isEmpty()) {
        m_liveButton->hide();
    } else {
        m_liveButton->show();
        m_languageStrip->addLabel(names);
    }
    const int recordType = m_recording.recordType ? m_recording.recordType() : -1;
    m_muteButton->setVisible(recordType == 0 || recordType == 3);
    updateViewSizeFirst(true);
}

void SuspendView::onRecordEnd(QString id, bool record)
{
    // An interrupted recording does not end the window: it returns to the caption page with both
    // lines emptied, and neither a page switch nor onClose follows.
    if (m_vorxManager->vorxModel()->recordStatus() == EquipmentNamespace::RS_INTERRUPT) {
        LOG_LINE(QStringLiteral("suspend id=%1 record=%2 interrupted").arg(id).arg(record ? 1 : 0));
        if (m_built) {
            m_pages->setCurrentIndex(0);
            m_captionLine->animation(QString(), QString(), QStringLiteral("OPPOSans"));
            m_translationLine->animation(QString(), QString(), QStringLiteral("OPPOSans"));
        }
        return;
    }
    // Has to be set before close(), since closeEvent would otherwise hide the window and ignore
    // the event.
    m_closeAllowed = true;
    close();
    // Deletion on close is deferred to the event loop, so members and signals can still be used
    // here. The page is switched only while captions are the current presentation: a kept
    // recording with an id leads to the material list, parent page first, and anything else to the
    // device page.
    if (m_vorxManager->presentType() == EquipmentNamespace::PT_CAPTIONS) {
        if (record && !id.isEmpty()) {
            emit onSwitch(QStringLiteral("MATERIAL"), QStringLiteral("MAIN"));
            emit onSwitch(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
        } else {
            emit onSwitch(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        }
    }
    emit onClose(kSuspend);
}

void SuspendView::onliveShareNoData()
{
    if (isHidden())
        return;
    handOver(QStringLiteral("onliveShareNoData"));
}

// The record page is requested before the data meant for it is sent, so the two signals must keep
// this order.
void SuspendView::handOver(const QString &data)
{
    hide();
    emit onSwitch(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
    emit sg_deliverDataToRecord(kFrom, data);
}

void SuspendView::showNotice(const QString &text)
{
    if (!m_built)
        return;
    m_notice->setGeometry(m_captionArea->geometry());
    m_notice->show();
    m_notice->raise();
    m_noticeText->setText(text);
    m_noticeText->setStyleSheet(
        QStringLiteral("QLabel#toast-text{background: rgba(223, 59, 59, 0.88);color: #F4F4F4;border-radius: 8px;}"));
    // A running timer is replaced, so a second notice gets its full time. Without killTimer the
    // old one would keep firing, as its id would be lost.
    if (m_noticeTimer != 0)
        killTimer(m_noticeTimer);
    m_noticeTimer = startTimer(NoticeMs, Qt::CoarseTimer);
}

// Timers other than the notice's belong to the base class and are passed on to it.
void SuspendView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_noticeTimer || m_noticeTimer == 0) {
        BaseDragWidget::timerEvent(event);
        return;
    }
    // Timers from startTimer repeat, so this one is stopped at its first event.
    killTimer(m_noticeTimer);
    m_noticeTimer = 0;
    // While another device is transcribing, the notice outlasts its timer;
    // onInOtherTransfer(false) takes it away.
    if (!m_otherDeviceTranscribing)
        m_notice->hide();
}

void SuspendView::onInOtherTransfer(bool isOtherTrans)
{
    if (m_vorxManager->presentType() != EquipmentNamespace::PT_CAPTIONS || !m_built)
        return;
    if (isOtherTrans) {
        showNotice(tr("Your other device is transcribing"));
        m_otherDeviceTranscribing = true;
    } else {
        m_otherDeviceTranscribing = false;
        m_notice->hide();
    }
}

void SuspendView::onTransInsufficient()
{
    if (!m_built)
        return;
    // Page 2 carries the "Transfer insufficient" text, and the live button is disabled along with
    // it.
    m_pages->setCurrentIndex(2);
    m_liveButton->setEnabled(false);
}

void SuspendView::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    const QMetaEnum ids = QMetaEnum::fromType<EquipmentNamespace::EquipmentPropertyID>();
    LOG_LINE(QStringLiteral("onPropertyIDChanged %1 %2 %3")
                 .arg(QString::fromLatin1(ids.valueToKey(propertyID)), oldValue.toString(), newValue.toString()));
    if (propertyID == EquipmentNamespace::MUTE) {
        m_muted = newValue.toBool();
        refreshMute();
    } else if (propertyID == EquipmentNamespace::CALL_STATUS) {
        // The countdown page appears only if every condition holds at this moment: a call has
        // begun, captions are the current presentation, the record status is RS_DELAY_CALL,
        // isAPAC() is false and the play tip is enabled.
        if (newValue.toBool() && m_built && m_vorxManager->presentType() == EquipmentNamespace::PT_CAPTIONS &&
            m_vorxManager->vorxModel()->recordStatus() == EquipmentNamespace::RS_DELAY_CALL &&
            !m_vorxManager->isAPAC() && SystemConfig::playtipEnable()) {
            LOG_LINE(QString());
            m_pages->setCurrentIndex(1);
            // The countdown widget is created once and reused, so it has to be restarted for each
            // call.
            m_countdown->restartCountdown();
        }
    }
}

// Declining sets the record status to RS_IDLE and starts nothing. Accepting returns to the caption
// page whether or not startRecord hands back a message; such a message is laid over that page as a
// notice.
void SuspendView::onCountdownClicked(bool start)
{
    if (!start) {
        m_vorxManager->vorxModel()->setRecordStatus(EquipmentNamespace::RS_IDLE, true);
        return;
    }
    const QString message = m_vorxManager->startRecord(0);
    if (!message.isEmpty())
        showNotice(message);
    m_pages->setCurrentIndex(0);
}

// The pointer brings up the toolbar, except on the countdown page. The window is resized
// afterwards because its height includes a visible toolbar.
void SuspendView::enterEvent(QEvent *event)
{
    BaseDragWidget::enterEvent(event);
    if (!m_built)
        return;
    if (m_pages->currentIndex() != 1)
        m_toolbar->show();
    resizeView();
}

void SuspendView::leaveEvent(QEvent *event)
{
    BaseDragWidget::leaveEvent(event);
    if (!m_built)
        return;
    // An open menu keeps the toolbar in place even though the pointer has left the window.
    if (!m_menuOpen)
        m_toolbar->hide();
    resizeView();
}

// Draws one rounded panel for the captions and, if the toolbar is visible, a second one directly
// below it, with the sides that meet made square.
void SuspendView::paintEvent(QPaintEvent *)
{
    if (!m_built)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF caption = m_captionArea->geometry();
    const bool toolbar = m_toolbar->isVisible();
    QPainterPath captionPath;
    captionPath.setFillRule(Qt::WindingFill);
    captionPath.addRoundedRect(caption, 12, 12);
    // Covers the lower half to square off the bottom corners: at a height of 80 the rectangle runs
    // from 40 to 80. The winding rule keeps the overlap filled, where the odd-even rule would cut
    // it out.
    if (toolbar)
        captionPath.addRect(caption.adjusted(0, caption.height() / 2, 0, 0));
    painter.fillPath(captionPath, m_captionBackground);
    if (!toolbar)
        return;
    const int h = m_captionArea->height();
    painter.setPen(QPen(QColor(255, 255, 255, 20), 2));
    painter.drawLine(QPointF(0, h), QPointF(m_toolbar->width(), h));
    const QRectF bar(0, h, m_toolbar->width(), ToolbarHeight);
    QPainterPath barPath;
    barPath.setFillRule(Qt::WindingFill);
    barPath.addRoundedRect(bar, 12, 12);
    // The mirror image of the caption panel: the upper half is squared, so only the bottom corners
    // stay round.
    barPath.addRect(bar.adjusted(0, 0, 0, -bar.height() / 2));
    painter.fillPath(barPath, m_toolbarBackground);
}

void SuspendView::resizeEvent(QResizeEvent *event)
{
    // Qt's sizes are device-independent already: the stored width needs no scaling.
    m_width = event->size().width();
    LOG_LINE(QStringLiteral("resizeEvent new size %1 %2").arg(m_width).arg(event->size().height()));
    BaseDragWidget::resizeEvent(event);
}

void SuspendView::closeEvent(QCloseEvent *event)
{
    // Ignoring the event also keeps the deletion on close from happening, so the hidden window can
    // be shown again by load().
    if (!m_closeAllowed) {
        hide();
        event->ignore();
        return;
    }
    const QString scale = VorxSetting::instance()->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue),
                                                                  QLatin1String(SettingKeys::DisplayScaleValueDefault));
    LOG_LINE(QStringLiteral("closeEvent %1").arg(scale));
    // An unbuilt window has never read the stored width and must not overwrite it.
    if (m_built)
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SuspendWidth), QString::number(m_width));
    BaseDragWidget::closeEvent(event);
}

// A left press on the left or right edge starts a resize by the window system; other presses, and
// a resize that could not be started, go to the base class. The height is fixed, so only the
// horizontal position is tested.
void SuspendView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A window whose minimum and maximum width are equal, or a maximized one, offers no edges
        // to drag.
        const bool resizable = minimumWidth() != maximumWidth() && !isMaximized();
        const WindowSystem::EdgeHit edge =
            WindowSystem::edgeHitTest(event->globalPos().x(), x(), x() + width(), resizable);
        if (edge != WindowSystem::EdgeHit::None && WindowSystem::startEdgeResize(this, edge)) {
            event->accept();
            return;
        }
    }
    BaseDragWidget::mousePressEvent(event);
}
