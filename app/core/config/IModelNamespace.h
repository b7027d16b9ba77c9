#pragma once

#include <QObject>
#include <QVariant>

namespace IModelNamespace {

// Registration of callables per property id: a model that announces a property id
// calls every callable registered for it with the matching part of its state.
class IModelEv
{
public:
    // Adds a registration of the callable for the id under the receiver.
    virtual void registerPropertyID(int propertyID, QObject *receiver, QVariant callable) = 0;
    // Removes the receiver's registrations for the id, or all of them for -1.
    virtual void unRegisterPropertyID(QObject *receiver, int propertyID) = 0;
    // Calls the callables registered for the id.
    virtual void notifyPropertyIDChanged(int propertyID) = 0;

protected:
    ~IModelEv() = default;
};

} // namespace IModelNamespace

Q_DECLARE_INTERFACE(IModelNamespace::IModelEv, "IModelEv")
