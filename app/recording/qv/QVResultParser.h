#pragma once

#include <QString>

// One message of the transcription service, decoded.
struct QVParseRecord
{
    enum Type { Recognition = 0, SessionStart = 1, Translation = 256 };

    int type = Recognition;
    QString contextId; // session start
    QString sessionId; // session start
    int segId = 0;
    bool isFinal = false;
    int begin = 0; // ms from the start of the engine session
    int end = 0;
    QString text; // a translation's source text
    QString dst;  // a translation's text
    QString wp = QStringLiteral("n"); // "g" when the result ends a paragraph
};

// The decoder of the transcription service's result messages, with the two per-side
// counters of characters in the current paragraph. Owned by the recording manager and
// used on its thread only.
class QVResultParser
{
public:
    // Final texts of one paragraph beyond this many characters end it ("en", else).
    static constexpr int EnglishParagraphChars = 300;
    static constexpr int OtherParagraphChars = 200;

    // Decodes message into out: 0 on success, -1 when the text is no JSON
    // ("doc is null" is logged), -2 when a recognition result holds no text. A word's
    // role id other than "0" replaces *roleId (when given). language is the recording's
    // languages joined with ",".
    int QVParseResult(bool isMic, const QString &language, const QString &message, QVParseRecord *out,
                      QString *roleId);

    // True when text opens with one of the marks that belong to the sentence before
    // ("，", "。", "？", "！", "、", "；", " ", ",", ".", "?", "!", ";"); *mark is that
    // character and *rest the text after it, white space around it removed.
    static bool takeLeadingMark(const QString &text, QString *mark, QString *rest);

    // Both sides' paragraphs start at 0 characters.
    void resetCounters();
    int paragraphCount(bool isMic) const { return isMic ? m_micCount : m_speakerCount; }

private:
    int m_micCount = 0;
    int m_speakerCount = 0;
};
