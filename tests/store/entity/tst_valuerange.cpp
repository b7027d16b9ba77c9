#include "store/entity/ValueRange.h"
#include "support/TestMain.h"


Q_DECLARE_METATYPE(QList<ValueRange>)

namespace {

QString show(const QList<ValueRange> &ranges)
{
    QStringList parts;
    for (const ValueRange &r : ranges)
        parts << r.toString() + (r.isValid() ? QString() : QStringLiteral("!"));
    return parts.join(QLatin1Char(' '));
}

QList<ValueRange> ranges(std::initializer_list<std::pair<qint64, qint64>> bounds)
{
    QList<ValueRange> list;
    for (const auto &b : bounds)
        list.append(ValueRange(b.first, b.second));
    return list;
}

} // namespace

class TestValueRange : public QObject
{
    Q_OBJECT
private slots:
    // QFETCH copies its values and a copy computes its flags anew, so the flags are checked
    // on ranges built here.
    void flags()
    {
        const ValueRange def;
        QCOMPARE(def.isEmpty(), false);
        QCOMPARE(def.isValid(), false);
        QCOMPARE(def.length(), 0);
        QVERIFY(def.contains(-1));
        const ValueRange copy(def);
        QCOMPARE(copy.isEmpty(), true);
        QCOMPARE(copy.isValid(), true);
        QCOMPARE(copy.length(), 1);
        ValueRange assigned;
        assigned = def;
        QVERIFY(assigned.isValid());

        const ValueRange reversed(7, 3);
        QVERIFY(!reversed.isEmpty());
        QVERIFY(!reversed.isValid());
        QCOMPARE(reversed.length(), 0);
        for (int p = 0; p < 10; ++p)
            QVERIFY(!reversed.contains(p));

        const ValueRange one(5, 5);
        QVERIFY(one.isEmpty() && one.isValid() && one.contains(5));
        QCOMPARE(ValueRange(0, 4294967296LL).length(), 1);

        ValueRange self(3, 8);
        self = self;
        QCOMPARE(self.toString(), QStringLiteral("3-8"));
    }

    void relations_data()
    {
        QTest::addColumn<ValueRange>("a");
        QTest::addColumn<ValueRange>("b");
        QTest::addColumn<QString>("intersected");
        QTest::addColumn<bool>("intersects");
        QTest::addColumn<bool>("less");
        QTest::newRow("overlap") << ValueRange(1, 5) << ValueRange(4, 9) << "4-5" << true << false;
        QTest::newRow("touch at one position") << ValueRange(1, 5) << ValueRange(5, 9) << "5-5" << true << true;
        QTest::newRow("apart") << ValueRange(1, 5) << ValueRange(6, 9) << "0--1!" << false << true;
        QTest::newRow("adjacent") << ValueRange(1, 4) << ValueRange(5, 9) << "0--1!" << false << true;
        QTest::newRow("crossing") << ValueRange(1, 6) << ValueRange(5, 9) << "5-6" << true << false;
        QTest::newRow("equal") << ValueRange(3, 3) << ValueRange(3, 3) << "3-3" << true << true;
    }
    void relations()
    {
        QFETCH(ValueRange, a);
        QFETCH(ValueRange, b);
        QFETCH(QString, intersected);
        QFETCH(bool, intersects);
        QFETCH(bool, less);
        QCOMPARE(show({a.intersected(b)}), intersected);
        QCOMPARE(a.intersects(b), intersects);
        QCOMPARE(a < b, less);
    }

    void combinations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ValueRange>("self");
        QTest::addColumn<QList<ValueRange>>("list");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cut middle") << "cut" << ValueRange(3, 4) << ranges({{1, 9}}) << "1-2 5-9";
        QTest::newRow("cut left edge") << "cut" << ValueRange(1, 4) << ranges({{1, 9}}) << "5-9";
        QTest::newRow("cut all") << "cut" << ValueRange(1, 9) << ranges({{1, 9}}) << "0--1!";
        QTest::newRow("cut larger") << "cut" << ValueRange(0, 10) << ranges({{1, 9}}) << "";
        QTest::newRow("cut each") << "each" << ValueRange(3, 4) << ranges({{1, 9}, {20, 30}, {3, 4}})
                                  << "1-2 5-9 20-30";
        QTest::newRow("cut each of nothing") << "each" << ValueRange(3, 4) << QList<ValueRange>() << "3-4";
        QTest::newRow("cut each overlapping only") << "each" << ValueRange(3, 4) << ranges({{4, 8}}) << "4-8";
        QTest::newRow("unite middle") << "unite" << ValueRange(5, 6) << ranges({{1, 2}, {4, 4}, {8, 9}})
                                      << "1-2 4-6 8-9";
        QTest::newRow("unite touching") << "unite" << ValueRange(3, 4) << ranges({{5, 7}}) << "3-7";
        QTest::newRow("unite after") << "unite" << ValueRange(10, 12) << ranges({{1, 2}, {4, 5}}) << "1-2 4-5 10-12";
        QTest::newRow("unite before") << "unite" << ValueRange(0, 1) << ranges({{4, 5}, {8, 9}}) << "0-1 4-5 8-9";
        QTest::newRow("unite bridging") << "unite" << ValueRange(3, 7) << ranges({{1, 2}, {8, 9}}) << "1-9";
        QTest::newRow("unite with nothing") << "unite" << ValueRange(1, 1) << QList<ValueRange>() << "1-1";
    }
    void combinations()
    {
        QFETCH(QString, operation);
        QFETCH(ValueRange, self);
        QFETCH(QList<ValueRange>, list);
        QFETCH(QString, expected);
        QList<ValueRange> result;
        if (operation == QLatin1String("cut"))
            result = self.cutFrom(list.first());
        else if (operation == QLatin1String("each"))
            result = self.cutFromEach(list);
        else
            result = self.united(list);
        QCOMPARE(show(result), expected);
    }

    void withinAndContains()
    {
        QVERIFY(ValueRange(2, 3).isWithin(ValueRange(1, 9)));
        QVERIFY(ValueRange(1, 9).isWithin(ValueRange(1, 9)));
        QVERIFY(!ValueRange(0, 3).isWithin(ValueRange(1, 9)));
        QVERIFY(ValueRange(1, 9).contains(9));
        QVERIFY(!ValueRange(1, 9).contains(10));
    }
};

NERBO_TEST_MAIN(TestValueRange)
#include "tst_valuerange.moc"
