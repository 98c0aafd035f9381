// services/SoundBank.h — every sound of the game, made by our own code: the effects by sound id,
// the four background-music clips (each carrying its intro), and one battle track per track index
// with its tempo. Clips are handed out at once and made the first time they are played; a clip once
// made is kept (the battle tracks: the last one), so a scene change costs nothing twice.
#pragma once
#include "platform/Audio.h"

namespace lanehop {

struct BattleTrack {
    int BPM = 120;
    int bars = 32;  // of 4 beats; the clip is exactly this long
    int stars = 1;
    double length() const { return bars * 4 * 60.0 / BPM; }
    double BeatSeconds() const { return 60.0 / BPM; }
};

class SoundBank {
public:
    static constexpr int kEffectCount = 52;  // ids 0 … 51
    static constexpr int kBGMCount = 4;      // 0 home, 1 final story, 2 opening, 3 ending

    // Null for an id outside the table (reported once per id).
    static ClipRef Effect(int id);
    static ClipRef BGM(int type);
    // The beat ticks of the music manager: the first beat of a bar, and the others.
    static ClipRef Tick(bool accent);
    static int BattleTrackCount();
    // Out of range: track 0 (reported).
    static const BattleTrack& Track(int index);
    static ClipRef BattleMusic(int index);
    // Drops every clip made so far (tests and benchmarks of the synthesis).
    static void Clear();
};

}  // namespace lanehop
