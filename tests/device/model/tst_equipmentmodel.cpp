/*
 * Checks when EquipmentModel announces a property change and what the announcement carries. A
 * probe subclass makes the protected notify() callable, so most tests register a property by id or
 * by name, call notify() and count emissions with a QSignalSpy, which records only what is sent
 * after it is constructed. The last test goes through the IModel interface instead and listens
 * with a connected lambda.
 */
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/EquipmentModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>

namespace {

// Exposes the protected announce path the way a model subclass uses it.
class ProbeModel : public EquipmentModel
{
public:
    using EquipmentModel::notify;
};

} // namespace

class TestEquipmentModel : public QObject
{
    Q_OBJECT
private slots:
    // Rows hold the ids to register, then the ids to unregister, then whether a STATUS change must
    // get through.
    void registrationDecidesAnnouncement_data()
    {
        QTest::addColumn<QList<int>>("registered");
        QTest::addColumn<QList<int>>("unregistered");
        QTest::addColumn<bool>("announced");
        const int id = EquipmentNamespace::STATUS;
        QTest::newRow("never registered") << QList<int>{} << QList<int>{} << false;
        QTest::newRow("registered") << QList<int>{id} << QList<int>{} << true;
        // Registrations are not counted: STATUS added twice and removed once is gone, so the
        // expected number of signals is 0.
        QTest::newRow("twice then once off") << QList<int>{id, id} << QList<int>{id} << false;
        QTest::newRow("other id off") << QList<int>{id} << QList<int>{EquipmentNamespace::MAC} << true;
    }

    void registrationDecidesAnnouncement()
    {
        QFETCH(QList<int>, registered);
        QFETCH(QList<int>, unregistered);
        QFETCH(bool, announced);

        ProbeModel model;
        for (int id : registered)
            model.registerPropertyID(id);
        for (int id : unregistered)
            model.unRegisterPropertyID(id);

        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.notify(int(EquipmentNamespace::STATUS), QVariant(1), QVariant(2));
        QCOMPARE(spy.count(), announced ? 1 : 0);
        if (announced) {
            const QList<QVariant> args = spy.takeFirst();
            QCOMPARE(args.at(0).toInt(), int(EquipmentNamespace::STATUS));
            QCOMPARE(args.at(1).toInt(), 1);
            QCOMPARE(args.at(2).toInt(), 2);
        }
    }

    // The base never compares: equal values are the setter's business.
    void equalValuesAreAnnounced()
    {
        ProbeModel model;
        model.registerPropertyID(EquipmentNamespace::MUTE);
        QSignalSpy spy(&model, &EquipmentModel::notifyPropertyIDChanged);
        model.notify(int(EquipmentNamespace::MUTE), QVariant(true), QVariant(true));
        QCOMPARE(spy.count(), 1);
    }

    // A property registered by name does not open the id path. Only the name "mac" is registered,
    // so the later notify() with the MAC id must stay silent. Registering the name twice still
    // gives one signal per change, and one removal is enough to silence it.
    void namesAndIdsAreSeparate()
    {
        ProbeModel model;
        model.registerProperty(QStringLiteral("mac"));
        model.registerProperty(QStringLiteral("mac"));
        QSignalSpy names(&model, &EquipmentModel::notifyPropertyChanged);
        QSignalSpy ids(&model, &EquipmentModel::notifyPropertyIDChanged);

        model.notify(QStringLiteral("mac"), QVariant(QString()), QVariant(QStringLiteral("a")));
        model.notify(int(EquipmentNamespace::MAC), QVariant(), QVariant());
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.first().at(0).toString(), QStringLiteral("mac"));
        QCOMPARE(names.first().at(2).toString(), QStringLiteral("a"));
        QCOMPARE(ids.count(), 0);

        model.unRegisterProperty(QStringLiteral("mac"));
        model.notify(QStringLiteral("mac"), QVariant(), QVariant());
        QCOMPARE(names.count(), 1);
    }

    // Emitting through the interface is the same signal the receivers connect to.
    void interfacePathReachesReceivers()
    {
        ProbeModel model;
        QObject *object = &model;
        auto *iface = qobject_cast<IModelNamespace::IModel *>(object);
        QVERIFY(iface);
        QVERIFY(model.qt_metacast("EquipmentModel") == &model);
        // The interface is a separate base, so its address may differ from that of the model. The
        // metacast has to return the adjusted pointer, not merely a non-null one.
        QVERIFY(model.qt_metacast("IModel") == static_cast<void *>(iface));

        QList<int> received;
        connect(&model, &EquipmentModel::notifyPropertyIDChanged, this,
                [&received](int id, const QVariant &, const QVariant &newValue) {
                    received << id << newValue.toInt();
                });
        iface->registerPropertyID(EquipmentNamespace::EQ);
        // This calls the signal itself through the interface pointer, not notify(); the lambda
        // connected on the concrete class must receive id and value.
        iface->notifyPropertyIDChanged(EquipmentNamespace::EQ, QVariant(), QVariant(3));
        QCOMPARE(received, (QList<int>{int(EquipmentNamespace::EQ), 3}));
    }
};

NERBO_TEST_MAIN(TestEquipmentModel)
#include "tst_equipmentmodel.moc"
