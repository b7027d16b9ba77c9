/*
 * Builds the choice lists afresh on each call and looks up a single choice by searching such a new
 * list. A successful look-up detaches its match and deletes the other entities, while a failed one
 * deletes them all and builds a default, so each look-up leaves the caller exactly one entity to
 * own.
 */
#include "OptionLists.h"

#include "core/options/OptionListTake.h"

#include <QCoreApplication>

QList<DisplayScaleEntity *> displayScaleList()
{
    return {new DisplayScaleEntity(QStringLiteral("100%"), 1.0f),
            new DisplayScaleEntity(QStringLiteral("125%"), 1.25f),
            new DisplayScaleEntity(QStringLiteral("150%"), 1.5f),
            new DisplayScaleEntity(QStringLiteral("200%"), 2.0f),
            new DisplayScaleEntity(QStringLiteral("250%"), 2.5f)};
}

QList<DisplayShowLanguageEntity *> displayShowLanguageList()
{
    return {new DisplayShowLanguageEntity(QStringLiteral("English")),
            new DisplayShowLanguageEntity(QStringLiteral("简体中文")),
            new DisplayShowLanguageEntity(QStringLiteral("日本語")),
            new DisplayShowLanguageEntity(QStringLiteral("繁體中文"))};
}

QList<GameModeEntity *> gameModeList()
{
    return {new GameModeEntity(QCoreApplication::translate("OptionLists", "Enable"), QStringLiteral("1")),
            new GameModeEntity(QCoreApplication::translate("OptionLists", "Close"), QStringLiteral("0"))};
}

DisplayScaleEntity *findDisplayScaleEntity(const QString &scale)
{
    // Text that is no number converts to 0, which no row carries, so it ends in the 100% fallback.
    const float wanted = scale.toFloat();
    QList<DisplayScaleEntity *> list = displayScaleList();
    for (int i = 0; i < list.size(); ++i) {
        // Exact float comparison works because these factors are exact in binary: "1.25" picks row
        // 1, "1.3" none.
        if (list.at(i)->scale == wanted)
            return takeOneDeleteRest(list, i);
    }
    qDeleteAll(list);
    return new DisplayScaleEntity(QStringLiteral("100%"), 1.0f);
}

DisplayShowLanguageEntity *findDisplayShowLanguageEntity(int position)
{
    QList<DisplayShowLanguageEntity *> list = displayShowLanguageList();
    // takeAt needs a valid index, so the bounds come first: 2 gives 日本語, while -1 and 4 fall
    // through.
    if (position >= 0 && position < list.size())
        return takeOneDeleteRest(list, position);
    qDeleteAll(list);
    return new DisplayShowLanguageEntity(QCoreApplication::translate("OptionLists", "English"));
}

GameModeEntity *findGameModeEntity(const QString &key)
{
    QList<GameModeEntity *> list = gameModeList();
    for (int i = 0; i < list.size(); ++i) {
        // A hit must return at once, since taking it empties the list being walked.
        if (list.at(i)->key == key)
            return takeOneDeleteRest(list, i);
    }
    qDeleteAll(list);
    return new GameModeEntity(QCoreApplication::translate("OptionLists", "Enable"), QStringLiteral("1"));
}
