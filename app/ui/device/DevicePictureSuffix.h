#pragma once

#include <QString>

// The file-name suffix of the device page's language-dependent pictures, by the interface
// language held by the configuration model: EN "_en", CN none, JA "_ja", CN_CANTONESE
// "_cn_cantonese", anything else none.
class DevicePictureSuffix
{
public:
    static QString current();
    static QString of(const QString &languageKey);
};
