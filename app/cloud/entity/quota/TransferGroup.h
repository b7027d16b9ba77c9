/*
 * Holds the quota counters of one group, largely as pairs of total and used. parse fills them, and
 * TransferPackageBean reads the public fields directly.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// One package group of the account with its quotas.
class TransferGroup
{
public:
    void parse(const QJsonObject &object);

    QString group_id;
    QString group_level;
    QString group_name;
    QString group_type;
    QString reset_time;
    int summary_total = 0;
    int summary_used = 0;
    int todo_total = 0;
    int todo_used = 0;
    int trans_count_total = 0;
    int trans_count_used = 0;
    int transfer_time_total = 0; // -1: unlimited
    // The quota is spent once this reaches transfer_time_total.
    int transfer_time_used = 0;
    int field_4 = 0;
    int caption_total = 0;
    int caption_used = 0;
    int platform = 0;
    qint64 end_time = 0;
};
