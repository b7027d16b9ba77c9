/*
 * Builds the language, dialect and industry choices as new heap entities, each pairing a code with
 * a name translated at the time of the call. The list functions keep no copy, so the caller owns
 * what they return. The find functions build the same lists, search them by code and fall back to
 * a default row, so an unknown code still yields an entity. Nothing is cached: each lookup builds
 * at least one whole list.
 */
#include "LanguageOptionLists.h"

#include "core/constants/LanguageCodes.h"
#include "core/options/OptionListTake.h"

#include <QCoreApplication>

namespace {

// Gives the free functions below a tr() with the context "LanguageOptionLists". Translation files
// must use that same context, or the English source text is shown.
struct LanguageNames
{
    Q_DECLARE_TR_FUNCTIONS(LanguageOptionLists)
};

// Takes the key first, the reverse of the LanguageEntity constructor. Both are QString, so swapped
// arguments would still compile.
LanguageEntity *row(const QString &key, const QString &name)
{
    return new LanguageEntity(name, key);
}

// Consumes the entities of the list: the caller must not use any of them afterwards except the one
// returned. Keys are compared exactly, case included, and with duplicate keys the earliest row
// wins.
LanguageEntity *firstWithKey(QList<LanguageEntity *> list, const QString &key)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->key == key)
            return takeOneDeleteRest(list, i);
    }
    // Without a match no one else holds these rows, so they are deleted before null tells the
    // caller to try elsewhere.
    qDeleteAll(list);
    return nullptr;
}

} // namespace

// Makes a new entity on each call, so a list and a fallback never share one.
LanguageEntity *chineseLanguageEntity()
{
    return row(AsrLanguage::Chinese, LanguageNames::tr("Chinese"));
}

// Rows added here also appear at the end of asrLanguageList and become known to
// findLanguageEntity.
QList<LanguageEntity *> dialectList()
{
    namespace A = AsrLanguage;
    return {row(A::Cantonese, LanguageNames::tr("Cantonese")),
            row(A::Henan, LanguageNames::tr("Henan dialect")),
            row(A::Hebei, LanguageNames::tr("Hebei dialect")),
            row(A::Sichuan, LanguageNames::tr("Sichuan dialect")),
            row(A::Yunnan, LanguageNames::tr("Yunnan dialect")),
            row(A::Guizhou, LanguageNames::tr("Guizhou dialect")),
            row(A::Chongqing, LanguageNames::tr("Chongqing dialect")),
            row(A::Tianjin, LanguageNames::tr("Tianjin dialect")),
            row(A::Northeastern, LanguageNames::tr("Northeastern dialect")),
            row(A::Gansu, LanguageNames::tr("Gansu dialect")),
            row(A::Shandong, LanguageNames::tr("Shandong dialect")),
            row(A::Taiyuan, LanguageNames::tr("Taiyuan dialect"))};
}

QList<LanguageEntity *> asrLanguageList()
{
    namespace A = AsrLanguage;
    namespace T = TranslateLanguage;
    // The first three rows take their codes from AsrLanguage, the other languages from
    // TranslateLanguage.
    QList<LanguageEntity *> list{chineseLanguageEntity(),
                                 row(A::ChineseAndEnglish, LanguageNames::tr("Chinese and English")),
                                 row(A::English, LanguageNames::tr("English")),
                                 row(T::Japanese, LanguageNames::tr("Japanese")),
                                 row(T::Korean, LanguageNames::tr("Korean")),
                                 row(T::Spanish, LanguageNames::tr("Spanish")),
                                 row(T::Russian, LanguageNames::tr("Russian")),
                                 row(T::French, LanguageNames::tr("French")),
                                 row(T::German, LanguageNames::tr("German")),
                                 row(T::Italian, LanguageNames::tr("Italian"))};
    // Copies only the pointers; the temporary list does not delete its entities, so the result
    // owns all 22 rows, 10 languages and then 12 dialects.
    list += dialectList();
    return list;
}

QList<LanguageEntity *> industryList()
{
    return {row(Industry::General, LanguageNames::tr("General")),
            row(Industry::Finance, LanguageNames::tr("Finance")),
            row(Industry::Technology, LanguageNames::tr("Technology")),
            row(Industry::Law, LanguageNames::tr("Law")),
            row(Industry::Healthcare, LanguageNames::tr("Healthcare")),
            row(Industry::Education, LanguageNames::tr("Education")),
            row(Industry::Lifestyle, LanguageNames::tr("Lifestyle")),
            row(Industry::ECommerce, LanguageNames::tr("E-commerce")),
            row(Industry::PublicService, LanguageNames::tr("Public service")),
            row(Industry::Enterprise, LanguageNames::tr("Enterprise"))};
}

// Chinese comes last and carries the AsrLanguage code, unlike the rows before it.
QList<LanguageEntity *> translateLanguageList()
{
    namespace T = TranslateLanguage;
    return {row(T::Arabic, LanguageNames::tr("Arabic")),
            row(T::Bulgarian, LanguageNames::tr("Bulgarian")),
            row(T::Polish, LanguageNames::tr("Polish")),
            row(T::Persian, LanguageNames::tr("Persian")),
            row(T::German, LanguageNames::tr("German")),
            row(T::Russian, LanguageNames::tr("Russian")),
            row(T::French, LanguageNames::tr("French")),
            row(T::Filipino, LanguageNames::tr("Filipino")),
            row(T::Korean, LanguageNames::tr("Korean")),
            row(T::Dutch, LanguageNames::tr("Dutch")),
            row(T::Czech, LanguageNames::tr("Czech")),
            row(T::Romanian, LanguageNames::tr("Romanian")),
            row(T::Malay, LanguageNames::tr("Malay")),
            row(T::Bengali, LanguageNames::tr("Bengali")),
            row(T::Portuguese, LanguageNames::tr("Portuguese")),
            row(T::Japanese, LanguageNames::tr("Japanese")),
            row(T::Swedish, LanguageNames::tr("Swedish")),
            row(T::Swahili, LanguageNames::tr("Swahili")),
            row(T::Tamil, LanguageNames::tr("Tamil")),
            row(T::Thai, LanguageNames::tr("Thai")),
            row(T::Turkish, LanguageNames::tr("Turkish")),
            row(T::Uyghur, LanguageNames::tr("Uyghur")),
            row(T::Urdu, LanguageNames::tr("Urdu")),
            row(T::Ukrainian, LanguageNames::tr("Ukrainian")),
            row(T::Uzbek, LanguageNames::tr("Uzbek")),
            row(T::Spanish, LanguageNames::tr("Spanish")),
            row(T::Greek, LanguageNames::tr("Greek")),
            row(T::Italian, LanguageNames::tr("Italian")),
            row(T::Hindi, LanguageNames::tr("Hindi")),
            row(T::English, LanguageNames::tr("English")),
            row(T::Indonesian, LanguageNames::tr("Indonesian")),
            row(T::Vietnamese, LanguageNames::tr("Vietnamese")),
            row(T::Cantonese, LanguageNames::tr("Cantonese")),
            row(T::Tibetan, LanguageNames::tr("Tibetan")),
            chineseLanguageEntity()};
}

// The translation languages are searched first, so a code found in both lists gets its name from
// there. The dialect list is built only after a miss.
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
    // Built anew, because firstWithKey has already deleted the General row of the searched list.
    return row(Industry::General, LanguageNames::tr("General"));
}
