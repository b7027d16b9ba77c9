/*
 * Checks how ConfigModel stores configuration, announces changes to callables registered under an
 * id, and answers language look-ups. Small builders make packages and language entries, and a
 * journal object logs the ids that reach it, so a test can compare both the set and the order of
 * calls. Tests with a matching _data function run once per row. Model state is normally a local
 * object that starts empty; two tests work on the shared instance instead and must take back their
 * registration or configuration before they end, because that object lives on into later tests.
 */
#include "config/ConfigModel.h"
#include "config/ConfigParamSource.h"
#include "cloud/http/HttpService.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <memory>

namespace {

using Model = ConfigModel;
using C = ConfigNamespace;

// Level and name both come from the one argument, so a test can check that the whole group was
// stored. "2" gives the name "group 2"; an empty level still gives the non-empty name "group ".
TransferPackageBean packageWithLevel(const QString &level)
{
    TransferPackageBean package;
    package.current_group.group_level = level;
    package.current_group.group_name = QStringLiteral("group ") + level;
    return package;
}

// The two engine codes default to null strings, so a test that looks only at the key can leave
// them out.
LanguageListEntiy language(const QString &key, const QString &microsoft = QString(), const QString &lurmet = QString())
{
    LanguageListEntiy entry;
    entry.key = key;
    entry.microsoft = microsoft;
    entry.lurmet = lurmet;
    return entry;
}

// The local name is derived from the name, so a result can be traced back to its entry: "name ja"
// gives "name ja (local)".
MoreLanguageInfo catalogueLanguage(const QString &lang, const QString &name)
{
    MoreLanguageInfo info;
    info.lang = lang;
    info.name = name;
    info.local = name + QStringLiteral(" (local)");
    return info;
}

// Records which ids reached a receiver, in call order.
struct Journal
{
    // Identity under which the registrations are made and later removed. Each journal has its own,
    // so two journals on one model can be unregistered separately.
    QObject receiver;
    // One element per call, repeats included, so both the number and the order of announcements
    // can be compared.
    QList<int> calls;

    // The callable gets no argument, so it logs the id it was registered for. It captures this:
    // the journal must stay at its address and be unregistered, or the model must stop announcing,
    // before it goes away. Listening twice to one id logs that id twice.
    void listen(Model &model, int propertyID)
    {
        // The lambda is converted to Model::NotifyCallback before it enters the variant, because
        // the type held there decides whether and how the model calls it.
        model.registerPropertyID(propertyID, &receiver,
                                 QVariant::fromValue(Model::NotifyCallback([this, propertyID] { calls << propertyID; })));
    }
};

} // namespace

// Qt Test runs the private slots as tests in declaration order, apart from reserved names such as
// cleanup and the _data functions, which supply rows to the test of the same name.
class TestConfigModel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void instanceAndInterface();
    void packageAnnouncements_data();
    void packageAnnouncements();
    void setGroupAnnouncesOnly();
    void dispatchByCallableType_data();
    void dispatchByCallableType();
    void callablesReadAndChangeTheModel();
    void settersAnnounceTheirPart();
    void newRegistrationsComeFirst();
    void unregister();
    void changesDuringAnAnnouncement();
    void isCurrentGroupListed_data();
    void isCurrentGroupListed();
    void defaultAsrLanguage_data();
    void defaultAsrLanguage();
    void defaultAsrLanguageWithoutCatalogueEntry();
    void languageCodeByKey_data();
    void languageCodeByKey();
    void requestLanguageFollowsTheModel();
};

// Qt Test calls this after each test function and each data row, also after a failed one. The
// default locale is process-wide, so without this reset a locale set by one row would leak into
// the next test.
void TestConfigModel::cleanup()
{
    QLocale::setDefault(QLocale::system());
}

void TestConfigModel::instanceAndInterface()
{
    ConfigModel *model = ConfigModel::instance();
    QVERIFY(model);
    QCOMPARE(ConfigModel::instance(), model);
    QVERIFY(!model->parent());

    QObject *object = model;
    IModelNamespace::IModelEv *events = qobject_cast<IModelNamespace::IModelEv *>(object);
    // The cast through the meta-object and the compile-time cast must give the same address, which
    // shows that the interface is declared to Qt and not just inherited.
    QCOMPARE(events, static_cast<IModelNamespace::IModelEv *>(model));
    // qt_metacast compares plain strings and returns null for a name it does not know. The
    // interface is expected under its short name, without the namespace.
    QVERIFY(object->qt_metacast("IModelEv"));
    QVERIFY(object->qt_metacast("ConfigModel"));

    // Announcing through the interface reaches registrations made on the model.
    Journal journal;
    journal.listen(*model, C::LIVING);
    events->notifyPropertyIDChanged(C::LIVING);
    // -1 stands for every id of this receiver. This has to happen before the journal leaves scope,
    // since the shared instance outlives it and would keep a callable pointing at a dead object.
    // The announcement that follows must add nothing to the journal.
    model->unRegisterPropertyID(&journal.receiver, -1);
    events->notifyPropertyIDChanged(C::LIVING);
    QCOMPARE(journal.calls, QList<int>{C::LIVING});

    // The engine-code look-up is reachable through the meta-object.
    QString code = QStringLiteral("unset");
    // The method is found by name and argument types at run time, so a mismatch shows up as false,
    // not as a compile error. The result starts as "unset", so an empty string afterwards proves
    // that the call ran and wrote its answer.
    QVERIFY(QMetaObject::invokeMethod(model, "languageCodeByKey", Q_RETURN_ARG(QString, code), Q_ARG(bool, true),
                                      Q_ARG(QString, QStringLiteral("cn")),
                                      Q_ARG(ConfigNamespace::TransEngineType, C::MICROSOFT)));
    QCOMPARE(code, QString());
}

// The rule behind the rows: each package announces GROUP, and GROUP_LEVEL goes before it when the
// new level differs from the stored one.
void TestConfigModel::packageAnnouncements_data()
{
    QTest::addColumn<QString>("firstLevel");
    QTest::addColumn<QString>("secondLevel");
    QTest::addColumn<QList<int>>("firstCalls");
    QTest::addColumn<QList<int>>("secondCalls");
    const QList<int> groupOnly{C::GROUP};
    const QList<int> levelThenGroup{C::GROUP_LEVEL, C::GROUP};
    // A new model has an empty level, so the first "2" is a change and gives both ids. The second
    // "2" equals the stored level, which leaves GROUP alone.
    QTest::newRow("same level twice") << "2" << "2" << levelThenGroup << groupOnly;
    QTest::newRow("level changes") << "1" << "2" << levelThenGroup << levelThenGroup;
    // The empty level equals that of a new model, so even the first package brings no GROUP_LEVEL.
    QTest::newRow("empty level first") << "" << "1" << groupOnly << levelThenGroup;
    // Going back to an empty level counts as a change like any other.
    QTest::newRow("level cleared") << "1" << "" << levelThenGroup << levelThenGroup;
    QTest::newRow("case differs") << "vip" << "VIP" << levelThenGroup << levelThenGroup;
}

void TestConfigModel::packageAnnouncements()
{
    QFETCH(QString, firstLevel);
    QFETCH(QString, secondLevel);
    QFETCH(QList<int>, firstCalls);
    QFETCH(QList<int>, secondCalls);

    Model model;
    Journal journal;
    // GROUP is registered before GROUP_LEVEL, the reverse of the expected calls, so the order seen
    // comes from the model and not from the order of registration.
    journal.listen(model, C::GROUP);
    journal.listen(model, C::GROUP_LEVEL);
    // Receivers see the new package: it is stored before the first announcement.
    QStringList levelsSeenByGroup;
    model.registerPropertyID(C::GROUP, &journal.receiver,
                             QVariant::fromValue(Model::TransferPackageCallback(
                                 [&](TransferPackageBean p) { levelsSeenByGroup << p.current_group.group_level; })));

    model.setTransferPackage(packageWithLevel(firstLevel));
    QCOMPARE(journal.calls, firstCalls);
    // Without this the second comparison would also see the ids of the first package.
    journal.calls.clear();
    model.setTransferPackage(packageWithLevel(secondLevel));
    QCOMPARE(journal.calls, secondCalls);

    // One element per package shows that GROUP went out once each time and already carried the new
    // level. In the "level cleared" row the list is "1" and then an empty string.
    QCOMPARE(levelsSeenByGroup, (QStringList{firstLevel, secondLevel}));
    QCOMPARE(model.transferPackage().current_group.group_level, secondLevel);
    QCOMPARE(model.transferPackage().current_group.group_name, QStringLiteral("group ") + secondLevel);
}

void TestConfigModel::setGroupAnnouncesOnly()
{
    Model model;
    // Stored before the journal listens, so the two announcements of this package are not logged.
    model.setTransferPackage(packageWithLevel(QStringLiteral("3")));
    Journal journal;
    journal.listen(model, C::GROUP);
    journal.listen(model, C::GROUP_LEVEL);
    // The argument differs from the stored level on purpose: afterwards the level must still be
    // "3", and GROUP_LEVEL must not have been announced.
    model.setGroup(QStringLiteral("7"));
    QCOMPARE(journal.calls, QList<int>{C::GROUP});
    QCOMPARE(model.transferPackage().current_group.group_level, QStringLiteral("3"));
}

// An empty third column means that the callable must not run. The rows show that the id matters
// for the language and list types, which run only under ids that name such a part, while the app
// callable gets its part even under GROUP.
void TestConfigModel::dispatchByCallableType_data()
{
    QTest::addColumn<QString>("callable");
    QTest::addColumn<int>("propertyID");
    QTest::addColumn<QString>("received");
    // A callable of each type, registered under one id and announced under the same id.
    QTest::newRow("language under TRANSLATE") << "language" << int(C::TRANSLATE) << "translate:fr";
    // No transfer language is set in the test, so its key is empty. The bare prefix still proves
    // that the callable ran and got an object other than the translate language.
    QTest::newRow("language under TRANSFER") << "language" << int(C::TRANSFER) << "transfer:";
    QTest::newRow("language under GROUP") << "language" << int(C::GROUP) << "";
    QTest::newRow("language under unused 5") << "language" << 5 << "";
    QTest::newRow("list under NEW_TRANSFER_LIST") << "list" << int(C::NEW_TRANSFER_LIST) << "list:ja";
    QTest::newRow("list under TRANSLATE") << "list" << int(C::TRANSLATE) << "";
    QTest::newRow("app under any id") << "app" << int(C::GROUP) << "app:JA";
    QTest::newRow("user") << "user" << int(C::USER) << "user:Ann";
    QTest::newRow("common") << "common" << int(C::COMMON) << "common:1";
    QTest::newRow("package") << "package" << int(C::LIVING) << "package:5";
    QTest::newRow("trans list") << "transList" << int(C::TRANS_LIST) << "transList:0";
    QTest::newRow("catalogue") << "catalogue" << int(C::LANGUAGE_BASE_LIST) << "catalogue:g1";
    QTest::newRow("no argument under unused 5") << "plain" << 5 << "plain";
    QTest::newRow("no argument under an id outside the enumeration") << "plain" << 42 << "plain";
    // This row and the next must pass without a call: a variant holding a plain int, and one of a
    // known type with nothing to call.
    QTest::newRow("other type") << "int" << int(C::USER) << "";
    QTest::newRow("empty callable") << "empty" << int(C::USER) << "";
}

// Runs one row: fills the model, wraps the callable named by the row, registers it and announces
// its id once. Each callable writes a prefix of its own, so the text shows which kind ran and what
// it was given.
void TestConfigModel::dispatchByCallableType()
{
    QFETCH(QString, callable);
    QFETCH(int, propertyID);
    QFETCH(QString, received);

    Model model;
    // The parts are filled before anything is registered, so the setters' own announcements reach
    // nobody and the result comes from the one explicit announcement at the end.
    model.appConfig().language = QStringLiteral("JA");
    model.userConfig().name = QStringLiteral("Ann");
    model.commonConfig().autoRecord = true;
    model.setTransferPackage(packageWithLevel(QStringLiteral("5")));
    model.setTranslateLanguage(language(QStringLiteral("fr")));
    model.setRecordLanguages({catalogueLanguage(QStringLiteral("ja"), QStringLiteral("Japanese"))});
    NewLanguageListEntiy catalogue;
    catalogue.groups << QStringLiteral("g1");
    model.setLanguageBaseList(catalogue);

    QString seen;
    QVariant wrapped;
    if (callable == QLatin1String("language")) {
        // The parameter is a reference, so its address tells which stored object was passed. A
        // copy of the translate language would compare unequal and be reported as "transfer:".
        wrapped = QVariant::fromValue(Model::LanguageCallback([&](LanguageListEntiy &l) {
            seen = (&l == &model.translateLanguage() ? QStringLiteral("translate:") : QStringLiteral("transfer:")) + l.key;
        }));
    } else if (callable == QLatin1String("list")) {
        // value(0) gives a default entry for an empty list, where indexing would be out of range.
        wrapped = QVariant::fromValue(Model::RecordLanguagesCallback(
            [&](QList<MoreLanguageInfo> list) { seen = QStringLiteral("list:") + list.value(0).lang; }));
    } else if (callable == QLatin1String("app")) {
        wrapped = QVariant::fromValue(Model::AppConfigCallback([&](Model::AppConfig &c) { seen = "app:" + c.language; }));
    } else if (callable == QLatin1String("user")) {
        wrapped = QVariant::fromValue(Model::UserConfigCallback([&](Model::UserConfig &c) { seen = "user:" + c.name; }));
    } else if (callable == QLatin1String("common")) {
        // QString::number turns the flag into 1 or 0, so the true value set above reads
        // "common:1".
        wrapped = QVariant::fromValue(Model::CommonConfigCallback(
            [&](Model::CommonConfig &c) { seen = "common:" + QString::number(c.autoRecord); }));
    } else if (callable == QLatin1String("package")) {
        wrapped = QVariant::fromValue(Model::TransferPackageCallback(
            [&](TransferPackageBean p) { seen = "package:" + p.current_group.group_level; }));
    } else if (callable == QLatin1String("transList")) {
        wrapped = QVariant::fromValue(Model::TransListConfigCallback(
            [&](Model::TransListConfig &c) { seen = "transList:" + QString::number(c.asrList.size()); }));
    } else if (callable == QLatin1String("catalogue")) {
        wrapped = QVariant::fromValue(
            Model::LanguageBaseListCallback([&](NewLanguageListEntiy &c) { seen = "catalogue:" + c.groups.value(0); }));
    } else if (callable == QLatin1String("plain")) {
        wrapped = QVariant::fromValue(Model::NotifyCallback([&] { seen = QStringLiteral("plain"); }));
    } else if (callable == QLatin1String("int")) {
        wrapped = QVariant(7);
    } else {
        // The row "empty" ends here: the type is one the model knows, but there is no function
        // behind it.
        wrapped = QVariant::fromValue(Model::NotifyCallback());
    }

    QObject receiver;
    model.registerPropertyID(propertyID, &receiver, wrapped);
    model.notifyPropertyIDChanged(propertyID);
    QCOMPARE(seen, received);
}

void TestConfigModel::callablesReadAndChangeTheModel()
{
    Model model;
    QObject receiver;
    // The callable takes a reference, so what it writes must land in the model's stored
    // configuration and not in a copy.
    model.registerPropertyID(C::APP, &receiver, QVariant::fromValue(Model::AppConfigCallback([](Model::AppConfig &c) {
                                 c.refreshToken = QStringLiteral("renewed");
                             })));
    model.registerPropertyID(C::TRANSLATE, &receiver, QVariant::fromValue(Model::LanguageCallback([](LanguageListEntiy &l) {
                                 l.name = QStringLiteral("shown");
                             })));
    // A by-value callable changes only its own copy.
    model.registerPropertyID(C::NEW_TRANSFER_LIST, &receiver,
                             QVariant::fromValue(Model::RecordLanguagesCallback([](QList<MoreLanguageInfo> list) {
                                 list.clear();
                             })));

    model.notifyPropertyIDChanged(C::APP);
    QCOMPARE(model.appConfig().refreshToken, QStringLiteral("renewed"));
    // The callable for TRANSLATE runs inside this setter. The entry comes with key "de" and no
    // name, and the callable then writes "shown". Announcing before storing would lose that name,
    // as the new entry would overwrite it.
    model.setTranslateLanguage(language(QStringLiteral("de")));
    QCOMPARE(model.translateLanguage().key, QStringLiteral("de"));
    QCOMPARE(model.translateLanguage().name, QStringLiteral("shown"));
    model.setRecordLanguages({catalogueLanguage(QStringLiteral("en"), QStringLiteral("English"))});
    QCOMPARE(model.recordLanguages().size(), 1);
    model.unRegisterPropertyID(&receiver, -1);
}

// Checks that a setter stores its part first and then announces it, and which fields of the user
// configuration a setter leaves as they were.
void TestConfigModel::settersAnnounceTheirPart()
{
    Model model;
    // Written through the accessor's reference. setUserConfig must keep this nickname and the sex
    // below, even though the object passed later carries other values for both.
    model.userConfig().nickname = QStringLiteral("kept nickname");
    model.userConfig().sex = QStringLiteral("1");

    QObject receiver;
    // Filled by copying inside the callable, so it holds what was visible at the moment of the
    // announcement.
    Model::UserConfig announcedUser;
    QStringList announcedLanguages;
    QStringList storedDuringAnnouncement;
    int commonCalls = 0;
    model.registerPropertyID(C::USER, &receiver,
                             QVariant::fromValue(Model::UserConfigCallback([&](Model::UserConfig &c) { announcedUser = c; })));
    model.registerPropertyID(C::COMMON, &receiver, QVariant::fromValue(Model::NotifyCallback([&] { ++commonCalls; })));
    model.registerPropertyID(C::NEW_TRANSFER_LIST, &receiver,
                             QVariant::fromValue(Model::RecordLanguagesCallback([&](QList<MoreLanguageInfo> list) {
                                 for (const MoreLanguageInfo &info : list)
                                     announcedLanguages << info.lang;
                                 // Reads the model from within the announcement, which shows
                                 // whether the new list was already stored at that point.
                                 for (const MoreLanguageInfo &info : model.recordLanguages())
                                     storedDuringAnnouncement << info.lang;
                             })));

    Model::UserConfig user;
    user.name = QStringLiteral("Ann");
    user.caller = QStringLiteral("13800000000");
    user.email = QStringLiteral("ann@example.org");
    user.areaCode = QStringLiteral("86");
    user.nickname = QStringLiteral("new nickname");
    user.sex = QStringLiteral("2");
    user.loginType = QStringLiteral("3");
    model.setUserConfig(user);
    // The same checks run on the stored configuration and on the announced one. Five fields take
    // the passed values; nickname and sex stay "kept nickname" and "1", not "new nickname" and
    // "2".
    for (const Model::UserConfig &c : {model.userConfig(), announcedUser}) {
        QCOMPARE(c.name, user.name);
        QCOMPARE(c.caller, user.caller);
        QCOMPARE(c.email, user.email);
        QCOMPARE(c.areaCode, user.areaCode);
        QCOMPARE(c.loginType, user.loginType);
        QCOMPARE(c.nickname, QStringLiteral("kept nickname"));
        QCOMPARE(c.sex, QStringLiteral("1"));
    }

    // Two flags are set and three keep their default, so a setter that mixed up fields would turn
    // a wrong one on.
    Model::CommonConfig common;
    common.realTransfer = true;
    common.autoCaption = true;
    model.setCommonConfig(common);
    QCOMPARE(commonCalls, 1);
    QVERIFY(model.commonConfig().realTransfer);
    QVERIFY(!model.commonConfig().autoDistinguish);
    QVERIFY(!model.commonConfig().showAddress);
    QVERIFY(model.commonConfig().autoCaption);
    QVERIFY(!model.commonConfig().autoRecord);

    // The second call must replace the list. Stored codes seen during the announcements are then
    // cn, en, ja; if the setter appended, they would be cn, cn, en, ja.
    model.setRecordLanguages({catalogueLanguage(QStringLiteral("cn"), QStringLiteral("Chinese"))});
    model.setRecordLanguages({catalogueLanguage(QStringLiteral("en"), QStringLiteral("English")),
                              catalogueLanguage(QStringLiteral("ja"), QStringLiteral("Japanese"))});
    QCOMPARE(announcedLanguages, (QStringList{"cn", "en", "ja"}));
    QCOMPARE(storedDuringAnnouncement, announcedLanguages);

    NewLanguageListEntiy catalogue;
    catalogue.groups << QStringLiteral("1");
    model.setLanguageBaseList(catalogue);
    QCOMPARE(model.languageBaseList().groups, QStringList{"1"});
}

// Three callables share one receiver and one id, so only the time of registration can order them.
// The newest must run first.
void TestConfigModel::newRegistrationsComeFirst()
{
    Model model;
    QObject receiver;
    QStringList calls;
    for (const char *name : {"first", "second", "third"}) {
        // Captured by value below, because this string ends with each pass of the loop while the
        // callables run after it.
        const QString text = QString::fromLatin1(name);
        model.registerPropertyID(C::TRANSLATE, &receiver,
                                 QVariant::fromValue(Model::NotifyCallback([&calls, text] { calls << text; })));
    }
    model.notifyPropertyIDChanged(C::TRANSLATE);
    QCOMPARE(calls, (QStringList{"third", "second", "first"}));
}

// Covers removal by receiver and id, removal of a receiver under all ids, and removals that match
// nothing.
void TestConfigModel::unregister()
{
    Model model;
    Journal twice;
    Journal other;
    // The same receiver and id are registered twice. Neither replaces the other, so one
    // announcement must log TRANSLATE twice.
    twice.listen(model, C::TRANSLATE);
    twice.listen(model, C::TRANSLATE);
    twice.listen(model, C::USER);
    other.listen(model, C::TRANSLATE);

    model.notifyPropertyIDChanged(C::TRANSLATE);
    QCOMPARE(twice.calls, (QList<int>{C::TRANSLATE, C::TRANSLATE}));
    QCOMPARE(other.calls, QList<int>{C::TRANSLATE});

    twice.calls.clear();
    other.calls.clear();
    // One call removes both registrations of this receiver under TRANSLATE. Its USER registration
    // and the other receiver's TRANSLATE registration must survive.
    model.unRegisterPropertyID(&twice.receiver, C::TRANSLATE);
    model.notifyPropertyIDChanged(C::TRANSLATE);
    model.notifyPropertyIDChanged(C::USER);
    QCOMPARE(twice.calls, QList<int>{C::USER});
    QCOMPARE(other.calls, QList<int>{C::TRANSLATE});

    twice.calls.clear();
    other.calls.clear();
    // Gives the receiver a second id next to USER, so the following -1 has more than one id to
    // clear.
    twice.listen(model, C::GROUP);
    model.unRegisterPropertyID(&twice.receiver, -1);
    // Never registered, so removing it must change nothing. The same goes for the next call, which
    // names a known receiver with an id it never used.
    QObject stranger;
    model.unRegisterPropertyID(&stranger, -1);
    model.unRegisterPropertyID(&other.receiver, C::GROUP);
    for (int id : {C::TRANSLATE, C::USER, C::GROUP})
        model.notifyPropertyIDChanged(id);
    QVERIFY(twice.calls.isEmpty());
    QCOMPARE(other.calls, QList<int>{C::TRANSLATE});
}

// Callables here add and remove registrations while the model is still announcing. The model must
// neither skip wrongly, nor repeat, nor call something already removed.
void TestConfigModel::changesDuringAnAnnouncement()
{
    Model model;
    // Registrations are walked in receiver address order: self, adder, late.
    QObject receivers[3];
    // Elements of one array lie at rising addresses, which separate local variables would not
    // guarantee. The expected order of calls depends on that.
    QObject *self = &receivers[0];
    QObject *adder = &receivers[1];
    QObject *late = &receivers[2];
    bool lateRegistered = true;
    QStringList calls;

    // Both callables of this receiver do the same, so it does not matter which runs first: that
    // one removes the pair, and "self" appears once.
    model.registerPropertyID(C::TRANSLATE, self, QVariant::fromValue(Model::NotifyCallback([&] {
                                 calls << QStringLiteral("self");
                                 model.unRegisterPropertyID(self, -1);
                             })));
    // Registered twice: the second registration is gone once the first has run.
    model.registerPropertyID(C::TRANSLATE, self, QVariant::fromValue(Model::NotifyCallback([&] {
                                 calls << QStringLiteral("self");
                                 model.unRegisterPropertyID(self, -1);
                             })));
    // Changes the registrations in both directions: it adds a callable for its own receiver and
    // id, then removes a receiver whose turn is still to come.
    model.registerPropertyID(C::TRANSLATE, adder, QVariant::fromValue(Model::NotifyCallback([&] {
                                 calls << QStringLiteral("adder");
                                 model.registerPropertyID(C::TRANSLATE, adder,
                                                          QVariant::fromValue(Model::NotifyCallback(
                                                              [&] { calls << QStringLiteral("added"); })));
                                 // As a receiver that is destroyed does.
                                 model.unRegisterPropertyID(late, -1);
                                 lateRegistered = false;
                             })));
    model.registerPropertyID(C::TRANSLATE, late, QVariant::fromValue(Model::NotifyCallback([&] {
                                 // Runs only if the removed receiver is called after all. QVERIFY
                                 // returns from the lambda alone, but the failure is still
                                 // recorded for the test.
                                 QVERIFY(lateRegistered);
                                 calls << QStringLiteral("late");
                             })));

    model.notifyPropertyIDChanged(C::TRANSLATE);
    // What was added waits for the next announcement; what was removed is not called.
    QCOMPARE(calls, (QStringList{"self", "adder"}));

    calls.clear();
    model.notifyPropertyIDChanged(C::TRANSLATE);
    // The callable added in the first round is newer, so it runs before "adder". "adder" then adds
    // another one, which again must wait, so "added" appears once. "self" is gone since the first
    // round.
    QCOMPARE(calls, (QStringList{"added", "adder"}));
}

// The level must match a group exactly, including case.
void TestConfigModel::isCurrentGroupListed_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("listed");
    QTest::newRow("listed") << "2" << QStringList{"1", "2"} << true;
    QTest::newRow("not listed") << "3" << QStringList{"1", "2"} << false;
    QTest::newRow("case differs") << "vip" << QStringList{"VIP"} << false;
    // The list does contain an empty string, so a bare search would find it. An empty level must
    // still count as not listed.
    QTest::newRow("empty level") << "" << QStringList{""} << false;
    QTest::newRow("no catalogue") << "1" << QStringList{} << false;
}

void TestConfigModel::isCurrentGroupListed()
{
    QFETCH(QString, level);
    QFETCH(QStringList, groups);
    QFETCH(bool, listed);

    Model model;
    NewLanguageListEntiy catalogue;
    catalogue.groups = groups;
    model.setLanguageBaseList(catalogue);
    model.setTransferPackage(packageWithLevel(level));
    QCOMPARE(model.isCurrentGroupListed(), listed);
}

// The country decides only for Chinese: Hong Kong gives "cn_cantonese", while mainland and Taiwan
// give "cn". English with Hong Kong stays "en".
void TestConfigModel::defaultAsrLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("code");
    QTest::newRow("Arabic") << int(QLocale::Arabic) << int(QLocale::Egypt) << "ar";
    QTest::newRow("Chinese, mainland") << int(QLocale::Chinese) << int(QLocale::China) << "cn";
    QTest::newRow("Chinese, Taiwan") << int(QLocale::Chinese) << int(QLocale::Taiwan) << "cn";
    QTest::newRow("Chinese, Hong Kong") << int(QLocale::Chinese) << int(QLocale::HongKong) << "cn_cantonese";
    QTest::newRow("French") << int(QLocale::French) << int(QLocale::France) << "fr";
    QTest::newRow("German") << int(QLocale::German) << int(QLocale::Germany) << "de";
    QTest::newRow("Italian") << int(QLocale::Italian) << int(QLocale::Italy) << "it";
    QTest::newRow("Japanese") << int(QLocale::Japanese) << int(QLocale::Japan) << "ja";
    QTest::newRow("Korean") << int(QLocale::Korean) << int(QLocale::SouthKorea) << "ko";
    QTest::newRow("Malay") << int(QLocale::Malay) << int(QLocale::Malaysia) << "ms";
    QTest::newRow("Russian") << int(QLocale::Russian) << int(QLocale::Russia) << "ru";
    QTest::newRow("Spanish") << int(QLocale::Spanish) << int(QLocale::Spain) << "es";
    QTest::newRow("Thai") << int(QLocale::Thai) << int(QLocale::Thailand) << "th";
    QTest::newRow("English") << int(QLocale::English) << int(QLocale::UnitedStates) << "en";
    // A language without a code of its own falls back to "en".
    QTest::newRow("Portuguese") << int(QLocale::Portuguese) << int(QLocale::Brazil) << "en";
    QTest::newRow("English, Hong Kong") << int(QLocale::English) << int(QLocale::HongKong) << "en";
}

void TestConfigModel::defaultAsrLanguage()
{
    QFETCH(int, language);
    QFETCH(int, country);
    QFETCH(QString, code);

    const QLocale locale{QLocale::Language(language), QLocale::Country(country)};
    // QLocale may replace a pair it has no data for with another one. These two checks make sure
    // that the row tests the language and country it names.
    QCOMPARE(int(locale.language()), language);
    QCOMPARE(int(locale.country()), country);
    QLocale::setDefault(locale);

    Model model;
    NewLanguageListEntiy catalogue;
    // "cn_cantonese" stands before "cn", so a look-up that matched only the beginning of a code
    // would return the wrong entry for "cn".
    for (const char *lang : {"cn_cantonese", "ar", "cn", "fr", "de", "it", "ja", "ko", "ms", "ru", "es", "th", "en"})
        catalogue.transferAllLanguages << catalogueLanguage(QString::fromLatin1(lang), QStringLiteral("name ") + lang);
    // A later entry with the same code is never the answer.
    catalogue.transferAllLanguages << catalogueLanguage(code, QStringLiteral("duplicate"));
    // Other lists of the catalogue are not searched.
    catalogue.transferSuggestLanguages << catalogueLanguage(code, QStringLiteral("suggested"));
    model.setLanguageBaseList(catalogue);

    // Has to exist before the call, as the messages checked below are written while the language
    // is chosen.
    LogCapture log;
    const MoreLanguageInfo result = model.defaultAsrLanguage();
    QCOMPARE(result.lang, code);
    QCOMPARE(result.name, QStringLiteral("name ") + code);
    QCOMPARE(result.local, QStringLiteral("name ") + code + QStringLiteral(" (local)"));
    QVERIFY(log.contains(QStringLiteral("locale=%1 language=%2").arg(language).arg(code)));
    // The country message is expected for Chinese, where the country takes part in the choice, and
    // must be missing for other languages.
    QCOMPARE(log.contains(QStringLiteral("locale=%1 country=%2").arg(language).arg(country)),
             language == QLocale::Chinese);
}

// When the code of the locale is not in the catalogue, the answer is a fixed English entry with an
// empty code, so callers can tell it apart by the empty lang.
void TestConfigModel::defaultAsrLanguageWithoutCatalogueEntry()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    Model model;
    // The first round runs with no catalogue. The list set at the end of the body serves the
    // second round, where "cn" and "JA" are present but "ja" is not, so the same fallback must
    // come back.
    for (int round = 0; round < 2; ++round) {
        const MoreLanguageInfo result = model.defaultAsrLanguage();
        QVERIFY(result.lang.isEmpty());
        QVERIFY(result.en.isEmpty());
        QVERIFY(result.p_lang.isEmpty());
        QCOMPARE(result.local, QStringLiteral("Simple English"));
        QCOMPARE(result.name, QStringLiteral("English"));

        NewLanguageListEntiy catalogue;
        catalogue.transferAllLanguages << catalogueLanguage(QStringLiteral("cn"), QStringLiteral("Chinese"))
                                       << catalogueLanguage(QStringLiteral("JA"), QStringLiteral("not exact"));
        model.setLanguageBaseList(catalogue);
    }
}

// The flag picks the list, the key finds the entry and the engine picks one of its two codes. An
// empty result means that nothing was found.
void TestConfigModel::languageCodeByKey_data()
{
    QTest::addColumn<bool>("isasr");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("code");
    QTest::newRow("transcription, lurmet") << true << "cn" << int(C::LURMET) << "cn-lurmet";
    QTest::newRow("transcription, microsoft") << true << "cn" << int(C::MICROSOFT) << "zh-CN";
    QTest::newRow("other engine value is microsoft") << true << "cn" << 7 << "zh-CN";
    QTest::newRow("first entry wins") << true << "en" << int(C::MICROSOFT) << "en-US";
    QTest::newRow("translation list") << false << "cn" << int(C::MICROSOFT) << "zh-Hans";
    // "en" is in the transcription list alone, so a search in the translation list must not fall
    // back to it.
    QTest::newRow("only in the other list") << false << "en" << int(C::MICROSOFT) << "";
    QTest::newRow("case matters") << true << "CN" << int(C::MICROSOFT) << "";
    // The transcription list holds an entry with an empty key, yet an empty key must give no code
    // and not "empty-key".
    QTest::newRow("empty key") << true << "" << int(C::MICROSOFT) << "";
}

void TestConfigModel::languageCodeByKey()
{
    QFETCH(bool, isasr);
    QFETCH(QString, key);
    QFETCH(int, engine);
    QFETCH(QString, code);

    Model model;
    // Nothing fills the lists during a run: every key is unknown.
    QCOMPARE(model.languageCodeByKey(isasr, QStringLiteral("cn"), C::MICROSOFT), QString());

    Model::TransListConfig &lists = model.transListConfig();
    // "en" appears twice with different codes, so the result shows which one was taken: "en-US"
    // from the first entry, not "en-GB".
    lists.asrList << language(QStringLiteral("cn"), QStringLiteral("zh-CN"), QStringLiteral("cn-lurmet"))
                  << language(QStringLiteral("en"), QStringLiteral("en-US"), QStringLiteral("en-lurmet"))
                  << language(QStringLiteral("en"), QStringLiteral("en-GB"), QStringLiteral("en2-lurmet"))
                  << language(QString(), QStringLiteral("empty-key"), QStringLiteral("empty-key"));
    lists.transList << language(QStringLiteral("cn"), QStringLiteral("zh-Hans"), QStringLiteral("cn-trans"));
    QCOMPARE(model.languageCodeByKey(isasr, key, C::TransEngineType(engine)), code);
}

// Works on the shared instance because the parameter source is created without being given a
// model. The language in the request must be the configured one in lower case, read anew for each
// request.
void TestConfigModel::requestLanguageFollowsTheModel()
{
    ConfigModel::AppConfig &app = ConfigModel::instance()->appConfig();
    // A copy, not a reference, so it keeps the old values while the test writes to the shared
    // configuration.
    const ConfigModel::AppConfig saved = app;
    ConfigParamSource source;
    HttpService::setBaseParamSource(&source);
    // Runs also when a failed QCOMPARE returns early. It is declared after the source, so it is
    // destroyed first and detaches the source before that local object ends.
    const auto restore = qScopeGuard([&] {
        HttpService::setBaseParamSource(nullptr);
        app = saved;
    });
    const auto sentLanguage = [] { return HttpService::baseParam().value(QLatin1String("lang")).toString(); };

    // The stored setting is not what the request reads.
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(SettingKeys::CurrentLanguage),
                                      QStringLiteral("EN"));
    // Differs from the stored "EN", so "ja" can only come from the model. Changing the field again
    // without registering the source anew must show up in the next request.
    app.language = QStringLiteral("JA");
    QCOMPARE(sentLanguage(), QStringLiteral("ja"));
    app.language = QStringLiteral("CN_CANTONESE");
    QCOMPARE(sentLanguage(), QStringLiteral("cn_cantonese"));

    // Without the configuration's source the request knows no language.
    HttpService::setBaseParamSource(nullptr);
    QCOMPARE(sentLanguage(), QString());
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below, after the class definition.
NERBO_TEST_MAIN(TestConfigModel)
#include "tst_configmodel.moc"
