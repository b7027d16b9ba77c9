#pragma once

#include "device/model/IModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Base of the dongle and earbud models. A subclass changes a property and then
// calls notify(); the change is announced only for registered properties.
class EquipmentModel : public QObject, public IModelNamespace::IModel
{
    Q_OBJECT
    Q_INTERFACES(IModelNamespace::IModel)
public:
    explicit EquipmentModel(QObject *parent = nullptr);
    ~EquipmentModel() override;

signals:
    void notifyPropertyChanged(QString propertyName, QVariant oldValue, QVariant newValue) override;
    void notifyPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue) override;

public slots:
    void registerProperty(QString propertyName) override;
    void unRegisterProperty(QString propertyName) override;
    void registerPropertyID(int propertyID) override;
    void unRegisterPropertyID(int propertyID) override;

protected slots:
    void notify(QString propertyName, QVariant oldValue, QVariant newValue);
    void notify(int propertyID, QVariant oldValue, QVariant newValue);

private:
    QList<QString> m_propertyNames;
    QList<int> m_propertyIDs;
};
