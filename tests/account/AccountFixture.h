#pragma once

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QTest>

// Helpers for the account tests, which drive the operations against the test cloud.
namespace AccountFixture {

inline QString login(const char *key, const QString &fallback = QStringLiteral("<default>"))
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), fallback);
}

inline void setLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// Waits until the reply whose desc is marker has been handed to its callback: the HTTP layer
// logs a reply just before the callback runs.
inline bool replyHandled(const LogCapture &log, const QString &marker)
{
    return QTest::qWaitFor([&] { return log.contains(marker); }, 5000);
}

} // namespace AccountFixture
