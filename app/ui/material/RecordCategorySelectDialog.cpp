/*
 * Lets the user pick a target group for a set of records and applies the move. setRecordIds loads
 * the records and works out the group they share, getView builds the widgets once and refills the
 * list, and a click on a row only changes m_chosenId. OK and a newly created group both lead to
 * updateCategory, which writes the store directly when none of the records has a REMOTEID and
 * otherwise posts the change and writes in the reply. While the dialog exists, both ways finish in
 * moved(), which announces the change and hides the dialog.
 */
#include "ui/material/RecordCategorySelectDialog.h"

#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/http/ResponseResult.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickLabel.h"
#include "ui/ListWidgetUtil.h"
#include "ui/Toast.h"
#include "ui/WheelListWidget.h"
#include "ui/material/PopupButtonStyles.h"
#include "ui/material/RecordCategoryAddDialog.h"
#include "ui/material/RecordCategoryRequest.h"
#include "ui/material/RecordCategoryDisplayList.h"
#include "ui/material/RecordCategorySelectItem.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSet>

const QString RecordCategorySelectDialog::ChangePath =
    QStringLiteral("clientbizservice/transfer/record/category/change");

RecordCategorySelectDialog::RecordCategorySelectDialog(QWidget *parent) : BasePopupDialog(parent)
{
    qRegisterMetaType<RecordCategoryEntity>("RecordCategoryEntity");
    setObjectName(QStringLiteral("RecordCategorySelectDialog"));
    root->setFixedSize(400, 413);
}

void RecordCategorySelectDialog::setRecordIds(QStringList ids)
{
    m_records.clear();
    m_cloudIds.clear();
    const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
    QSet<QString> groups;
    for (const QString &id : ids) {
        const RecordEntity record = dao.load(id);
        m_records << record;
        groups.insert(record.CATEGORYID);
        // Only records with a REMOTEID are named to the cloud. m_records keeps them all, so purely
        // local ones move along with the others.
        if (!record.REMOTEID.isEmpty())
            m_cloudIds << record.REMOTEID;
    }
    // One shared group becomes the current one: records in groups a and a give "a", while a and b,
    // or an empty list of ids, give "-1". The choice starts out equal to it, so OK without a click
    // on another row just closes the dialog.
    m_currentId = groups.size() == 1 ? *groups.begin() : QStringLiteral("-1");
    m_chosenId = m_currentId;
}

void RecordCategorySelectDialog::getView()
{
    // The widgets are built on the first call and kept for later ones. The rows are refilled on
    // each call, because the groups and the marked one may differ from the last use.
    if (!m_built) {
        m_built = true;
        auto *column = new QVBoxLayout(root);
        column->setSpacing(0);
        column->setContentsMargins(24, 24, 24, 24);
        auto *title = new QLabel(tr("Move group"), root);
        title->setFixedHeight(32);
        title->setProperty("class", QStringLiteral("t_16_m"));
        title->setStyleSheet(QStringLiteral("color: #111111;"));
        column->addWidget(title);
        column->addSpacing(16);
        auto *prompt = new QLabel(tr("Please select"), root);
        prompt->setProperty("class", QStringLiteral("t_14"));
        prompt->setStyleSheet(QStringLiteral("color: #555555;"));
        column->addWidget(prompt);
        column->addSpacing(8);

        auto *panel = new QWidget(root);
        panel->setObjectName(QStringLiteral("listPanel"));
        panel->setFixedSize(352, 225);
        panel->setStyleSheet(QStringLiteral("QWidget{background: #EEEEEE;border-radius: 8px;outline:0px;}"));
        auto *panelLine = new QVBoxLayout(panel);
        panelLine->setSpacing(0);
        panelLine->setContentsMargins(8, 8, 8, 8);
        m_list = new WheelListWidget(panel);
        m_list->setObjectName(QStringLiteral("categoryList"));
        // The panel's 352 by 225 less its margin of 8 on each side. At 40 pixels a row this shows
        // five whole rows and 9 pixels of the sixth.
        m_list->setFixedSize(336, 209);
        m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setSpacing(0);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Hover and selection are painted transparent, so the check mark in the row is what shows
        // the choice.
        m_list->setStyleSheet(QStringLiteral(
            "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background: rgba(0, 0, 0, "
            "0);}QListWidget::item:hover{background: rgba(0, 0, 0, 0);}QListWidget::item:selected{background: "
            "rgba(0, 0, 0, 0);}"));
        panelLine->addWidget(m_list);
        column->addWidget(panel, 1);
        column->addSpacing(32);
        connect(m_list, &QListWidget::itemClicked, this, &RecordCategorySelectDialog::onItemClick);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto *create = new ClickLabel(root);
        create->setObjectName(QStringLiteral("createCategory"));
        create->setText(tr("Create group"));
        create->setProperty("class", QStringLiteral("t_13"));
        create->setAlignment(Qt::AlignCenter);
        create->setMinimumWidth(76);
        create->setFixedHeight(32);
        create->setStyleSheet(QStringLiteral(
            "ClickLabel{padding:7px 12px; color: #EEEEEE;background: #111111;border-radius: "
            "6px;border-style:outset;}ClickLabel:hover{background: #333333;border-radius: 6px;border-style:outset;}"));
        ClickLabel *cancel = PopupButtonStyles::label(tr("Cancel"), PopupButtonStyles::Grey, root);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setMinimumWidth(50);
        ClickLabel *ok = PopupButtonStyles::label(tr("OK"), PopupButtonStyles::Blue, root);
        ok->setObjectName(QStringLiteral("ok"));
        ok->setFixedSize(50, 32);
        buttons->addWidget(create);
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addSpacing(16);
        buttons->addWidget(ok);
        column->addLayout(buttons);
        connect(create, &ClickLabel::clicked, this, &RecordCategorySelectDialog::onCreate);
        connect(cancel, &ClickLabel::clicked, this, &RecordCategorySelectDialog::closePop);
        connect(ok, &ClickLabel::clicked, this, &RecordCategorySelectDialog::onOk);
        // The base dialog's confirm signal is chained to the OK label's clicked signal, so the
        // keyboard takes the same path through onOk as the mouse.
        connect(this, &BasePopupDialog::sg_confirmBase, ok, &ClickLabel::clicked);
    }
    updateList();
}

// Reloads the groups and gives each a list item with its own row widget. Before getView has built
// the list it does nothing. The items stand in the same order as m_categories; onItemClick relies
// on that to match rows to groups by index.
void RecordCategorySelectDialog::updateList()
{
    if (!m_list)
        return;
    clearListWidget(m_list);
    // All records first, whether stored or not, so records can always leave their group.
    m_categories = RecordCategoryDisplayList::load();
    for (int i = 0; i < m_categories.size(); ++i) {
        const RecordCategoryEntity &category = m_categories.at(i);
        auto *row = new RecordCategorySelectItem(m_list);
        row->setCategory(category, m_chosenId);
        auto *item = new QListWidgetItem;
        item->setSizeHint(QSize(m_list->width(), 40));
        item->setData(Qt::UserRole, QVariant::fromValue(category));
        m_list->addItem(item);
        // Has to follow addItem: the widget is placed by the item's position in the list, and an
        // item not yet added has none.
        m_list->setItemWidget(item, row);
    }
}

void RecordCategorySelectDialog::onItemClick(QListWidgetItem *item)
{
    if (!item)
        return;
    m_chosenId = item->data(Qt::UserRole).value<RecordCategoryEntity>().CATEGORY_ID;
    // Stopping at the shorter of the two lists keeps both indexes in range. The whole list is
    // walked because the old mark must go as well as the new one appear.
    for (int i = 0; i < m_categories.size() && i < m_list->count(); ++i) {
        if (auto *row = qobject_cast<RecordCategorySelectItem *>(m_list->itemWidget(m_list->item(i))))
            row->setChecked(m_chosenId == m_categories.at(i).CATEGORY_ID);
    }
}

// An unchanged choice is no move: nothing is sent or written and sg_categoryChange is not emitted.
void RecordCategorySelectDialog::onOk()
{
    if (m_chosenId == m_currentId) {
        closePop();
        return;
    }
    updateCategory();
}

void RecordCategorySelectDialog::onCreate()
{
    if (m_categories.size() >= MaxCategories) {
        Toast::instance()->show(2, tr("You can create up to 30 groups"));
        return;
    }
    auto *dialog = new RecordCategoryAddDialog(parentWidget());
    dialog->fromRecordList = false;
    // The new group becomes the choice and the records move into it at once, without another OK.
    // Passing this as the context ends the connection when this dialog is destroyed, so the lambda
    // cannot run on a dead object.
    connect(dialog, &RecordCategoryAddDialog::sg_createSucc, this, [this](const QString &id) {
        m_chosenId = id;
        updateCategory();
    });
    dialog->showPop();
    // Hidden, not destroyed: m_records and m_cloudIds are still needed when sg_createSucc arrives.
    hide();
}

// One uploaded record is enough to send the whole set by way of the cloud. With three records of
// which one has a REMOTEID, the request names that single id, and a successful reply then writes
// all three local rows.
void RecordCategorySelectDialog::updateCategory()
{
    OpcodeManager::instance()->addEvent(QStringLiteral("K0063"));
    if (m_cloudIds.isEmpty()) {
        const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
        for (const RecordEntity &record : m_records)
            dao.updateCategory(record.ID, m_chosenId);
        moved();
        return;
    }
    // The reply can come after the dialog is gone or has been given other records. The ids and the
    // group are therefore copied now, and the dialog itself is reached only through a QPointer,
    // which turns null when it is destroyed.
    QStringList ids;
    for (const RecordEntity &record : m_records)
        ids << record.ID;
    const QString chosen = m_chosenId;
    const QPointer<RecordCategorySelectDialog> self(this);
    RecordCategoryRequest::post(
        ChangePath,
        QJsonObject{{QStringLiteral("category_id"), chosen},
                    {QStringLiteral("record_id"), m_cloudIds.join(QLatin1Char(','))},
                    {QStringLiteral("update_time"), QStringLiteral("0")}},
        [self, ids, chosen](QByteArray data) {
            CloudRecordSyncBean bean;
            ResponseResult result;
            result.bean = &bean;
            // When parsing fails, its text is shown and the store is left alone, so the records
            // stay in their old group.
            if (!parseResponse(data, result)) {
                Toast::instance()->show(2, result.desc);
                return;
            }
            // The reply's one update time goes into both time columns of each row and into the
            // saved list time, so all of them carry the same value.
            const QString time = QString::number(bean.update_time);
            const RecordDAO dao = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
            for (const QString &id : ids)
                dao.update(id, {{QStringLiteral("CATEGORYID"), chosen},
                                {QStringLiteral("UPDATETIME"), time},
                                {QStringLiteral("UPDATETIMELOCAL"), time}});
            VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::CloudRecordListUpdateTime), time);
            // Without the dialog there is no signal to emit and nothing to hide, but the store has
            // changed, so the user is still told.
            if (self)
                self->moved();
            else
                Toast::instance()->show(1, tr("Moved to the new group"));
        });
}

// Runs after the store has been written, so a receiver of sg_categoryChange that reloads will read
// the new group.
void RecordCategorySelectDialog::moved()
{
    Toast::instance()->show(1, tr("Moved to the new group"));
    emit sg_categoryChange();
    hide();
}

void RecordCategorySelectDialog::closePop()
{
    hide();
}
