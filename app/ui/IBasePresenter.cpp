#include "ui/IBasePresenter.h"

#include "core/log/LogLine.h"
#include "ui/IBaseView.h"

IBasePresenter::IBasePresenter(IBaseView *view) : m_baseView(view) {}

void IBasePresenter::loadSubView(QString) {}

QObject *IBasePresenter::viewObject(IBaseView *view)
{
    return dynamic_cast<QObject *>(view);
}

void IBasePresenter::connectViewSwitch()
{
    const bool ok = connect(viewObject(m_baseView), SIGNAL(onSwitch(QString, QString)), this,
                            SLOT(switchView(QString, QString)));
    if (!ok)
        LOG_LINE(QStringLiteral("view switch connection failed for %1").arg(metaObject()->className()));
    Q_ASSERT(ok);
}
