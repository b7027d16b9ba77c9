#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// The conversions through which every reply bean reads a JSON value into a field. None
// of them fails: a missing key or a value of another type gives the kind's empty value.
class BeanJson
{
public:
    BeanJson() = delete;

    // The string; empty for anything else.
    static QString text(const QJsonValue &value);
    // A whole number within the 32-bit range; 0 for anything else.
    static int int32(const QJsonValue &value);
    // A number truncated toward zero to 32 bits (saturated outside the range); 0 when no number.
    static int int32Trunc(const QJsonValue &value);
    // A number truncated toward zero to 64 bits (saturated outside the range); 0 when no number.
    static qint64 int64(const QJsonValue &value);
    // The int32 reading kept in 16 or 8 bits (its low bits).
    static qint16 int16(const QJsonValue &value);
    static qint8 int8(const QJsonValue &value);
    // True only for the JSON value true.
    static bool flag(const QJsonValue &value);
    // True when the int32 reading is not 0.
    static bool flagFromNumber(const QJsonValue &value);
    // True only for the whole number 1.
    static bool flagIsOne(const QJsonValue &value);
    // The object, or an empty one.
    static QJsonObject object(const QJsonValue &value);
    // The array, or an empty one.
    static QJsonArray array(const QJsonValue &value);
    // The text of every element of an array, in order (empty texts for non-strings).
    static QStringList textList(const QJsonValue &value);
    // The value unchanged; null when missing.
    static QJsonValue raw(const QJsonValue &value);

    // The same conversions of the value under a key.
    static QString text(const QJsonObject &object, const char *key) { return text(at(object, key)); }
    static int int32(const QJsonObject &object, const char *key) { return int32(at(object, key)); }
    static int int32Trunc(const QJsonObject &object, const char *key) { return int32Trunc(at(object, key)); }
    static qint64 int64(const QJsonObject &object, const char *key) { return int64(at(object, key)); }
    static qint16 int16(const QJsonObject &object, const char *key) { return int16(at(object, key)); }
    static qint8 int8(const QJsonObject &object, const char *key) { return int8(at(object, key)); }
    static bool flag(const QJsonObject &object, const char *key) { return flag(at(object, key)); }
    static bool flagFromNumber(const QJsonObject &object, const char *key) { return flagFromNumber(at(object, key)); }
    static bool flagIsOne(const QJsonObject &object, const char *key) { return flagIsOne(at(object, key)); }
    static QJsonObject object(const QJsonObject &object, const char *key) { return BeanJson::object(at(object, key)); }
    static QJsonArray array(const QJsonObject &object, const char *key) { return array(at(object, key)); }
    static QStringList textList(const QJsonObject &object, const char *key) { return textList(at(object, key)); }
    static QJsonValue raw(const QJsonObject &object, const char *key) { return raw(at(object, key)); }

    // Appends one item per element of the array under key, in order: each element,
    // taken as an object, is parsed by a fresh default item.
    template <typename Item>
    static void appendItems(QList<Item> &list, const QJsonObject &object, const char *key)
    {
        const QJsonArray elements = array(object, key);
        for (const QJsonValue &element : elements) {
            Item item;
            item.parse(element.toObject());
            list.append(item);
        }
    }

private:
    static QJsonValue at(const QJsonObject &object, const char *key)
    {
        return object.value(QLatin1String(key));
    }
};
