#pragma once

#include <QMenu>
#include <QString>

class ClickWidget;
class HLabel;

// The two-entry page-width pop-up, "Default" and "Wide", with a check mark on the choice
// stored under its settings key (group "common"). It reports a click (sg_clicked) and
// neither stores the choice nor closes itself: its owner does both. GUI thread only.
class MaterialDetailMoreMenuChild : public QMenu
{
    Q_OBJECT
public:
    explicit MaterialDetailMoreMenuChild(QWidget *parent = nullptr);

    // The key read by fromSettingInit; "material_width_type" until the owner sets another.
    QString settingKey() const { return m_settingKey; }
    void setSettingKey(const QString &key) { m_settingKey = key; }
    // Checks "Default" when the stored value is "0" (also when absent), else "Wide".
    void fromSettingInit();

signals:
    // 0 Default, 1 Wide.
    void sg_clicked(int type);

private:
    ClickWidget *addEntry(QWidget *panel, const QString &text, HLabel **check);

    QString m_settingKey = QStringLiteral("material_width_type");
    HLabel *m_defaultCheck = nullptr; // child
    HLabel *m_wideCheck = nullptr;    // child
};
