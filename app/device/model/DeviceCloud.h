#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reports of the device link to the cloud that need no model state.
namespace DeviceCloud {

// Reports one earbud connection attempt: 1 connected, 0 failed or ended. Fire and forget.
void httpHeadsetConnect(int result);

// Asks the cloud which earbuds have the address mac ("clientbizservice/headset/mac/to/info").
// onReply gets the reply body, onError the error text of a failed request; both run later
// on the GUI thread, and the caller's callbacks check that their object still lives.
void httpQueryHeadset(const QString &mac, std::function<void(QByteArray)> onReply,
                      std::function<void(QString)> onError);

// Earbud addresses are the same whatever the case of their hexadecimal digits.
bool sameAddress(const QString &a, const QString &b);

} // namespace DeviceCloud
