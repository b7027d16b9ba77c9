/*
 * Loads the stored groups and makes sure that an entry with an empty id leads the list.
 */
#include "ui/material/RecordCategoryDisplayList.h"

#include "core/session/UserManager.h"
#include "store/db/Dbmanager.h"

QList<RecordCategoryEntity> RecordCategoryDisplayList::load()
{
    QList<RecordCategoryEntity> categories =
        Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false).loadAll();
    // isEmpty is tested first because first() must not be called on an empty list.
    if (categories.isEmpty() || !categories.first().CATEGORY_ID.isEmpty()) {
        RecordCategoryEntity all;
        all.USERID = UserManager::instance()->userId();
        categories.prepend(all);
    }
    categories.first().CATEGORY_NAME = tr("All records");
    return categories;
}
