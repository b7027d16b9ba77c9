#pragma once

#include <QJsonObject>
#include <QString>

// One prompt tone of the prompt-tone list.
class PromptInfo
{
public:
    void parse(const QJsonObject &object);
    QString toString() const;

    QString cn_name;
    QString en_name;
    QString ja_name;
    int prompt_id = 0;
    QString tc_name;
    QString url; // the tone's audio file
};
