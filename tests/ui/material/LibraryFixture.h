#pragma once

// What the library screens' tests share: a real store in the test data root with user "u1"
// signed in, the test cloud as the program's built-in cloud, records and groups put into
// the store, and the toast read back.

#include "account/UserAccount.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "store/db/Dbmanager.h"
#include "support/TestEnvironment.h"
#include "support/cloud/TestCloud.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace LibraryFixture {

const QString kOk = QStringLiteral("000000");
const QString kSavePath = QStringLiteral("clientbizservice/transfer/record/category/save");
const QString kDeletePath = QStringLiteral("clientbizservice/transfer/record/category/delete");
const QString kSortPath = QStringLiteral("clientbizservice/transfer/record/category/sort");

inline RecordDAO records()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

inline RecordCategoryDAO categories()
{
    return Dbmanager::instance()->recordCategoryDAO(QStringLiteral("main"), false);
}

// Once per test process: the cloud, the store, the signed-in user, the account layer, and
// the toast as the sink of every message.
inline bool prepare(TestCloud &cloud)
{
    if (!cloud.startAsBuiltIn())
        return false;
    SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
    if (!Dbmanager::instance()->init())
        return false;
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserUserId),
                                      QStringLiteral("u1"));
    UserAccount::install();
    ToastSink::install(Toast::instance());
    return true;
}

// Before each test: no records, groups, events, scripts or toast.
inline void clear(TestCloud &cloud)
{
    cloud.reset();
    for (const QString &id : records().loadMap().keys()) {
        records().remove(id);
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).removeByRecord(id);
    }
    categories().removeAll();
    Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).removeAll();
    if (ToastDlg *box = Toast::instance()->dialog())
        box->setMessage(0, QString());
}

inline RecordEntity record(const QString &id, qint64 createTime, const QString &title = QString())
{
    RecordEntity r;
    r.ID = id;
    r.USERID = QStringLiteral("u1");
    r.CREATETIME = QString::number(createTime);
    r.TITLE = title.isEmpty() ? QStringLiteral("record ") + id : title;
    r.DURATION = 60000;
    r.RECORDTYPE = 3;
    return r;
}

inline RecordCategoryEntity category(const QString &id, const QString &name, int sort)
{
    RecordCategoryEntity c;
    c.CATEGORY_ID = id;
    c.CATEGORY_NAME = name;
    c.USERID = QStringLiteral("u1");
    c.SORT = sort;
    return c;
}

// Stores the groups with SORT from their number down to 1, in this order.
inline void storeCategories(const QList<QPair<QString, QString>> &idsAndNames)
{
    QList<RecordCategoryEntity> list;
    for (int i = 0; i < idsAndNames.size(); ++i)
        list << category(idsAndNames.at(i).first, idsAndNames.at(i).second, idsAndNames.size() - i);
    categories().insertList(list);
}

// The ids and names as loadAll gives them, "id:name" each.
inline QStringList storedCategories()
{
    QStringList list;
    for (const RecordCategoryEntity &c : categories().loadAll())
        list << c.CATEGORY_ID + QLatin1Char(':') + c.CATEGORY_NAME;
    return list;
}

// The toast's text and colour: "green", "red" or "dark", then the text; empty without one.
inline QString toast()
{
    ToastDlg *box = Toast::instance()->dialog();
    if (!box || box->text().isEmpty())
        return QString();
    const QString style = box->findChild<QWidget *>(QStringLiteral("container"))->styleSheet();
    const QString colour = style.contains(QLatin1String("0, 162, 67"))   ? QStringLiteral("green")
                           : style.contains(QLatin1String("223, 59, 59")) ? QStringLiteral("red")
                                                                         : QStringLiteral("dark");
    return colour + QLatin1Char(' ') + box->text();
}

// The stored usage events, "id value" each.
inline QStringList events()
{
    QStringList list;
    for (const OpCodeEntity &e : Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll())
        list << e.EVENTID + QLatin1Char(' ') + e.EVENTVALUE;
    return list;
}

inline CloudReply savedCategory(const QString &id, const QString &name, qint64 createTime = 1700000000000, int count = 0)
{
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("category_id"), id},
                                                 {QStringLiteral("category_name"), name},
                                                 {QStringLiteral("create_time"), createTime},
                                                 {QStringLiteral("category_count"), count}});
}

inline CloudReply refusal(const QString &desc, const QString &code = QStringLiteral("100001"))
{
    return CloudReply::envelope(code, QJsonObject(), desc);
}

} // namespace LibraryFixture
