#pragma once

#include "cloud/http/BaseParamSource.h"

// The request base parameters' facts that the configuration model owns: the interface
// language is the first field of ConfigModel::appConfig. Installed at start-up through
// HttpService::setBaseParamSource; the device link's source builds on this one and adds
// the dongle and earbud identities. GUI thread only, as the model is.
class ConfigParamSource : public BaseParamSource
{
public:
    QString interfaceLanguage() const override;
};
