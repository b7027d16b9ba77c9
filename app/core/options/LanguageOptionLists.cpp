#include "LanguageOptionLists.h"

#include "core/constants/LanguageCodes.h"
#include "core/options/OptionListTake.h"

#include <QCoreApplication>

namespace {

struct Names
{
    Q_DECLARE_TR_FUNCTIONS(LanguageOptionLists)
};

LanguageEntity *row(const QString &key, const QString &name)
{
    return new LanguageEntity(name, key);
}

LanguageEntity *firstWithKey(QList<LanguageEntity *> list, const QString &key)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->key == key)
            return takeOneDeleteRest(list, i);
    }
    qDeleteAll(list);
    return nullptr;
}

} // namespace

LanguageEntity *chineseLanguageEntity()
{
    return row(AsrLanguage::Chinese, Names::tr("Chinese"));
}

QList<LanguageEntity *> dialectList()
{
    namespace A = AsrLanguage;
    return {row(A::Cantonese, Names::tr("Cantonese")),
            row(A::Henan, Names::tr("Henan dialect")),
            row(A::Hebei, Names::tr("Hebei dialect")),
            row(A::Sichuan, Names::tr("Sichuan dialect")),
            row(A::Yunnan, Names::tr("Yunnan dialect")),
            row(A::Guizhou, Names::tr("Guizhou dialect")),
            row(A::Chongqing, Names::tr("Chongqing dialect")),
            row(A::Tianjin, Names::tr("Tianjin dialect")),
            row(A::Northeastern, Names::tr("Northeastern dialect")),
            row(A::Gansu, Names::tr("Gansu dialect")),
            row(A::Shandong, Names::tr("Shandong dialect")),
            row(A::Taiyuan, Names::tr("Taiyuan dialect"))};
}

QList<LanguageEntity *> asrLanguageList()
{
    namespace A = AsrLanguage;
    namespace T = TranslateLanguage;
    QList<LanguageEntity *> list{chineseLanguageEntity(),
                                 row(A::ChineseAndEnglish, Names::tr("Chinese and English")),
                                 row(A::English, Names::tr("English")),
                                 row(T::Japanese, Names::tr("Japanese")),
                                 row(T::Korean, Names::tr("Korean")),
                                 row(T::Spanish, Names::tr("Spanish")),
                                 row(T::Russian, Names::tr("Russian")),
                                 row(T::French, Names::tr("French")),
                                 row(T::German, Names::tr("German")),
                                 row(T::Italian, Names::tr("Italian"))};
    list += dialectList();
    return list;
}

QList<LanguageEntity *> industryList()
{
    return {row(Industry::General, Names::tr("General")),
            row(Industry::Finance, Names::tr("Finance")),
            row(Industry::Technology, Names::tr("Technology")),
            row(Industry::Law, Names::tr("Law")),
            row(Industry::Healthcare, Names::tr("Healthcare")),
            row(Industry::Education, Names::tr("Education")),
            row(Industry::Lifestyle, Names::tr("Lifestyle")),
            row(Industry::ECommerce, Names::tr("E-commerce")),
            row(Industry::PublicService, Names::tr("Public service")),
            row(Industry::Enterprise, Names::tr("Enterprise"))};
}

QList<LanguageEntity *> translateLanguageList()
{
    namespace T = TranslateLanguage;
    return {row(T::Arabic, Names::tr("Arabic")),
            row(T::Bulgarian, Names::tr("Bulgarian")),
            row(T::Polish, Names::tr("Polish")),
            row(T::Persian, Names::tr("Persian")),
            row(T::German, Names::tr("German")),
            row(T::Russian, Names::tr("Russian")),
            row(T::French, Names::tr("French")),
            row(T::Filipino, Names::tr("Filipino")),
            row(T::Korean, Names::tr("Korean")),
            row(T::Dutch, Names::tr("Dutch")),
            row(T::Czech, Names::tr("Czech")),
            row(T::Romanian, Names::tr("Romanian")),
            row(T::Malay, Names::tr("Malay")),
            row(T::Bengali, Names::tr("Bengali")),
            row(T::Portuguese, Names::tr("Portuguese")),
            row(T::Japanese, Names::tr("Japanese")),
            row(T::Swedish, Names::tr("Swedish")),
            row(T::Swahili, Names::tr("Swahili")),
            row(T::Tamil, Names::tr("Tamil")),
            row(T::Thai, Names::tr("Thai")),
            row(T::Turkish, Names::tr("Turkish")),
            row(T::Uyghur, Names::tr("Uyghur")),
            row(T::Urdu, Names::tr("Urdu")),
            row(T::Ukrainian, Names::tr("Ukrainian")),
            row(T::Uzbek, Names::tr("Uzbek")),
            row(T::Spanish, Names::tr("Spanish")),
            row(T::Greek, Names::tr("Greek")),
            row(T::Italian, Names::tr("Italian")),
            row(T::Hindi, Names::tr("Hindi")),
            row(T::English, Names::tr("English")),
            row(T::Indonesian, Names::tr("Indonesian")),
            row(T::Vietnamese, Names::tr("Vietnamese")),
            row(T::Cantonese, Names::tr("Cantonese")),
            row(T::Tibetan, Names::tr("Tibetan")),
            chineseLanguageEntity()};
}

LanguageEntity *findLanguageEntity(const QString &code)
{
    if (LanguageEntity *found = firstWithKey(translateLanguageList(), code))
        return found;
    if (LanguageEntity *found = firstWithKey(dialectList(), code))
        return found;
    return chineseLanguageEntity();
}

LanguageEntity *findIndustryEntity(const QString &code)
{
    if (LanguageEntity *found = firstWithKey(industryList(), code))
        return found;
    return row(Industry::General, Names::tr("General"));
}
