#include "ui/recording/RecordMoreMenu.h"

#include "core/log/LogLine.h"
#include "ui/ClickWidget.h"
#include "ui/MaterialDetailMoreMenuChild.h"
#include "usage/OpcodeManager.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char *const kRecordMorePageWidthStyle =
    "QWidget#pageWidthW{background: rgba(0, 0, 0, 0);border-radius: 6px;}QWidget#pageWidthW::hover{background: #CCCCCC;}";

} // namespace

RecordMoreMenu::RecordMoreMenu(QWidget *parent) : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);

    m_child = new MaterialDetailMoreMenuChild(this);
    m_child->setSettingKey(QStringLiteral("record_width_type"));
    m_child->fromSettingInit();
    m_child->setObjectName(QStringLiteral("materialDetailMoreMenuChild"));
    m_child->setFixedSize(160, 84);
    m_child->setAttribute(Qt::WA_TranslucentBackground);
    m_child->setStyleSheet(QStringLiteral("QMenu#materialDetailMoreMenuChild{background: transparent;}"));
    connect(m_child, &QMenu::aboutToHide, this, &QWidget::hide);
    connect(m_child, &MaterialDetailMoreMenuChild::sg_clicked, this, &RecordMoreMenu::onChosen);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 20);
    auto *effect = new QWidget(this);
    effect->setObjectName(QStringLiteral("effect"));
    effect->setStyleSheet(QStringLiteral("QWidget#effect{background: rgba(0, 0, 0, 0);}"));
    auto *shadow = new QGraphicsDropShadowEffect(effect);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 100));
    shadow->setBlurRadius(10);
    effect->setGraphicsEffect(shadow);
    layout->addWidget(effect);

    auto *effectLayout = new QVBoxLayout(effect);
    effectLayout->setSpacing(0);
    effectLayout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(effect);
    panel->setObjectName(QStringLiteral("root"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#root{background: #eeeeee;border-radius: 8px;}"));
    effectLayout->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(4);
    column->setContentsMargins(4, 4, 4, 4);

    m_pageWidth = new ClickWidget(panel);
    m_pageWidth->setObjectName(QStringLiteral("pageWidthW"));
    m_pageWidth->setFixedSize(156, 32);
    m_pageWidth->setStyleSheet(QString::fromLatin1(kRecordMorePageWidthStyle));
    auto *row = new QHBoxLayout(m_pageWidth);
    row->setSpacing(8);
    row->setContentsMargins(12, 0, 12, 0);
    auto *text = new QLabel(tr("Page width"), m_pageWidth);
    text->setFixedHeight(20);
    text->setProperty("class", QStringLiteral("t_14"));
    text->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));
    row->addWidget(text);
    auto *arrow = new QLabel(m_pageWidth);
    arrow->setFixedSize(16, 16);
    arrow->setScaledContents(true);
    arrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/menue_two_right.png")));
    row->addWidget(arrow);
    column->addWidget(m_pageWidth);

    connect(m_pageWidth, &ClickWidget::hover, this, [this](bool) { openPageWidth(); });
}

void RecordMoreMenu::openPageWidth()
{
    const QPoint corner = m_pageWidth->mapToGlobal(QPoint(0, 0));
    DEBUG_LINE(QStringLiteral("page width entry at %1,%2").arg(corner.x()).arg(corner.y()));
    m_child->move(corner.x() + m_child->width() + 5, corner.y() - 6);
    m_child->show();
    m_pageWidth->setStyleSheet(QString::fromLatin1(kRecordMorePageWidthStyle));
}

void RecordMoreMenu::onChosen(int type)
{
    hide();
    m_child->hide();
    emit sg_materialWidthChange(type);
    QMap<QString, QString> params;
    params.insert(QStringLiteral("result"), type != 0 ? tr("Wide") : tr("Default"));
    OpcodeManager::instance()->addEvent(QStringLiteral("K0093"), params);
}
