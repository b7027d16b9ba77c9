#pragma once

#include <QString>

// The earbud model codes (key texts of EquipmentNamespace::EquipmentType) that the second
// device controller maps to a relayed-frame layout and an ear type.
namespace DeviceModelCodes {

extern const QString H21;
extern const QString H22;
extern const QString H23;
extern const QString H24;
extern const QString H25;
extern const QString H26;
extern const QString H28;
extern const QString H41;
extern const QString J27;
extern const QString L44;

} // namespace DeviceModelCodes
