#include "store/entity/OpCodeEntity.h"
#include "store/entity/RecordCategoryEntity.h"
#include "store/entity/RecordTodoEntity.h"
#include "store/entity/RoleCountEntity.h"

#include <memory>
#include "support/TestMain.h"

class TestSmallEntities : public QObject
{
    Q_OBJECT
private slots:
    void todoRows_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("readChecked");
        QTest::addColumn<int>("readSort");
        QTest::addColumn<QString>("writtenChecked");
        QTest::newRow("two reads as checked") << "2" << "3" << true << 3 << "1";
        QTest::newRow("zero") << "0" << "-1" << false << -1 << "0";
        QTest::newRow("sort keeps low 16 bits") << "1" << "70000" << true << 4464 << "1";
        QTest::newRow("not numbers") << "yes" << "x" << false << 0 << "0";
    }
    void todoRows()
    {
        QFETCH(QString, checked);
        QFETCH(QString, sort);
        QFETCH(bool, readChecked);
        QFETCH(int, readSort);
        QFETCH(QString, writtenChecked);
        RecordTodoEntity item;
        item.children.append(RecordTodoEntity());
        item.fromRow({{QStringLiteral("RECORDREMOTEID"), QStringLiteral("r1")},
                      {QStringLiteral("ID"), QStringLiteral("t1")},
                      {QStringLiteral("PID"), QString()},
                      {QStringLiteral("TEXT"), QStringLiteral("it's done")},
                      {QStringLiteral("CHECKED"), checked},
                      {QStringLiteral("SORT"), sort}});
        QCOMPARE(item.CHECKED, readChecked);
        QCOMPARE(int(item.SORT), readSort);
        QCOMPARE(item.children.size(), 1);
        RowMap columns;
        item.toColumnMap(columns);
        QCOMPARE(columns.value(QStringLiteral("CHECKED")), writtenChecked);
        QCOMPARE(columns.value(QStringLiteral("SORT")), QString::number(readSort));
        QCOMPARE(columns.value(QStringLiteral("TEXT")), QStringLiteral("it's done"));
        QCOMPARE(columns.size(), 6);
    }

    void todoVariants()
    {
        RecordTodoEntity parent;
        parent.ID = QStringLiteral("p");
        parent.SORT = -2;
        RecordTodoEntity child;
        child.ID = QStringLiteral("c");
        child.PID = QStringLiteral("p");
        parent.children.append(child);
        const RecordTodoEntity back = RecordTodoEntity::fromVariant(parent.toVariant());
        QVERIFY(back == parent);
        QCOMPARE(back.children.size(), 1);
        QCOMPARE(back.children.first().PID, QStringLiteral("p"));

        const RecordTodoEntity fromString = RecordTodoEntity::fromVariant(QVariant(QStringLiteral("text")));
        QVERIFY(fromString == RecordTodoEntity());
        QVERIFY(RecordTodoEntity::fromVariant(QVariant()) == RecordTodoEntity());
    }

    void defaults()
    {
        const RecordCategoryEntity category;
        QCOMPARE(category.COUNT, 0);
        QCOMPARE(category.SORT, 0);
        const RecordTodoEntity todo;
        QCOMPARE(todo.SORT, qint16(0));
        QVERIFY(!todo.CHECKED);
        QVERIFY(todo.children.isEmpty());
    }

    void roleCounts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::newRow("five") << "5" << "5" << 5;
        QTest::newRow("nine") << "9" << "9" << 9;
        QTest::newRow("empty is auto") << "" << "Auto" << 0;
        QTest::newRow("zero is auto") << "0" << "Auto" << 0;
        QTest::newRow("one has no option") << "1" << "Auto" << 0;
        QTest::newRow("ten has no option") << "10" << "Auto" << 0;
    }
    void roleCounts()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(int, count);
        std::unique_ptr<RoleCountEntity> entry(RoleCountEntity::fromValue(value));
        QCOMPARE(entry->name, name);
        QCOMPARE(int(entry->count), count);
    }

    void roleCountOptions()
    {
        const QList<RoleCountEntity *> options = RoleCountEntity::options();
        QStringList names;
        for (RoleCountEntity *o : options)
            names << o->name + QLatin1Char('=') + QString::number(o->count);
        qDeleteAll(options);
        QCOMPARE(names, (QStringList{"Auto=0", "2=2", "3=3", "4=4", "5=5", "6=6", "7=7", "8=8", "9=9"}));
    }

    void opCodeRows()
    {
        OpCodeEntity e;
        e.fromRow({{QStringLiteral("ID"), QStringLiteral("5")},
                   {QStringLiteral("EVENTID"), QStringLiteral("e")},
                   {QStringLiteral("EVENTVALUE"), QStringLiteral("v")},
                   {QStringLiteral("EVENTTS"), QStringLiteral("17")},
                   {QStringLiteral("USERID"), QStringLiteral("u")}});
        RowMap columns;
        e.toColumnMap(columns);
        QCOMPARE(columns, (RowMap{{QStringLiteral("EVENTID"), QStringLiteral("e")},
                                  {QStringLiteral("EVENTVALUE"), QStringLiteral("v")},
                                  {QStringLiteral("EVENTTS"), QStringLiteral("17")},
                                  {QStringLiteral("USERID"), QStringLiteral("u")}}));
    }
};

NERBO_TEST_MAIN(TestSmallEntities)
#include "tst_smallentities.moc"
