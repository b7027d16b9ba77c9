/*
 * Appends every signal to a list under its record id, so a test can compare both order and
 * repeats.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QTest>

// Turns a stream owner's info and completion signals into readable lines per record.
class StreamRecorder : public QObject
{
public:
    template <typename Source, typename InfoSignal, typename DoneSignal>
    StreamRecorder(Source *source, InfoSignal info, DoneSignal done)
    {
        connect(source, info, this, [this](const QString &id, const QString &text) { infos[id] << text; });
        connect(source, done, this, [this](const QString &id, const QString &err) { completions[id] << err; });
    }

    bool waitForCompletion(const QString &id, int timeoutMs = 10000)
    {
        // value() on an unknown id returns an empty list and adds no key, so a wait that fails
        // leaves completions as it was.
        return QTest::qWaitFor([&] { return !completions.value(id).isEmpty(); }, timeoutMs);
    }

    QMap<QString, QStringList> infos;
    QMap<QString, QStringList> completions;
};
