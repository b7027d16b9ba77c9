#pragma once

#include "HandshakeDelay.h"
#include "TlsFront.h"

#include "support/cloud/TestCloud.h"
#include "support/speech/TestSpeechService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The cloud side of a benchmark run, on 127.0.0.1: the test cloud with the replies a
// signed-in user with a dongle and earbuds needs for a recording (sign-in, the earbuds'
// model, the speech engine's configuration, the transcription time), and the scripted
// speech service, whose sessions answer every two seconds of audio with a final sentence
// after three interim results, as live speech does; with a handshake delay, the program
// reaches the service through a relay that answers every handshake that late. Other speech
// scripts can take the sentences' place. Usage uploads are taken and noted. Used from the
// driver's main thread.
class BenchCloud
{
public:
    static const QString Email;
    static const QString Password;

    // Starts both; false, with the reason in *error, when one does not listen. With tls, the
    // program reaches both through TLS fronts whose test authority (authorityPem) it must trust.
    bool start(QString *error, int handshakeDelayMs = 0, bool tls = false);
    // The cloud's addresses as the program is to use them: the test cloud's, or its TLS front's.
    QString baseUrl() const;
    QString userBaseUrl() const;
    QString rootUrl() const;
    // The authority of the TLS fronts' certificate, PEM; empty without tls.
    QByteArray authorityPem() const;

    // The speech scripts by name:
    //   normal         the sentences
    //   ends-at-once   every session "canceled" (quota used up) as it started, then
    //                  "session.stopped"
    //   stop-late      the sentences, each answer to the client's "stop" stopReplyMs late
    //   cancels-alone  every session "canceled" (quota used up) as it started, then nothing:
    //                  never "session.stopped", the connection left open
    static QStringList speechScripts();
    // Gives every session from now on that script; false for a name not among them.
    bool useSpeechScript(const QString &name, int stopReplyMs);

    // Identifies the dongle's earbuds with this model code ("H23" unless set).
    void useHeadsetCode(const QString &code);

    // A speech service that answers as normal until dropBytes of audio arrived in the first
    // session, then drops it and every session after it the moment it starts, until
    // answerAgain().
    void dropSessionsAfter(qint64 dropBytes);
    void answerAgain();

    // The usage uploads the cloud received (all answered "ok"): when each arrived (ms since
    // the epoch) and how many events it carried.
    struct Upload
    {
        qint64 atMs = 0;
        int events = 0;
    };
    QList<Upload> usageUploads() const;

    // The cloud holds three records, and a newer list than the program's; the next request of
    // the record list's change check ("check") or of its list ("list") is left unanswered,
    // every other one answered.
    static QStringList listHolds();
    // The titles of those three records.
    static const QStringList ListedTitles;
    bool holdNextListRequest(const QString &kind);
    // The requests of that kind seen so far.
    int listRequests(const QString &kind) const;
    // The cloud lists those records from the start, the first with its audio file in the
    // cloud only, served as bytes; before the program starts. Returns that record's title.
    QString serveFirstRecordsAudio(const QByteArray &bytes);
    // The requests of that audio file seen so far.
    int audioRequests() const;

    // The cloud holds count records instead ("Bench page rec 000", the newest, on), listed 50
    // a page, each page answered lateMs after its request came, and a newer list than the
    // program's.
    void serveRecords(int count, int lateMs);
    // The page requests of the record list: when each came (ms since the epoch), the index
    // of the first record it asked for, and when its answer left (-1 while it waits).
    struct PageRequest
    {
        qint64 atMs = 0;
        int from = 0;
        qint64 answeredMs = -1;
    };
    QList<PageRequest> pageRequests() const;
    static QString servedTitle(int index);

    // When each upload's first request (its cloud space) came, ms since the epoch; each is
    // refused, so that the upload ends there.
    QList<qint64> uploadStarts() const;

    TestCloud &cloud() { return m_cloud; }
    TestSpeechService &speech() { return m_speech; }

private:
    void script();
    void replyEarbuds(const QString &code);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    TestCloud m_cloud;
    TestSpeechService m_speech;
    HandshakeDelay m_handshakeDelay;
    TlsFront m_cloudFront;
    TlsFront m_speechFront;
    QString m_speechUrl;
};
