#include "ui/material/MaterialPresenter.h"

#include "core/log/LogLine.h"

MaterialPresenter::MaterialPresenter(IMaterialView *view) : SimplePresenter(view), m_view(view)
{
    const bool ok = connect(this, SIGNAL(onAddSubView(void *, QString)), viewObject(view),
                            SLOT(addSubView(void *, QString)));
    if (!ok)
        LOG_LINE(QStringLiteral("library page addSubView connection failed"));
    Q_ASSERT(ok);
}

void MaterialPresenter::loadSubView(QString name)
{
    m_view->loadSubView(name);
}
