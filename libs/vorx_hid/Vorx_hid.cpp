/*
 * Forwards calls to a hidImp object and re-emits its signals as its own, which keeps the HID
 * implementation out of the public header.
 */
#include "Vorx_hid.h"

#include "hidImp.h"

Vorx_hid::Vorx_hid()
    : m_imp(new hidImp)
{
    // Passing this as the context makes Qt run each lambda on this object's thread, queued when
    // the signal comes from another one.
    connect(m_imp, &hidImp::sg_receiveInfos, this, [this](QByteArray info) { emit sg_receiveInfos(info); });
    connect(m_imp, &hidImp::sg_enumDevices, this, [this](bool issuccess) { emit sg_enumDevices(issuccess); });
    connect(m_imp, &hidImp::sg_openDevice, this, [this](bool issuccess) { emit sg_openDevice(issuccess); });
    connect(m_imp, &hidImp::sg_openFailed, this,
            [this](QString path, QString error, bool denied) { emit sg_openFailed(path, error, denied); });
}

Vorx_hid::~Vorx_hid()
{
    // hidImp is created without a parent argument, so it has to be deleted explicitly.
    delete m_imp;
}

int Vorx_hid::EnumDevices(QString vendorId, QString productId)
{
    return m_imp->EnumDevices(vendorId, productId);
}

int Vorx_hid::OpenDevice(QString vendorId, QString productId, QString third)
{
    return m_imp->OpenDevice(vendorId, productId, third);
}

int Vorx_hid::ResetDevice(QString vendorId, QString productId, QString third)
{
    return m_imp->ResetDevice(vendorId, productId, third);
}

void Vorx_hid::CloseDevice()
{
    m_imp->CloseDevice();
}

int Vorx_hid::SendMsg(const QByteArray &info)
{
    return m_imp->SendMsg(info);
}

void Vorx_hid::FlushReports()
{
    m_imp->FlushReports();
}
