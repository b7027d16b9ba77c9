#pragma once

#include <QJsonObject>
#include <QString>

// The identities of the connected earbuds and their case, as the base parameters send them.
struct EarbudIdentity
{
    QString leftSn;
    QString leftMac;
    QString rightSn;
    QString rightMac;
    QString boxSn;
};

// Where the request base parameters take the facts that other parts of the program own:
// the dongle and earbud identities of the device link, the interface language of the
// configuration model, and the machine description. The layers above install their source
// through HttpService::setBaseParamSource; this default knows no device and no language
// and describes the machine with SystemInfo's answers.
class BaseParamSource
{
public:
    virtual ~BaseParamSource();

    // The dongle entry of "headset_info" ({sn, mac, type "vorx", firmware_ver}), or an empty
    // object when no dongle identity is known.
    virtual QJsonObject dongleInfo() const;
    virtual EarbudIdentity earbuds() const;
    // The interface language key, e.g. "CN" (sent in lower case); empty here.
    virtual QString interfaceLanguage() const;
    // Processor name and computer model, each at most 50 characters.
    virtual QString cpuName() const;
    virtual QString machineModel() const;
    // "productver=%1 name=%2 ver=%3-%4-%5" of the operating system, and whether it is
    // Windows 8 or later (never on this platform).
    virtual QString osVersionText() const;
    virtual bool isWindows8OrGreater() const;
};
