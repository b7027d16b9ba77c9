#pragma once

#include "cloud/entity/device/VorxUpdateBean.h"

#include <QObject>

#include <memory>

// Asks the cloud whether a newer version of the program exists and announces the answer.
// Keeps the last version record that named a version. One per process, created on first use
// and kept until exit; GUI thread only, where its signals are emitted.
class ClientInformationManager : public QObject
{
    Q_OBJECT
public:
    static ClientInformationManager *instance();

    ClientInformationManager();
    ~ClientInformationManager() override;

    // Sends the version query; istip comes back unchanged in sg_newVersionInfo.
    void queryVersion(bool istip);
    // The last record that named a version, empty until one did; never null, owned here.
    VorxUpdateBean *updateBean() const { return m_updateBean.get(); }

signals:
    // The outcome of every query; an empty bean after a network error.
    void sg_newVersionInfo(VorxUpdateBean info, bool istip);
    // A successful reply named a version.
    void sg_newVersion();

private:
    void onReply(const QByteArray &data, bool istip);

    std::unique_ptr<VorxUpdateBean> m_updateBean;
};
