#include "ui/recording/RecordingView.h"

#include "core/log/LogLine.h"

RecordingView::RecordingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordingView"));
}

void RecordingView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("RecordingView built"));
    }
    show();
}

void RecordingView::onPresentDeliverData(QString name, QString data)
{
    LOG_LINE(QStringLiteral("onPresentDeliverData %1 %2").arg(name, data));
}
