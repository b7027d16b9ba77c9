#pragma once

#include "core/options/DisplayScaleEntity.h"
#include "core/options/DisplayShowLanguageEntity.h"
#include "core/options/GameModeEntity.h"

#include <QList>

// The fixed choice lists of the settings page and the earbud settings dialog. Every
// call builds new entities; the caller owns what it receives.

// 100 %, 125 %, 150 %, 200 %, 250 %.
QList<DisplayScaleEntity *> displayScaleList();
// The interface languages in their own script; the position is the language value.
QList<DisplayShowLanguageEntity *> displayShowLanguageList();
// "Enable" (key "1"), then "Close" (key "0").
QList<GameModeEntity *> gameModeList();

// The choice for a stored scale factor such as "1.25"; a new "100%" choice when none matches.
DisplayScaleEntity *findDisplayScaleEntity(const QString &scale);
// The interface language at a position; a new "English" choice outside 0 to 3.
DisplayShowLanguageEntity *findDisplayShowLanguageEntity(int position);
// The game mode choice of a key; a new "Enable" choice for an unknown key.
GameModeEntity *findGameModeEntity(const QString &key);
