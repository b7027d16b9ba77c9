/*
 * Reads the current_group object nested in a reply and answers from its counters whether
 * transcription time remains.
 */
#include "TransferPackageBean.h"

#include "cloud/entity/BeanJson.h"
#include "core/log/LogLine.h"

void TransferPackageBean::parse(QJsonObject result)
{
    current_group.parse(BeanJson::object(result, "current_group"));
}

// With used=50 and total=60 time remains and the result is false; used=60 and total=60 gives true.
// A total of -1 gives false whatever was used.
bool TransferPackageBean::transInsufficient() const
{
    const int total = current_group.transfer_time_total;
    const int used = current_group.transfer_time_used;
    LOG_LINE(QStringLiteral("used=%1 total=%2").arg(used).arg(total));
    return !(used < total || total == -1);
}

QString TransferPackageBean::toString() const
{
    return QStringLiteral("TransferPackageBean { group_id=%1 group_level=%2 group_name=%3 group_type=%4 "
                          "reset_time=%5 end_time=%6 transfer_time_total=%7 transfer_time_used=%8 }")
        .arg(current_group.group_id, current_group.group_level, current_group.group_name,
             current_group.group_type, current_group.reset_time, QString::number(current_group.end_time),
             QString::number(current_group.transfer_time_total),
             QString::number(current_group.transfer_time_used));
}
