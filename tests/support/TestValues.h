#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

// How a failed comparison prints a list of strings. Qt Test prints string lists only where
// both sides are QStringList; a QList<QString> (what QStringList::mid gives) compared with a
// QStringList failed without either value. Found by argument-dependent look-up.
inline char *toString(const QList<QString> &list)
{
    QStringList quoted;
    for (const QString &item : list)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    const QByteArray text = (QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QLatin1Char(')')).toUtf8();
    char *copy = new char[size_t(text.size()) + 1];
    std::memcpy(copy, text.constData(), size_t(text.size()) + 1);
    return copy;
}

inline char *toString(const QStringList &list)
{
    return toString(static_cast<const QList<QString> &>(list));
}
