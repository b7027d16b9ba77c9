#pragma once

#include <QObject>
#include <QString>

// The names of the screens, as key texts ("DEVICE", "MAIN", ...) and values.
class ViewNameEnumClass
{
    Q_GADGET
public:
    enum ViewNameEnum {
        DEVICE = 0,
        MATERIAL = 1,
        MATERIALLIST = 2,
        MATERIALAI = 3,
        SETTING = 4,
        RECORD = 5,
        LOGIN = 6,
        MAIN = 7,
        SUSPEND = 8,
        FIRMWAREUPGRADE = 10,
    };
    Q_ENUM(ViewNameEnum)

    ViewNameEnumClass() = delete;
};

// The value of a screen's key text; -1 for an unknown one.
int viewNameToEnum(const QString &name);
