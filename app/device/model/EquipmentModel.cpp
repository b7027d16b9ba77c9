/*
 * Keeps two lists of watched properties, one by name and one by number, and passes a change on as
 * a signal only if its key is in the matching list. The lists are independent: registering a
 * number does not let through changes reported by name.
 */
#include "device/model/EquipmentModel.h"

EquipmentModel::EquipmentModel(QObject *parent)
    : QObject(parent)
{
}

EquipmentModel::~EquipmentModel() = default;

void EquipmentModel::registerProperty(QString propertyName)
{
    if (!m_propertyNames.contains(propertyName))
        m_propertyNames.append(propertyName);
}

void EquipmentModel::unRegisterProperty(QString propertyName)
{
    // A name is stored at most once, so one removal undoes any number of registrations.
    m_propertyNames.removeOne(propertyName);
}

void EquipmentModel::registerPropertyID(int propertyID)
{
    if (!m_propertyIDs.contains(propertyID))
        m_propertyIDs.append(propertyID);
}

void EquipmentModel::unRegisterPropertyID(int propertyID)
{
    m_propertyIDs.removeOne(propertyID);
}

void EquipmentModel::notify(QString propertyName, QVariant oldValue, QVariant newValue)
{
    if (m_propertyNames.contains(propertyName))
        emit notifyPropertyChanged(propertyName, oldValue, newValue);
}

void EquipmentModel::notify(int propertyID, QVariant oldValue, QVariant newValue)
{
    if (m_propertyIDs.contains(propertyID))
        emit notifyPropertyIDChanged(propertyID, oldValue, newValue);
}
