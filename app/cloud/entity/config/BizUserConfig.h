#pragma once

#include <QJsonObject>

// The account's recording switches as the server holds them.
class BizUserConfig
{
public:
    void parse(const QJsonObject &object);

    int auto_record = 0;
    int auto_caption = 0;
    int auto_distinguish = 0; // speaker separation
    int real_transfer = 0; // real-time transcription
    int show_address = 0;
};
