/*
 * Keeps the touch functions of the left and right side in separate lists, each with an action type
 * and a read-only flag, and makes selectable entries from them. Changing a list recomputes both
 * flags, so setReadonly has to follow the last such change to have a lasting effect.
 */
#include "TouchTypeEntity.h"

#include "core/options/TarvexTouchEntity.h"
#include "device/presets/TouchFunctionName.h"
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"

void TouchTypeEntity::setActionTypes(int left, int right)
{
    m_leftActionType = left;
    m_rightActionType = right;
}

void TouchTypeEntity::setReadonly(bool left, bool right)
{
    m_leftReadonly = left;
    m_rightReadonly = right;
}

// Both appends to the two lists; a function added twice is listed twice.
void TouchTypeEntity::addFunction(int function, int side)
{
    if (side == Left || side == Both)
        m_leftFunctions.append(function);
    if (side == Right || side == Both)
        m_rightFunctions.append(function);
    updateReadonly();
}

void TouchTypeEntity::clearFunctions(int side)
{
    if (side == Left || side == Both)
        m_leftFunctions.clear();
    if (side == Right || side == Both)
        m_rightFunctions.clear();
    updateReadonly();
}

// Both adds nothing, as it names no single list. The entries are created with new and no pointer
// is kept here, so they are left to the caller.
void TouchTypeEntity::functionEntities(QList<ComboxBaseEntity *> &entities, int side) const
{
    if (side == Both)
        return;
    const QList<int> &functions = side == Right ? m_rightFunctions : m_leftFunctions;
    for (int function : functions)
        entities.append(new TarvexTouchEntity(function, touchFunctionName(function)));
}

// Adding a function clears the flag, so a name appears only after a later setReadonly(true, ...)
// and with exactly one function on that side.
QString TouchTypeEntity::readonlyFunctionName(int side) const
{
    if (side == Left && m_leftReadonly && m_leftFunctions.size() == 1)
        return touchFunctionName(m_leftFunctions.first());
    if (side == Right && m_rightReadonly && m_rightFunctions.size() == 1)
        return touchFunctionName(m_rightFunctions.first());
    return QString();
}

QString TouchTypeEntity::toString() const
{
    // One arg call fills all places together, so a "%2" within the info text isn't replaced.
    return QStringLiteral("TouchTypeEntity showinfo=%1 leftActionType=%2 leftReadonly=%3 rightActionType=%4 "
                          "rightReadonly=%5")
        .arg(m_showInfo, enumToString<EquipmentNamespace::TouchKeyType>(m_leftActionType),
             QString::number(int(m_leftReadonly)), enumToString<EquipmentNamespace::TouchKeyType>(m_rightActionType),
             QString::number(int(m_rightReadonly)));
}

// A side without functions has nothing to choose from and becomes read-only.
void TouchTypeEntity::updateReadonly()
{
    m_leftReadonly = m_leftFunctions.isEmpty();
    m_rightReadonly = m_rightFunctions.isEmpty();
}
