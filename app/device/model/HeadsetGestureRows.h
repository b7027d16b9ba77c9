#pragma once

#include "device/presets/TouchTypeEntity.h"
#include "device/equipment/EquipmentNamespace.h"

#include <QList>

// The touch-gesture rows the earbud settings show for an earbud model, in display
// order; empty for a model without touch settings. Labels are translated in the
// "HeadsetModel" context.
QList<TouchTypeEntity> headsetGestureRows(EquipmentNamespace::EquipmentType type);
