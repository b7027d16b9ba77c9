#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the link request: the addresses of the help and service pages.
class ConfigLinkUrlBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    QString toString() const;

    QString guide_url;
    QString whats_app_url;
    QString discard_url;
    QString frill_url;
    QString template_url;
    QString hotquestion_url;
    QString industry_url;
    QString download_url;
};
