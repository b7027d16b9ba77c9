/*
 * Feeds small JSON snippets through the BeanJson readers and compares the outcome, as text, with a
 * table of expected strings. Each conversion row names a reader, gives the JSON placed under the
 * key "v" and states the result; read() turns the name into a call, so one comparison serves
 * results of different types. A second table checks the fields that readBase-style parsing fills,
 * using UserCheckEntity as the carrier and parsing twice into one bean so that leftovers from the
 * first reply would show.
 */
#include "BeanFixture.h"

#include "cloud/entity/BeanJson.h"
#include "cloud/entity/account/UserCheckEntity.h"
#include "support/TestMain.h"

#include <QJsonArray>

// The conversions every reply bean reads its fields with, and the base fields.
class TestBeanJson : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void baseFields_data();
    void baseFields();

private:
    static QString read(const QString &kind, const QJsonObject &object);
};

// QJsonDocument takes only an array or object at the top level, so the value is wrapped in a
// one-element array and the outer brackets are cut off again: the string s becomes ["s"] and then
// "s". An undefined value is stored in a QJsonArray as null, so it prints as null.
static QString jsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

static QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Dispatches on the reader's name and flattens the result to text. The key is fixed to "v", the
// same one conversions() writes, so the two must change together.
QString TestBeanJson::read(const QString &kind, const QJsonObject &object)
{
    if (kind == QLatin1String("text"))
        return BeanJson::text(object, "v");
    if (kind == QLatin1String("int32"))
        return QString::number(BeanJson::int32(object, "v"));
    if (kind == QLatin1String("int32Trunc"))
        return QString::number(BeanJson::int32Trunc(object, "v"));
    if (kind == QLatin1String("int64"))
        return QString::number(BeanJson::int64(object, "v"));
    if (kind == QLatin1String("int16"))
        return QString::number(BeanJson::int16(object, "v"));
    if (kind == QLatin1String("int8"))
        return QString::number(BeanJson::int8(object, "v"));
    if (kind == QLatin1String("flag"))
        return yesNo(BeanJson::flag(object, "v"));
    if (kind == QLatin1String("flagFromNumber"))
        return yesNo(BeanJson::flagFromNumber(object, "v"));
    if (kind == QLatin1String("flagIsOne"))
        return yesNo(BeanJson::flagIsOne(object, "v"));
    if (kind == QLatin1String("object"))
        return jsonText(BeanJson::object(object, "v"));
    if (kind == QLatin1String("array"))
        return jsonText(BeanJson::array(object, "v"));
    if (kind == QLatin1String("textList"))
        return jsonText(QJsonArray::fromStringList(BeanJson::textList(object, "v")));
    if (kind == QLatin1String("raw"))
        return jsonText(BeanJson::raw(object, "v"));
    // A misspelt kind in the table aborts the run instead of comparing against an empty string,
    // which could match a row that expects one.
    qFatal("unknown kind %s", qPrintable(kind));
    return {};
}

void TestBeanJson::conversions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("value"); // JSON text under the key; empty: the key is missing
    QTest::addColumn<QString>("expected");

    // The row name joins kind and value, so a failure points at the exact input; an empty value
    // shows as (missing).
    auto row = [](const char *kind, const char *value, const QString &expected) {
        QTest::addRow("%s %s", kind, *value ? value : "(missing)") << QString::fromLatin1(kind) << QByteArray(value)
                                                                   << expected;
    };

    row("text", R"("abc")", QStringLiteral("abc"));
    row("text", R"("中文 \"q\" \\ x")", QStringLiteral("中文 \"q\" \\ x"));
    // Values that are not strings are not converted to text. QString equality does not tell null
    // from empty, so these rows accept either.
    row("text", "12", QString());
    row("text", "true", QString());
    row("text", "null", QString());
    row("text", "", QString());

    row("int32", "86", QStringLiteral("86"));
    row("int32", "-7", QStringLiteral("-7"));
    row("int32", "1e3", QStringLiteral("1000"));
    // A fraction gives 0 here rather than being cut to 86; cutting is what int32Trunc is expected
    // to do.
    row("int32", "86.5", QStringLiteral("0"));
    row("int32", "2147483647", QStringLiteral("2147483647"));
    row("int32", "-2147483648", QStringLiteral("-2147483648"));
    // One above the largest 32-bit value gives 0, neither wrapped nor clamped.
    row("int32", "2147483648", QStringLiteral("0"));
    row("int32", R"("86")", QStringLiteral("0"));
    row("int32", "true", QStringLiteral("0"));
    row("int32", "", QStringLiteral("0"));

    // Drops the fraction toward zero, so -2.9 gives -2 and not -3.
    row("int32Trunc", "2.9", QStringLiteral("2"));
    row("int32Trunc", "-2.9", QStringLiteral("-2"));
    // Out-of-range numbers clamp to the nearest 32-bit limit, unlike the int32 rows, where they
    // give 0.
    row("int32Trunc", "1e12", QStringLiteral("2147483647"));
    row("int32Trunc", "-1e12", QStringLiteral("-2147483648"));
    row("int32Trunc", R"("2")", QStringLiteral("0"));
    row("int32Trunc", "", QStringLiteral("0"));

    row("int64", "1700000000000.9", QStringLiteral("1700000000000"));
    row("int64", "12.9", QStringLiteral("12"));
    row("int64", "-12.9", QStringLiteral("-12"));
    row("int64", "1.5", QStringLiteral("1"));
    // Far beyond 64 bits, the result is expected to stop at the type's limits, where a plain cast
    // from double would be undefined behaviour.
    row("int64", "1e300", QStringLiteral("9223372036854775807"));
    row("int64", "-1e300", QStringLiteral("-9223372036854775808"));
    row("int64", R"("12")", QStringLiteral("0"));
    row("int64", "null", QStringLiteral("0"));
    row("int64", "", QStringLiteral("0"));

    // Narrow types keep the low bits: 70000 - 65536 = 4464, and 32768 wraps to -32768. A fraction
    // still gives 0.
    row("int16", "70000", QStringLiteral("4464"));
    row("int16", "32768", QStringLiteral("-32768"));
    row("int16", "-1", QStringLiteral("-1"));
    row("int16", "2.5", QStringLiteral("0"));
    // Same wrapping with 8 bits: 257 - 256 = 1 and 255 - 256 = -1.
    row("int8", "257", QStringLiteral("1"));
    row("int8", "255", QStringLiteral("-1"));
    row("int8", "128", QStringLiteral("-128"));
    row("int8", "1.5", QStringLiteral("0"));

    row("flag", "true", QStringLiteral("true"));
    row("flag", "false", QStringLiteral("false"));
    // Only a JSON boolean counts for flag; the number 1 and the string "true" both read as false.
    row("flag", "1", QStringLiteral("false"));
    row("flag", R"("true")", QStringLiteral("false"));
    row("flag", "", QStringLiteral("false"));
    // Any whole number other than 0 is true, negatives included, while 2.5 and a real boolean are
    // false.
    row("flagFromNumber", "2", QStringLiteral("true"));
    row("flagFromNumber", "-1", QStringLiteral("true"));
    row("flagFromNumber", "0", QStringLiteral("false"));
    row("flagFromNumber", "2.5", QStringLiteral("false"));
    row("flagFromNumber", "true", QStringLiteral("false"));
    row("flagFromNumber", "", QStringLiteral("false"));
    row("flagIsOne", "1", QStringLiteral("true"));
    row("flagIsOne", "1.0", QStringLiteral("true"));
    row("flagIsOne", "2", QStringLiteral("false"));
    row("flagIsOne", "true", QStringLiteral("false"));
    row("flagIsOne", R"("1")", QStringLiteral("false"));

    row("object", R"({"a":[1,{"b":null}]})", QStringLiteral(R"({"a":[1,{"b":null}]})"));
    row("object", "[1]", QStringLiteral("{}"));
    row("object", R"("x")", QStringLiteral("{}"));
    row("object", "", QStringLiteral("{}"));
    row("array", R"([1,"a",{}])", QStringLiteral(R"([1,"a",{}])"));
    row("array", "{}", QStringLiteral("[]"));
    row("array", "", QStringLiteral("[]"));
    // Entries that are not strings become empty strings instead of being skipped, so the remaining
    // texts keep their positions.
    row("textList", R"(["a",2,"b",null])", QStringLiteral(R"(["a","","b",""])"));
    row("textList", R"("a")", QStringLiteral("[]"));
    row("textList", "", QStringLiteral("[]"));

    row("raw", R"([1,{"a":[true,"x"]}])", QStringLiteral(R"([1,{"a":[true,"x"]}])"));
    row("raw", R"("s")", QStringLiteral(R"("s")"));
    row("raw", "12.5", QStringLiteral("12.5"));
    row("raw", "null", QStringLiteral("null"));
    row("raw", "", QStringLiteral("null"));
}

void TestBeanJson::conversions()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    // A value of 86 becomes {"v":86}; an empty value gives an object without the key, which is a
    // different case from "v":null.
    const QJsonObject object = value.isEmpty() ? QJsonObject() : BeanFixture::object("{\"v\":" + value + "}");
    QCOMPARE(read(kind, object), expected);
}

void TestBeanJson::baseFields_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("client_name");
    QTest::addColumn<qint64>("login_time");

    QTest::newRow("all") << QByteArray(R"({"city":"深圳","street":"s","login_time":1700000000000.9,"client_name":"pc"})")
                         << QStringLiteral("深圳") << QStringLiteral("pc") << qint64(1700000000000);
    QTest::newRow("login_time as text") << QByteArray(R"({"login_time":"1700000000000"})") << QString() << QString()
                                        << qint64(0);
    // -1e30 lies below the 64-bit range and must clamp to the minimum.
    QTest::newRow("login_time out of range") << QByteArray(R"({"login_time":-1e30})") << QString() << QString()
                                             << std::numeric_limits<qint64>::min();
    QTest::newRow("wrong types") << QByteArray(R"({"city":1,"client_name":["pc"]})") << QString() << QString()
                                 << qint64(0);
}

void TestBeanJson::baseFields()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, city);
    QFETCH(QString, client_name);
    QFETCH(qint64, login_time);

    UserCheckEntity bean;
    // Non-default values go in first, so a missing or wrongly typed field in the second reply must
    // be reset: with login_time sent as text the expected value is 0, not the earlier 5.
    BeanFixture::fill(bean, R"({"city":"old","client_name":"old","login_time":5})");
    BeanFixture::fill(bean, result);
    QCOMPARE(bean.city, city);
    QCOMPARE(bean.client_name, client_name);
    QCOMPARE(bean.login_time, login_time);
}

NERBO_TEST_MAIN(TestBeanJson)
#include "tst_beanjson.moc"
