/*
 * Looks the key up in the enum's meta-object, so a new enumerator is found without a table here.
 */
#include "ui/ViewNameEnum.h"

#include <QMetaEnum>

int viewNameToEnum(const QString &name)
{
    const QMetaObject &meta = ViewNameEnumClass::staticMetaObject;
    const int index = meta.indexOfEnumerator("ViewNameEnum");
    if (index < 0)
        return -1;
    bool ok = false;
    const int value = meta.enumerator(index).keyToValue(name.toLocal8Bit().constData(), &ok);
    return ok ? value : -1;
}
