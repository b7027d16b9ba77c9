#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

// A translator that answers from a table of source texts, installed while it lives.
class MapTranslator : public QTranslator
{
public:
    explicit MapTranslator(const QHash<QString, QString> &texts) : m_texts(texts)
    {
        QCoreApplication::installTranslator(this);
    }
    ~MapTranslator() override { QCoreApplication::removeTranslator(this); }

    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return m_texts.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_texts;
};
