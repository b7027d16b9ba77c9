/*
 * Builds the speaker-count choices on the heap, and looks one up by making the full list and
 * deleting all but the match.
 */
#include "store/entity/RoleCountEntity.h"

#include <QCoreApplication>

namespace {
QString autoText()
{
    return QCoreApplication::translate("RoleCountEntity", "Auto");
}
} // namespace

RoleCountEntity::RoleCountEntity(const QString &name, qint16 count) : ComboxBaseEntity(name), count(count) {}

QList<RoleCountEntity *> RoleCountEntity::options()
{
    QList<RoleCountEntity *> list{new RoleCountEntity(autoText(), 0)};
    for (qint16 n = 2; n <= 9; ++n)
        list.append(new RoleCountEntity(QString::number(n), n));
    return list;
}

RoleCountEntity *RoleCountEntity::fromValue(const QString &value)
{
    // Text that is no number gives 0 and so picks the automatic entry.
    const int wanted = value.toInt(nullptr, 10);
    RoleCountEntity *found = nullptr;
    const QList<RoleCountEntity *> all = options();
    for (RoleCountEntity *option : all) {
        if (!found && option->count == wanted)
            found = option;
        else
            delete option;
    }
    // For "1" or "12" no count matches, so every option has been deleted by now and a fresh entry
    // is made.
    return found ? found : new RoleCountEntity(autoText(), 0);
}
