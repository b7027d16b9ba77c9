#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One language of the language catalogue; also the form kept in the cache files.
class MoreLanguageInfo
{
public:
    // An object without keys gives the defaults; otherwise a missing key gives an empty field.
    static MoreLanguageInfo fromJson(const QJsonObject &object);
    // Always writes all five keys.
    QJsonObject toJson() const;
    QString toString() const;

    // One toJson object per entry, in order.
    static QJsonArray toJsonArray(const QList<MoreLanguageInfo> &languages);
    // Appends the objects of group's array under key (other elements are skipped); a group
    // without keys appends nothing.
    static void appendFromJson(QList<MoreLanguageInfo> &languages, const QJsonObject &group, const char *key);

    bool operator==(const MoreLanguageInfo &other) const;
    bool operator!=(const MoreLanguageInfo &other) const { return !(*this == other); }

    QString en;
    QString lang; // the language code
    QString local = QStringLiteral("Simple English"); // the language's name in itself
    QString name = QStringLiteral("English");
    QString p_lang;
};

Q_DECLARE_METATYPE(MoreLanguageInfo)
