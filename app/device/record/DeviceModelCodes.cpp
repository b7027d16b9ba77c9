/*
 * Defines each model code once, so that the layout table in ConnectDeviceCache.cpp can refer to
 * them; the header's extern declarations give these constants external linkage.
 */
#include "device/record/DeviceModelCodes.h"

namespace DeviceModelCodes {

const QString H21 = QStringLiteral("H21");
const QString H22 = QStringLiteral("H22");
const QString H23 = QStringLiteral("H23");
const QString H24 = QStringLiteral("H24");
const QString H25 = QStringLiteral("H25");
const QString H26 = QStringLiteral("H26");
const QString H28 = QStringLiteral("H28");
const QString H41 = QStringLiteral("H41");
const QString J27 = QStringLiteral("J27");
const QString L44 = QStringLiteral("L44");

} // namespace DeviceModelCodes
