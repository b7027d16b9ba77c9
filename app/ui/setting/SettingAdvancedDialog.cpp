/*
 * Ties one check box to one stored setting. getView reads the setting into the box with signals
 * blocked, while a toggle by the user runs on_autoStopRecordClick, which writes it back at once,
 * so there is no separate save step. Call getView before showing the dialog, since the constructor
 * does not read the setting.
 */
#include "ui/setting/SettingAdvancedDialog.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "ui/setting/SettingCheckStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

SettingAdvancedDialog::SettingAdvancedDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("SettingAdvancedDialog"));
    root->setFixedSize(416, 160);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Advanced settings"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", "t_16_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(18);

    m_box = new QCheckBox(tr("Auto finish recording"), root);
    m_box->setObjectName(QStringLiteral("setting_music_record_sub_model"));
    m_box->setFixedHeight(20);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setLayoutDirection(Qt::LeftToRight);
    m_box->setProperty("class", "t_14");
    m_box->setStyleSheet(SettingCheckStyle::checkBox());
    column->addWidget(m_box);
    column->addSpacing(8);

    auto *note = new QLabel(tr("Recording is automatically finished when the system detects that a call ends."), root);
    note->setObjectName(QStringLiteral("setting_language_name"));
    note->setStyleSheet(QStringLiteral("color: #555555;"));
    note->setProperty("class", "t_12");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch();

    connect(m_box, &QCheckBox::toggled, this, &SettingAdvancedDialog::on_autoStopRecordClick);
}

// Compares with exactly "1", so any other text leaves the box unchecked. The default is passed
// along for a setting without a stored value.
void SettingAdvancedDialog::getView()
{
    const QString stored = VorxSetting::instance()->getCommonValue(
        QLatin1String(SettingKeys::SettingAutoStopRecord), QLatin1String(SettingKeys::SettingAutoStopRecordDefault));
    // Showing the stored value is no change of it: an odd stored text stays as it is.
    const QSignalBlocker blocker(m_box);
    m_box->setChecked(stored == QLatin1String("1"));
}

// The texts written here must match the comparison in getView, or the choice would be lost at the
// next reading.
void SettingAdvancedDialog::on_autoStopRecordClick(bool checked)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::SettingAutoStopRecord),
                                            checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Only hides, so the same dialog can be shown again after another getView.
void SettingAdvancedDialog::closePop()
{
    hide();
}
