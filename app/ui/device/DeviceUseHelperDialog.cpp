/*
 * Builds the user guide as two panels laid over one root, a welcome panel and a guide panel, and
 * fills the guide with pictures picked by page number, language suffix and, on the last page,
 * device model. The constructor leaves both panels hidden, so an opener must call showPanel to see
 * either. From there the quick start label and the two arrows lead to updatePanle, which redraws
 * the guide for one page. The automatic start choice lives in VorxSetting rather than in the
 * dialog and is read again at each page change.
 */
#include "ui/device/DeviceUseHelperDialog.h"

#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/device/DevicePictureSuffix.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString kDeviceUseHelperDir = QStringLiteral(":/img/Resources/image/deviceView/");

// The class property is there for style sheet selectors to match; the colour goes into the label's
// own sheet, which takes precedence over sheets set higher up.
QLabel *deviceUseHelperLine(QWidget *parent, const QString &text, const char *cls, const char *colour)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("class", QString::fromLatin1(cls));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The size is fixed and the contents are scaled, so a picture of any size is stretched to fit and
// a missing one leaves the layout as it was.
HLabel *deviceUseHelperPicture(QWidget *parent, int width, int height)
{
    auto *label = new HLabel(parent);
    label->setFixedSize(width, height);
    label->setScaledContents(true);
    return label;
}

} // namespace

// The suffix is read once, here, and goes into the picture names built later, so a language change
// does not reach a dialog that already exists.
DeviceUseHelperDialog::DeviceUseHelperDialog(QWidget *parent) : BasePopupDialog(parent), m_suffix(DevicePictureSuffix::current())
{
    root->setFixedSize(784, 456);

    // Created before the welcome panel, because later siblings stack on top; made after it, the
    // picture would cover the welcome text.
    m_background = deviceUseHelperPicture(root, 784, 456);
    m_background->setObjectName(QStringLiteral("guideBackground"));
    m_background->setPixmap(QPixmap(kDeviceUseHelperDir + QStringLiteral("deviceusehelperdialog_bk.png")));
    m_background->hide();

    m_welcome = new QWidget(root);
    m_welcome->setObjectName(QStringLiteral("welcomePanel"));
    m_welcome->setFixedSize(784, 456);
    auto *welcome = new QVBoxLayout(m_welcome);
    welcome->setSpacing(12);
    welcome->addStretch();
    welcome->addWidget(deviceUseHelperLine(m_welcome, tr("Welcome to use "), "t_24_m", "#555555"), 0, Qt::AlignCenter);
    welcome->addWidget(deviceUseHelperLine(m_welcome, tr("Quillor"), "t_48_m", "#111111"), 0, Qt::AlignCenter);
    welcome->addWidget(deviceUseHelperLine(m_welcome, tr("Designed for efficient desktop meetings"), "t_16", "#555555"), 0,
                       Qt::AlignCenter);
    welcome->addSpacing(48);
    auto *quickStart = new HClickLabel(m_welcome);
    quickStart->setObjectName(QStringLiteral("quickStart"));
    quickStart->setText(tr("View Quick start"));
    quickStart->setProperty("class", QStringLiteral("t_14_m"));
    quickStart->setStyleSheet(
        QStringLiteral("QLabel{color: #EEEEEE; background: #111111; border-radius: 6px; padding: 12px;}"));
    welcome->addWidget(quickStart, 0, Qt::AlignCenter);
    welcome->addWidget(deviceUseHelperLine(m_welcome, tr("It takes about 1 minute to read it"), "t_13", "#555555"), 0,
                       Qt::AlignCenter);
    welcome->addStretch();
    m_welcome->hide();
    // Makes the same switch as showPanel(2). The guide panel has no page pictures until
    // updatePanle runs, hence the call for page 0.
    connect(quickStart, &HClickLabel::clicked, this, [this] {
        m_background->hide();
        m_welcome->hide();
        m_guide->show();
        updatePanle(0, m_value);
    });

    m_guide = new QWidget(root);
    m_guide->setObjectName(QStringLiteral("guidePanel"));
    m_guide->setFixedSize(784, 456);
    auto *guide = new QVBoxLayout(m_guide);
    guide->setSpacing(16);
    guide->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(tr("User guide"), m_guide);
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_20_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    guide->addWidget(title);
    guide->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(3, 3, 3, 3);
    m_previous = new HClickLabel(m_guide);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_previous->setFixedSize(33, 33);
    m_pagePicture = deviceUseHelperPicture(m_guide, 640, 200);
    m_next = new HClickLabel(m_guide);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setFixedSize(33, 33);
    row->addWidget(m_previous);
    row->addWidget(m_pagePicture);
    row->addWidget(m_next);
    guide->addLayout(row);
    m_titlePicture = deviceUseHelperPicture(m_guide, 640, 25);
    m_description = deviceUseHelperPicture(m_guide, 640, 64);
    guide->addWidget(m_titlePicture, 0, Qt::AlignCenter);
    guide->addWidget(m_description, 0, Qt::AlignCenter);

    // The button and its confirmation share a row widget of their own, so updatePanle can hide
    // both with one call on pages other than 0 and still choose between them separately.
    m_autoStartRow = new QWidget(m_guide);
    m_autoStartRow->setFixedSize(640, 35);
    auto *autoRow = new QHBoxLayout(m_autoStartRow);
    autoRow->setContentsMargins(0, 0, 0, 0);
    m_autoStart = new HClickLabel(m_autoStartRow);
    m_autoStart->setObjectName(QStringLiteral("autoStart"));
    m_autoStart->setFixedSize(89, 32);
    m_autoStart->setPixmap(QPixmap(kDeviceUseHelperDir + QStringLiteral("btnBK%1.png").arg(m_suffix)));
    m_autoStart->hide();
    m_autoStartTip = deviceUseHelperPicture(m_autoStartRow, 180, 33);
    m_autoStartTip->setPixmap(QPixmap(kDeviceUseHelperDir + QStringLiteral("btnBKTip%1.png").arg(m_suffix)));
    m_autoStartTip->hide();
    autoRow->addWidget(m_autoStart);
    autoRow->addWidget(m_autoStartTip);
    autoRow->addStretch();
    guide->addWidget(m_autoStartRow, 0, Qt::AlignCenter);
    m_autoStartRow->hide();
    m_tip = deviceUseHelperPicture(m_guide, 640, 18);
    m_tip->setPixmap(QPixmap(kDeviceUseHelperDir + QStringLiteral("tipLabel_0%1.png").arg(m_suffix)));
    m_tip->hide();
    guide->addWidget(m_tip);
    guide->addStretch();
    m_guide->hide();

    // The arrows are disabled at the ends by updatePanle; the checks here and in the next handler
    // keep the page within 0 to LastPage on their own as well.
    connect(m_previous, &HClickLabel::clicked, this, [this] {
        if (m_page > 0)
            updatePanle(m_page - 1, m_value);
    });
    connect(m_next, &HClickLabel::clicked, this, [this] {
        if (m_page < LastPage)
            updatePanle(m_page + 1, m_value);
    });
    connect(m_autoStart, &HClickLabel::clicked, this, &DeviceUseHelperDialog::onAutoStart);
}

// Nothing is left to build here, since the constructor makes both panels and updatePanle fills the
// guide.
void DeviceUseHelperDialog::getView() {}

// Picks the panel to show; call it after construction, when both are still hidden. The welcome
// panel needs the background picture and the guide does without it, so the two are switched
// together.
void DeviceUseHelperDialog::showPanel(int type)
{
    LOG_LINE(QStringLiteral("showPanel %1").arg(type));
    if (type == 0) {
        root->setFixedSize(784, 456);
        m_background->show();
        m_welcome->show();
        m_guide->hide();
    } else if (type == 2) {
        root->setFixedSize(784, 456);
        m_background->hide();
        m_welcome->hide();
        m_guide->show();
        updatePanle(0, m_value);
    }
    updateCloseButton();
}

// Redraws the guide panel for one page and remembers the page for the arrows. The page is not
// clamped, so callers pass 0 to LastPage. For page 2 with an empty suffix the names end in
// desLabelTitle_2.png, desLabel_2.png and midLabel_vorx2_2.png.
void DeviceUseHelperDialog::updatePanle(int page, int value)
{
    m_page = page;
    m_value = value;
    m_titleName = kDeviceUseHelperDir + QStringLiteral("desLabelTitle_%1%2.png").arg(page).arg(m_suffix);
    m_descriptionName = kDeviceUseHelperDir + QStringLiteral("desLabel_%1%2.png").arg(page).arg(m_suffix);
    m_titlePicture->setPixmap(QPixmap(m_titleName));
    m_description->setPixmap(QPixmap(m_descriptionName));
    // The height has to match the description picture, which is stretched to the label. Page 1
    // gets 40 for the empty, _ja and _cn_cantonese suffixes and 60 for the others; pages 0, 2 and
    // 3 get 20.
    int height = 20;
    if (page == 1) {
        const bool shortText = m_suffix.isEmpty() || m_suffix == QLatin1String("_ja")
                               || m_suffix == QLatin1String("_cn_cantonese");
        height = shortText ? 40 : 60;
    }
    m_description->setFixedHeight(height);
    // The last page's picture also depends on the device model, so its name carries shortType()
    // between the page number and the suffix: midLabel_vorx2_3_, then the type, then the suffix.
    if (page == LastPage) {
        m_pageName = kDeviceUseHelperDir
                     + QStringLiteral("midLabel_%1_%2_%3%4.png")
                           .arg(QStringLiteral("vorx2"))
                           .arg(LastPage)
                           .arg(VorxManager::instance()->vorxModel()->shortType())
                           .arg(m_suffix);
        LOG_LINE(QStringLiteral("guide page picture %1").arg(m_pageName));
    } else {
        m_pageName = kDeviceUseHelperDir + QStringLiteral("midLabel_%1_%2%3.png").arg(QStringLiteral("vorx2")).arg(page).arg(m_suffix);
    }
    m_pagePicture->setPixmap(QPixmap(m_pageName));

    // At either end the arrow loses its picture and is disabled, but stays in the row at its fixed
    // 33 by 33, so the page picture does not shift sideways.
    const bool first = page <= 0;
    m_previous->setPixmap(first ? QPixmap() : QPixmap(kDeviceUseHelperDir + QStringLiteral("last.png")));
    m_previous->setEnabled(!first);
    const bool last = page >= LastPage;
    m_next->setPixmap(last ? QPixmap() : QPixmap(kDeviceUseHelperDir + QStringLiteral("next.png")));
    m_next->setEnabled(!last);

    m_autoStartRow->setVisible(page == 0);
    // The row offers the button until automatic start is on, then shows its confirmation.
    const bool autoStartOn = VorxSetting::instance()->getCommonValue(QStringLiteral("switch_record_auto_start"),
                                                                     QStringLiteral("0"))
                             == QLatin1String("1");
    m_autoStart->setVisible(!autoStartOn);
    m_autoStartTip->setVisible(autoStartOn);
}

// The setting is stored before the signal goes out, so a slot that reads it already finds "1".
void DeviceUseHelperDialog::onAutoStart()
{
    VorxSetting::instance()->setCommonValue(QStringLiteral("switch_record_auto_start"), QStringLiteral("1"));
    OpcodeManager::instance()->addEvent(QStringLiteral("K0040"), {{QStringLiteral("state"), tr("Enable")}});
    emit signalRecordAutoStart();
    // updatePanle does not run here, so the swap is made by hand; coming back to page 0 later
    // gives the same result from the stored setting.
    m_autoStart->hide();
    m_autoStartTip->show();
}
