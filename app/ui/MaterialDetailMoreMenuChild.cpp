/*
 * Nests a rounded panel in see-through layers and puts two like rows into it, each a check label
 * and a text. Clicks leave as an index, while the check marks come only from the stored setting.
 * Building the menu reads no setting, so both marks stay empty until fromSettingInit() runs; the
 * owner calls it after setting the key, and again whenever the stored value changes.
 */
#include "ui/MaterialDetailMoreMenuChild.h"

#include "core/settings/VorxSetting.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MaterialDetailMoreMenuChild::MaterialDetailMoreMenuChild(QWidget *parent) : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Makes the menu itself see-through, so the panel's rounded corners are not set in an opaque
    // rectangle.
    setStyleSheet(QStringLiteral("background:transparent"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *effect = new QWidget(this);
    effect->setObjectName(QStringLiteral("effect"));
    effect->setStyleSheet(QStringLiteral("QWidget#effect{background: transparent;}"));
    auto *shadow = new QGraphicsDropShadowEffect(effect);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 0, 0));
    effect->setGraphicsEffect(shadow);
    outer->addWidget(effect);

    auto *effectLayout = new QVBoxLayout(effect);
    effectLayout->setContentsMargins(0, 0, 0, 0);
    effectLayout->setSpacing(0);
    auto *panel = new QWidget(effect);
    panel->setObjectName(QStringLiteral("root"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#root{background: #EEEEEE;border-radius: 8px;}"));
    effectLayout->addWidget(panel);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    ClickWidget *defaultEntry = addEntry(panel, tr("Default"), &m_defaultCheck);
    ClickWidget *wideEntry = addEntry(panel, tr("Wide"), &m_wideCheck);
    column->addWidget(defaultEntry);
    column->addWidget(wideEntry);

    // The index agrees with the setting: fromSettingInit() reads "0" as this entry, anything else
    // as the other.
    connect(defaultEntry, &ClickWidget::clicked, this, [this] { emit sg_clicked(0); });
    connect(wideEntry, &ClickWidget::clicked, this, [this] { emit sg_clicked(1); });
}

// Makes one row and hands its check label back through check, which must not be null. The row is
// only parented to the panel; the caller puts it into the column. The label keeps its 16 x 16
// space without a picture, so the texts stay aligned whichever row is checked.
ClickWidget *MaterialDetailMoreMenuChild::addEntry(QWidget *panel, const QString &text, HLabel **check)
{
    auto *entry = new ClickWidget(panel);
    // Both rows carry this name, so a search by object name cannot tell them apart. The style
    // rules do not clash, as each row has its own sheet.
    entry->setObjectName(QStringLiteral("wide"));
    entry->setFixedSize(152, 32);
    entry->setStyleSheet(QStringLiteral(
        "QWidget#wide{background: rgba(0, 0, 0, 0);border-radius: 6px;}QWidget#wide::hover{background: #CCCCCC;}"));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(8);
    *check = new HLabel(entry);
    (*check)->setFixedSize(16, 16);
    row->addWidget(*check);
    auto *label = new QLabel(text, entry);
    label->setFixedHeight(20);
    label->setProperty("class", QStringLiteral("t_14"));
    label->setStyleSheet(QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);color: #111111;}QLabel::disabled{color: #999999;}"));
    row->addWidget(label);
    return entry;
}

void MaterialDetailMoreMenuChild::fromSettingInit()
{
    // The fallback "0" makes a missing value count as "Default". The comparison is with that exact
    // text, so a stored "1", "00" or empty string checks "Wide".
    const bool isDefault = VorxSetting::instance()->getCommonValue(m_settingKey, QStringLiteral("0")) == QLatin1String("0");
    const QPixmap check(QStringLiteral(":/img/Resources/image/ic_check.png"));
    // Both labels are set on each call, one of them to an empty pixmap, so a repeated call moves
    // the mark instead of leaving two.
    m_defaultCheck->setPixmap(isDefault ? check : QPixmap());
    m_wideCheck->setPixmap(isDefault ? QPixmap() : check);
}
