/*
 * Builds the worker, relays its signals and takes it down again.
 */
#include "vorx_microsoft.h"

#include "vorx_microsoft_imp.h"

#include <QDebug>

vorx_microsoft::vorx_microsoft()
    : m_imp(new vorx_microsoft_imp)
{
    qDebug() << "vorx_microsoft created" << this;
    // The default connection type compares threads at each emit, so a signal raised on another
    // thread is queued.
    connect(m_imp, &vorx_microsoft_imp::sg_recognizedData, this, &vorx_microsoft::sg_recognizedData);
    connect(m_imp, &vorx_microsoft_imp::sg_sessionStartedId, this, &vorx_microsoft::sg_sessionStartedId);
    connect(m_imp, &vorx_microsoft_imp::sg_engineDisconnect, this, &vorx_microsoft::sg_engineDisconnect);
    connect(m_imp, &vorx_microsoft_imp::sg_engineErrorData, this, &vorx_microsoft::sg_engineErrorData);
}

vorx_microsoft::~vorx_microsoft()
{
    qDebug() << "vorx_microsoft destroying" << this;
    // The worker's destructor stops again; with its flags already cleared that does nothing.
    m_imp->stop();
    delete m_imp;
    qDebug() << "vorx_microsoft destroyed" << this;
}
