/*
 * Reads the interface language from the shared model at each call.
 */
#include "ConfigParamSource.h"

#include "config/ConfigModel.h"

QString ConfigParamSource::interfaceLanguage() const
{
    return ConfigModel::instance()->appConfig().language;
}
