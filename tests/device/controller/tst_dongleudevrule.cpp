// The udev rule the repository ships gives the seat's user exactly the HID nodes of the ids
// the program and the firmware update open, so the two cannot drift apart.

#include "device/controller/VorxManager.h"
#include "platform/udev/DongleUsbIds.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <QtTest>

namespace {

struct UdevMatch
{
    QString key;
    QString op;
    QString value;
};

// The key-operator-value pairs of one rule line; false when anything else is on it.
bool parseUdevLine(const QString &line, QList<UdevMatch> *pairs)
{
    static const QRegularExpression pair(QStringLiteral("^\\s*([A-Z_]+(?:\\{[^}\"]+\\})?)\\s*(==|!=|\\+=|-=|:=|=)\\s*\"([^\"]*)\"\\s*(,|$)"));
    QString rest = line;
    while (!rest.trimmed().isEmpty()) {
        const QRegularExpressionMatch match = pair.match(rest);
        if (!match.hasMatch())
            return false;
        pairs->append({match.captured(1), match.captured(2), match.captured(3)});
        rest = rest.mid(match.capturedLength());
    }
    return !pairs->isEmpty();
}

QString udevValue(const QList<UdevMatch> &pairs, const QString &key, const QString &op)
{
    for (const UdevMatch &p : pairs) {
        if (p.key == key && p.op == op)
            return p.value;
    }
    return QString();
}

// An id as sysfs writes idVendor and idProduct: four lower-case hexadecimal digits.
QString sysfsId(unsigned short id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

} // namespace

class TestDongleUdevRule : public QObject
{
    Q_OBJECT
private:
    QList<QList<UdevMatch>> m_rules;

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(NERBO_UDEV_RULE));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.errorString()));
        int number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++number;
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QList<UdevMatch> pairs;
            QVERIFY2(parseUdevLine(line, &pairs), qPrintable(QStringLiteral("line %1: %2").arg(number).arg(line)));
            m_rules << pairs;
        }
        QVERIFY(!m_rules.isEmpty());
    }

    void theFileSortsBeforeTheSeatRulesThatGrantTheTag()
    {
        // 73-seat-late.rules turns the uaccess tag into the user's ACL; a rule read after it
        // tags the node and grants nothing.
        const QString name = QFileInfo(QStringLiteral(NERBO_UDEV_RULE)).fileName();
        QVERIFY2(name < QLatin1String("73-seat-late.rules"), qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(".rules")));
    }

    void everyRuleTagsTheHidrawNodesOfOneDongleId()
    {
        for (const QList<UdevMatch> &rule : qAsConst(m_rules)) {
            QCOMPARE(udevValue(rule, QStringLiteral("SUBSYSTEM"), QStringLiteral("==")), QStringLiteral("hidraw"));
            QCOMPARE(udevValue(rule, QStringLiteral("TAG"), QStringLiteral("+=")), QStringLiteral("uaccess"));
            // sysfs spells the ids in lower case; "BE57" would never match.
            const QRegularExpression id(QStringLiteral("^[0-9a-f]{4}$"));
            QVERIFY(id.match(udevValue(rule, QStringLiteral("ATTRS{idVendor}"), QStringLiteral("=="))).hasMatch());
            QVERIFY(id.match(udevValue(rule, QStringLiteral("ATTRS{idProduct}"), QStringLiteral("=="))).hasMatch());
            // Nothing wider: no mode, group or owner for everyone.
            for (const UdevMatch &p : rule)
                QVERIFY2(p.key != QLatin1String("MODE") && p.key != QLatin1String("GROUP") && p.key != QLatin1String("OWNER"),
                         qPrintable(p.key));
        }
    }

    void theRuleGrantsTheIdsTheCodeOpens()
    {
        QSet<QString> granted;
        for (const QList<UdevMatch> &rule : qAsConst(m_rules))
            granted << udevValue(rule, QStringLiteral("ATTRS{idVendor}"), QStringLiteral("==")) + QLatin1Char(':')
                           + udevValue(rule, QStringLiteral("ATTRS{idProduct}"), QStringLiteral("=="));

        // The controller opens its ids as text, the firmware module and the second controller
        // as DongleUsbIds' numbers.
        bool vendorOk = false;
        bool productOk = false;
        const unsigned short vendor = VorxManager::usbVendorId().toUShort(&vendorOk, 16);
        const unsigned short product = VorxManager::usbProductId().toUShort(&productOk, 16);
        QVERIFY(vendorOk && productOk);
        QCOMPARE(vendor, DongleUsbIds::VendorId);
        QCOMPARE(product, DongleUsbIds::ProductId);
        const QSet<QString> opened{sysfsId(DongleUsbIds::VendorId) + QLatin1Char(':') + sysfsId(DongleUsbIds::ProductId)};
        QCOMPARE(granted, opened);
    }
};

NERBO_TEST_MAIN(TestDongleUdevRule)
#include "tst_dongleudevrule.moc"
