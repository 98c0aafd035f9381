// services/SoundBankMusic.h — the game's music, composed by code: a style per piece (tempo, key,
// chords, drum, bass and lead patterns), rendered bar by bar into a loop that wraps onto itself.
#pragma once
#include "services/SoundBank.h"

namespace lanehop::music {

int BattleTrackCount();
const BattleTrack& Track(int index);  // index in range
ClipRef MakeBattle(int index);        // streamed: made piece by piece as it plays
ClipRef MakeBGM(int type);            // deferred, its intro in ->intro

}  // namespace lanehop::music
