#pragma once

#include "store/entity/RecordEntity.h"
#include "store/entity/RowMap.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// What the tests of the background services share: records in the real database of the
// test data root, generated PCM, and a recorder that turns signals into readable lines.
namespace SyncFixture {

// Opens the shared database (once) and removes every row of the five tables.
bool resetDatabase();
void signIn(const QString &userId);
bool insertRecord(const RecordEntity &record);
RecordEntity loadRecord(const QString &id);
QList<RowMap> rows(const QString &statement);

// Little-endian 16-bit samples.
QByteArray pcm(const QVector<qint16> &samples);
// n samples of a tone, different per seed.
QByteArray tone(int samples, int seed);
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace SyncFixture

// Records each emission of a signal as one line of its arguments joined by "|".
class SignalLines : public QObject
{
    Q_OBJECT
public:
    template <typename Sender, typename... Args>
    SignalLines(Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) { m_lines << join({toText(args)...}); });
    }
    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static QString toText(const QString &s) { return s; }
    static QString toText(int n) { return QString::number(n); }
    static QString toText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString join(const QStringList &parts) { return parts.join(QLatin1Char('|')); }

    QStringList m_lines;
};
