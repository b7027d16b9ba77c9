#include "ui/material/MaterialView.h"

#include "core/log/LogLine.h"
#include "ui/ViewNameEnum.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialListView.h"

#include <QBoxLayout>

MaterialView::MaterialView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialView"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

void MaterialView::load()
{
    if (!m_built) {
        m_built = true;
        LOG_LINE(QStringLiteral("MaterialView built"));
    }
    show();
}

void MaterialView::addSubView(void *subview, QString subname)
{
    auto *view = static_cast<IBaseView *>(subview);
    switch (viewNameToEnum(subname)) {
    case ViewNameEnumClass::MATERIALLIST:
        m_list = dynamic_cast<MaterialListView *>(view);
        if (m_list)
            m_row->insertWidget(0, m_list, 1);
        break;
    case ViewNameEnumClass::MATERIALAI:
        m_ai = dynamic_cast<MaterialAIView *>(view);
        if (m_ai) {
            m_row->addWidget(m_ai);
            m_ai->hide();
        }
        break;
    default:
        break;
    }
    LOG_LINE(QStringLiteral("addSubView %1").arg(subname));
}

void MaterialView::loadSubView(QString name)
{
    LOG_LINE(QStringLiteral("loadSubView %1").arg(name));
    if (name == QLatin1String("MATERIALLIST") && m_list)
        m_list->show();
}

void MaterialView::on_CanShowAiView() {}

void MaterialView::on_CloseAiView()
{
    // Asked for once this page has left the front, when it shows nothing itself.
    if (m_ai && !m_ai->isHidden())
        m_ai->hide();
}

void MaterialView::onPresentDeliverData(QString name, QString data)
{
    LOG_LINE(QStringLiteral("onPresentDeliverData %1 %2").arg(name, data));
}
