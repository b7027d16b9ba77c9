/*
 * Builds a two-button panel once and then moves one of two settings into the other. Keeping copies
 * the current scale over the last kept one; restoring copies the last kept one back over the
 * current scale and schedules a restart. Both close the popup first, and from then on use only
 * local values and shared services. The panel builder is static and uses no dialog state, so it
 * can fill another panel too.
 */
#include "ui/DisplayScaleRestoreDialog.h"

#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "ui/ProgramRestart.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

DisplayScaleRestoreDialog::DisplayScaleRestoreDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DisplayScaleRestoreDialog"));
    root->setFixedSize(416, 192);
}

// The buttons may come without a parent: setParent hands them to the panel, which then deletes
// them. Connecting their clicks is left to the caller, as is the object name of the secondary
// button.
void DisplayScaleRestoreDialog::buildPanel(QWidget *panel, const QString &title, const QString &text,
                                           QPushButton *secondary, QPushButton *primary)
{
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *heading = new QLabel(title, panel);
    heading->setObjectName(QStringLiteral("title"));
    heading->setProperty("class", "t_16_m");
    heading->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(heading);
    column->addSpacing(8);

    auto *message = new QLabel(text, panel);
    message->setObjectName(QStringLiteral("message"));
    message->setProperty("class", "t_14");
    message->setStyleSheet(QStringLiteral("color: #333333;"));
    message->setWordWrap(true);
    // Clear of the close icon in the panel's top-right corner.
    message->setContentsMargins(0, 0, 32, 0);
    column->addWidget(message);
    // 32 px above the buttons, down to 8 where the message needs the room in the fixed panel
    // (a wrapped text keeps its height; the spacer gives way).
    column->addSpacing(8);
    // Together with the fixed 8 above it this makes the 32 px gap. The Maximum policy lets it
    // shrink from 24 to 0 but not grow.
    column->addItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Maximum));

    secondary->setParent(panel);
    secondary->setProperty("class", "t_13");
    // Without this the secondary button would become the default whenever it has the focus, and
    // Return would trigger it instead of the primary one.
    secondary->setAutoDefault(false);
    secondary->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: transparent;color: #111111;border: 0.5px solid rgba(0, 0, 0, "
        "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);}"
        "QPushButton:pressed{background: rgba(0, 0, 0, 0.08);}"));
    primary->setParent(panel);
    primary->setObjectName(QStringLiteral("submit"));
    primary->setProperty("class", "t_13");
    primary->setFixedHeight(32);
    primary->setDefault(true);
    primary->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: #086DE6;color: #EEEEEE;border-radius: 6px;}"
        "QPushButton:hover{background: #4F9AF6;}"));

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(secondary);
    row->addSpacing(16);
    row->addWidget(primary);
    column->addLayout(row);
}

void DisplayScaleRestoreDialog::getView()
{
    // A second call would add another set of widgets to the same root.
    if (m_built)
        return;
    m_built = true;
    auto *restoreButton = new QPushButton(tr("Restore to original settings"));
    restoreButton->setObjectName(QStringLiteral("restore"));
    auto *keep = new QPushButton(tr("Application"));
    buildPanel(root, tr("Display effect settings"),
               tr("This is the display effect after you change the display ratio. Do you want to apply the new "
                  "display ratio?"),
               restoreButton, keep);
    connect(restoreButton, &QPushButton::clicked, this, &DisplayScaleRestoreDialog::restore);
    connect(keep, &QPushButton::clicked, this, &DisplayScaleRestoreDialog::closePop);
}

// Overriding closePop makes every way of closing that goes through it count as keeping the scale.
// Afterwards both settings hold the same value, so a later restore has this scale to return to.
void DisplayScaleRestoreDialog::closePop()
{
    BasePopupDialog::closePop();
    VorxSetting *settings = VorxSetting::instance();
    const QString scale = settings->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValue),
                                                   QLatin1String(SettingKeys::DisplayScaleValueDefault));
    LOG_LINE(QStringLiteral("save last scale: ") + scale);
    settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValueLast), scale);
}

void DisplayScaleRestoreDialog::restore()
{
    // Closed without the keep step, which would overwrite the scale restored here.
    BasePopupDialog::closePop();
    VorxSetting *settings = VorxSetting::instance();
    const QString scale = settings->getSystemValue(QLatin1String(SettingKeys::DisplayScaleValueLast),
                                                   QLatin1String(SettingKeys::DisplayScaleValueLastDefault));
    LOG_LINE(QStringLiteral("restore scale: ") + scale);
    settings->setSystemValue(QLatin1String(SettingKeys::DisplayScaleValue), scale);
    // The timer has no receiver object, so it still fires when the dialog has been deleted within
    // the half second.
    QTimer::singleShot(500, &ProgramRestart::restart);
}
