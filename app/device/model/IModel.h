#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace IModelNamespace {

// Observable device state: a registry of announced properties and the two
// change announcements. Objects are destroyed through their QObject side.
class IModel
{
public:
    virtual void registerProperty(QString propertyName) = 0;
    virtual void unRegisterProperty(QString propertyName) = 0;
    virtual void registerPropertyID(int propertyID) = 0;
    virtual void unRegisterPropertyID(int propertyID) = 0;
    virtual void notifyPropertyChanged(QString propertyName, QVariant oldValue, QVariant newValue) = 0;
    virtual void notifyPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue) = 0;

protected:
    ~IModel() = default;
};

} // namespace IModelNamespace

Q_DECLARE_INTERFACE(IModelNamespace::IModel, "IModel")
