/*
 * Logs and decodes one event of the summary stream, then lets AiStreamEvent fill the fields.
 */
#include "SummaryBean.h"

#include "AiStreamEvent.h"

#include "core/log/LogLine.h"

// AiStreamEvent::read sets endFlag when error_code equals 010603 and successFlag when it equals
// 000000.
SummaryBean::SummaryBean()
    : endCode(QStringLiteral("010603")), successCode(QStringLiteral("000000")), linePrefix(QStringLiteral("data:"))
{
}

void SummaryBean::parse(const QString &event)
{
    const QString unescaped = AiStreamEvent::unescaped(event);
    LOG_LINE(unescaped);
    const QJsonObject envelope = AiStreamEvent::envelope(event, unescaped, linePrefix);
    // Without an envelope the fields keep the previous event's values, flags included.
    if (!envelope.isEmpty())
        AiStreamEvent::read(*this, envelope);
}

QString SummaryBean::toString() const
{
    return QStringLiteral("DESC: ") + desc + QStringLiteral(" CODE: ") + error_code + QStringLiteral(" TEXT: ") + text;
}
