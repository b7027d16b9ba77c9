#pragma once

#include <QMetaType>

// The player bar's playback state.
enum PlayerStateEnum { STOP = 0, PAUSE = 1, PLAYING = 2 };

Q_DECLARE_METATYPE(PlayerStateEnum)
