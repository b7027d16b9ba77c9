#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// JSON fixtures of reply beans.
class BeanFixture
{
public:
    BeanFixture() = delete;

    // The object of a JSON text; a broken fixture stops the run.
    static QJsonObject object(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (!document.isObject())
            qFatal("broken fixture %s: %s", json.constData(), qPrintable(error.errorString()));
        return document.object();
    }

    // Reads a result object into a bean the way the reply parser does.
    template <typename Bean>
    static void fill(Bean &bean, const QByteArray &json)
    {
        const QJsonObject result = object(json);
        bean.readBaseFields(result);
        bean.parse(result);
    }

    template <typename Bean>
    static Bean parsed(const QByteArray &json)
    {
        Bean bean;
        fill(bean, json);
        return bean;
    }

    static QString compact(const QJsonObject &object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
};
