#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

// A sentence as the transcript views show it.
class SentenceDisplayEntity : public QObject
{
    Q_OBJECT
public:
    explicit SentenceDisplayEntity(QObject *parent = nullptr);
    // The copy has every field of the source and no parent.
    SentenceDisplayEntity(const SentenceDisplayEntity &other);
    // Copies every field; the object keeps its own parent.
    SentenceDisplayEntity &operator=(const SentenceDisplayEntity &other);

    int paragraphId = -1;
    QString sentenceId = QLatin1String("");
    QString speakerLabel = QLatin1String("");
    bool fromMicrophone = false;
    QString content = QLatin1String("");
    QString translation = QLatin1String("");
    QMap<int, int> marks;
    qint64 startTime = 0;
    qint64 endTime = 0;
    QString sourceLanguage = QLatin1String("");
    QString targetLanguage = QLatin1String("");
};

Q_DECLARE_METATYPE(SentenceDisplayEntity)
