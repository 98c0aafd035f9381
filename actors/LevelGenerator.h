// actors/LevelGenerator.h — the battle's music choice and its float units: which track plays, how far
// apart one beat puts the units, the attack-slot settings of the difficulty, and the units laid out
// ahead of the heroine, one per beat, each battle unit index laid exactly once.
#pragma once
#include <string>
#include <vector>

#include "actors/MusicClock.h"
#include "core/Singleton.h"
#include "platform/Fifo.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;
class Player;
class Pool;

struct Song {
    std::string song;  // the track's clip
    int BPM = 120;
    int stars = 1;
    float length = 64;  // seconds of one pass of the clip
};

class LevelGenerator final : public Singleton<LevelGenerator> {
    LANEHOP_COMPONENT(LevelGenerator)
public:
    std::vector<Song> songs;  // by battle track index; filled from the track table when left empty
    Song currentSong;
    int currentSongIndex = 0;
    int platformsPassed = 0;
    int platformsDrawn = 8;
    float levelWidth = 0;
    int movingPlatformChance = 0;
    int doublePlatformChance = 0;
    int trriplePlatformChance = 0;
    Ref<Player> player;
    Ref<Pool> platformPool;
    Ref<Pool> movingPlatformPool;
    Ref<Pool> doublePlatformPool;
    Ref<Pool> trriplePlatformPool;
    int platformCount = 0;  // units laid out so far in this battle
    bool nextPlatformIsStart = false;
    float lastPlatformZ = 0;             // z of the next unit
    Fifo<Ref<GameObject>> platformList;  // the units in play, oldest first

    MusicClock clock;
    int beatsPerSong = 1;
    float platformDistance = 10;  // between two units of one pass of the song
    float loopGap = 40;           // extra distance before the unit that starts the song again

    void Awake() override;
    void Update() override;

    void StartWithSong();
    void GetCurrentSoung();
    void DifficultSetting();
    // Recycles the unit she has passed, lays the next one and returns the unit after the one she
    // landed on. Landing twice on one unit lays nothing twice: the units follow the landing count.
    GameObject* GetNextPlatform();
    GameObject* GetSpecificPlatform(int id) const;
    // The unit laid for one battle unit index, or null when it is not (or no longer) in play.
    GameObject* PlatformAt(int beatIndex) const;

    // The battle music: the clock and, when the scene has one, the music manager.
    void PlayMusicFromBeat(int beat);
    void StopTrack();

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void FillSongs();
    void LayOutTo(int count);
    void RecycleBefore(int beatIndex);
    bool LayOne(Pool* pool);
    void Reposition(GameObject& unit);
    Pool* PoolFor(const GameObject& unit) const;
    Pool* ChoosePool();
    static int TrackIndex();

    int landings_ = 0;  // landings since the battle's units were laid out
    float startZ_ = 0;  // where the first unit goes
};

}  // namespace lanehop
