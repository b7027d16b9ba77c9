#pragma once

#include "core/options/SoundEffectEntity.h"

#include <QList>

// Equalizer preset choices of the earbuds, per equalizer kind (derived from the
// product by the earbud model). GUI thread only.

// The presets of a kind in list order, ending with "Custom"; the caller owns them.
QList<SoundEffectEntity *> soundEffectList(int eqType);

// The preset with the code among the presets of the kind, or the "Default (balanced)"
// preset when the kind does not offer the code. The entity belongs to a process-wide
// cache, is never deleted by the caller and stays the same for the same kind and code.
SoundEffectEntity *findSoundEffectEntity(int eqType, int code);
