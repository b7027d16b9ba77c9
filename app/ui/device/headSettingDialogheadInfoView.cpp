/*
 * Fills the six labels of the earbud info page from the connected device's model. The constructor
 * subscribes to the model, lays out two blocks through buildBlock(), which stores the label
 * pointers in the member arrays, and then calls refresh() for the first values. Later, a property
 * report with the SN or HW_VERSION ID runs refresh() again, which re-reads all six values and
 * ignores the ones carried by the signal.
 */
#include "ui/device/headSettingDialogheadInfoView.h"

#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "ui/device/DeviceDialogParts.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// The test is a substring match, so "-1" and "-1.-1.-1" both become the notice, while "1.0.3"
// passes unchanged. An empty version also passes and leaves its label blank.
QString headInfoVersion(const QString &version)
{
    return version.contains(QLatin1String("-1")) ? QObject::tr("No information available") : version;
}

} // namespace

headSettingDialogheadInfoView::headSettingDialogheadInfoView(QWidget *parent)
    : QWidget(parent)
{
    connect(VorxManager::instance()->vorxModel()->connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &headSettingDialogheadInfoView::onConnectDevicePropertyIDChanged);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(buildBlock(QStringLiteral(":/img/Resources/image/deviceView/headInfo_device_sn.png"), tr("SN:"), m_serials));
    row->addStretch();
    row->addWidget(buildBlock(QStringLiteral(":/img/Resources/image/deviceView/headInfo_device_version.png"),
                              tr("Firmware version"), m_versions));
    // Both buildBlock() calls must come first, because refresh() writes through label pointers
    // that are null until then.
    refresh();
}

// The values argument must point to at least three elements. They are filled in the order left,
// right, case, which refresh() relies on by index. The labels are children of the block, so the
// member arrays only borrow them.
QWidget *headSettingDialogheadInfoView::buildBlock(const QString &icon, const QString &heading, QLabel **values)
{
    auto *block = new QWidget(this);
    auto *row = new QHBoxLayout(block);
    row->setSpacing(12);
    row->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(block);
    picture->setFixedSize(32, 32);
    picture->setScaledContents(true);
    picture->setStyleSheet(QStringLiteral("background: transparent;"));
    picture->setPixmap(QPixmap(icon));
    row->addWidget(picture, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->setContentsMargins(0, 6, 0, 6);
    column->addWidget(deviceDialogText(block, heading, "t_14", "#555555", 20));
    const QString captions[3] = {tr("Left:"), tr("Right:"), tr("Charging case:")};
    for (int side = 0; side < 3; ++side) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *caption = deviceDialogText(block, captions[side], "t_14", "#333333", 20);
        caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values[side] = deviceDialogText(block, QString(), "t_14", "#555555", 20);
        values[side]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(caption);
        line->addWidget(values[side]);
        line->addStretch();
        column->addLayout(line);
    }
    row->addLayout(column);
    return block;
}

void headSettingDialogheadInfoView::refresh()
{
    HeadsetModel *earbuds = VorxManager::instance()->vorxModel()->connectDevice();
    m_serials[0]->setText(earbuds->leftSn());
    m_serials[1]->setText(earbuds->rightSn());
    m_serials[2]->setText(earbuds->boxSn());
    const HeadsetVersionBean *versions = earbuds->verInfo();
    m_versions[0]->setText(headInfoVersion(versions->leftVersion));
    m_versions[1]->setText(headInfoVersion(versions->rightVersion));
    m_versions[2]->setText(headInfoVersion(versions->boxVersion));
}

void headSettingDialogheadInfoView::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(oldValue)
    Q_UNUSED(newValue)
    if (propertyID == int(EquipmentNamespace::SN) || propertyID == int(EquipmentNamespace::HW_VERSION))
        refresh();
}
