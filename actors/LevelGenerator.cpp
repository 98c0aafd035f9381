/*
 * Chooses the battle's track, turns its tempo into a distance per beat, and keeps a queue of units
 * ahead of the heroine. StartWithSong sets up track and difficulty before it lays the first units,
 * because their spacing comes from the track. After that, Player's landings drive it through
 * GetNextPlatform, which recycles behind her and lays ahead. platformCount is both the next unit's
 * beatIndex and the measure of how far the units reach, so the queue stays in beatIndex order.
 */
#include "actors/LevelGenerator.h"

#include <cmath>
#include <cstdio>

#include "actors/BattleLinks.h"
#include "actors/GameManager.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "battle/Pool.h"
#include "core/GlobalParam.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

namespace {
using G = GlobalParam;

Object* MusicManager() {
    return Engine::Get().FindComponentByTypeName("SoundManager");
}
}  // namespace

void LevelGenerator::Awake() {
    FillSongs();
    // Laying units moves lastPlatformZ forward, so the starting value is saved for StartWithSong
    // to go back to.
    startZ_ = lastPlatformZ;
}

void LevelGenerator::FillSongs() {
    if (!songs.empty()) return;
    for (int i = 0; i < BattleTrackCount(); ++i) {
        const TrackTempo& t = BattleTrackTempo(i);
        char name[24];
        std::snprintf(name, sizeof name, "Battle%02d", i);
        songs.push_back(Song{name, t.BPM, t.stars, t.length});
    }
}

void LevelGenerator::Update() {
    // Read again each frame so that a changed gameSpeed reaches the music: gameSpeed 3 gives 1 +
    // 0.2 * 2 = 1.4.
    clock.SetPitch(GameManager::SpeedFactor());
}

// A boss battle (any bossBattleID but -1) overrides area and difficulty. Difficulty 3 has its own
// column; 0 to 2 step on from kAreaMusic0, and other values read that first column.
int LevelGenerator::TrackIndex() {
    if (G::bossBattleID != -1) return EnemyData::BossDatas.At(G::bossBattleID, kBossMusic, 0);
    if (G::difficultNum == 3) return GameData::AreaData.At(G::areaID, kAreaMusicInferno, 0);
    int d = G::difficultNum < 0 || G::difficultNum > 2 ? 0 : G::difficultNum;
    return GameData::AreaData.At(G::areaID, kAreaMusic0 + d, 0);
}

void LevelGenerator::GetCurrentSoung() {
    FillSongs();
    int index = TrackIndex();
    if (index < 0 || index >= int(songs.size())) {
        LogWarn("battle track {} is not one of the {} tracks: track 0 plays", index, songs.size());
        index = 0;
    }
    currentSongIndex = index;
    currentSong = songs[std::size_t(index)];
    clock.SetTrack(currentSong.BPM, currentSong.length);
    beatsPerSong = clock.BeatsPerSong();
    if (!player) player = FindObjectOfType<Player>(true);
    float speed = player ? player->speed : 10.0f;
    // The negated test also catches NaN, which would otherwise spread into the units' positions.
    // At 120 BPM, 64 s and speed 10, a beat is 64 / 128 = 0.5 s, so units lie 5 apart.
    if (!(speed > 0) || !std::isfinite(speed)) speed = 10;
    // One hop at full speed takes one beat.
    platformDistance = float(clock.BeatLength()) * speed;
}

void LevelGenerator::DifficultSetting() {
    if (G::controolStyle != 0 && G::controolStyle != 1) {
        LogWarn("control style {} is neither drag (0) nor lanes (1): drag is used", G::controolStyle);
        G::controolStyle = 0;
    }
    bool lanes = G::controolStyle == 1;
    switch (G::difficultNum) {
        case 1:
            G::enemyAttackMaxNum = 2;
            G::attackNumREcoverTime = 0.5f;
            break;
        case 2:
            G::enemyAttackMaxNum = 2;
            G::attackNumREcoverTime = 0;
            break;
        case 3:
            G::enemyAttackMaxNum = lanes ? 2 : 3;
            G::attackNumREcoverTime = lanes ? 0 : 0.5f;
            break;
        default:
            G::enemyAttackMaxNum = 1;
            G::attackNumREcoverTime = 0;
            break;
    }
    levelWidth = 0;
    // These are cumulative limits for ChoosePool's single roll, not separate odds: with 40, 80 and
    // 100, a roll of 40 gives a moving unit, 41 a double and 81 a triple.
    movingPlatformChance = lanes ? 0 : 40;
    doublePlatformChance = lanes ? 0 : 80;
    trriplePlatformChance = 100;
}

void LevelGenerator::StartWithSong() {
    // Started again (a second call), the battle's units go back first so none is laid twice.
    RecycleBefore(platformCount);
    platformList.clear();
    GetCurrentSoung();
    DifficultSetting();
    // Reset only after RecycleBefore has used the old count as its limit, which covers every index
    // laid so far.
    platformCount = 0;
    platformsPassed = 0;
    landings_ = 0;
    nextPlatformIsStart = false;
    lastPlatformZ = startZ_;
    // Her two references still point at recycled units; once cleared, her next hop takes places 0
    // and 1 of the new queue.
    if (Player* p = player.get()) p->ForgetPlatforms();
    for (int i = 0; i < platformsDrawn; ++i)
        if (!LayOne(platformPool.get())) break;
}

Pool* LevelGenerator::ChoosePool() {
    int r = Random::Range(0, 100);
    // The last unit of a pass of the song is always a single one, and so is every unit after the win.
    bool plain = platformsPassed == beatsPerSong - 1 || G::nowStep == STEP::GAMECLEAR;
    Pool* chosen = nullptr;
    if (!plain) {
        if (movingPlatformChance >= r)
            chosen = movingPlatformPool.get();
        else if (doublePlatformChance >= r)
            chosen = doublePlatformPool.get();
        else if (trriplePlatformChance >= r)
            chosen = trriplePlatformPool.get();
    }
    return chosen ? chosen : platformPool.get();
}

bool LevelGenerator::LayOne(Pool* pool) {
    if (!pool) pool = platformPool.get();
    GameObject* unit = pool ? pool->GetItem() : nullptr;
    if (!unit) {
        LogWarn("level generator: no float unit to lay (unit {})", platformCount);
        return false;
    }
    Platform* pf = unit->GetComponent<Platform>();
    if (pf) pf->beatIndex = platformCount;
    if (pf) pf->PlayTD();
    if (nextPlatformIsStart) {
        nextPlatformIsStart = false;
        // Player restarts the music when she lands on a unit with this name, so it marks the first
        // unit of each later pass.
        unit->SetName("Start");
    }
    // Must come before platformCount rises, since Reposition centres units 0 to 3 by that count.
    Reposition(*unit);
    platformList.push_back(Ref<GameObject>(unit));
    platformCount += 1;
    platformsPassed += 1;
    if (platformsPassed >= beatsPerSong) {
        // A breath between two passes of the song; the unit after it starts the song again.
        platformsPassed = 0;
        nextPlatformIsStart = true;
        // Reposition has already added one beat's distance, so only the coming gap is widened: 5 +
        // 40 = 45.
        lastPlatformZ += loopGap;
    }
    return true;
}

void LevelGenerator::Reposition(GameObject& unit) {
    float x = platformCount < 4 ? 0 : Random::Range(-levelWidth, levelWidth);
    Vector3 p = unit.transform().position();
    unit.transform().SetPosition(Vector3(x, p.y, lastPlatformZ));
    lastPlatformZ += platformDistance;
}

void LevelGenerator::LayOutTo(int count) {
    while (platformCount < count)
        if (!LayOne(ChoosePool())) return;
}

// A unit goes back by its tag, compared exactly as spelled here. Other tags, and kinds whose pool
// is not set, use platformPool, which matches ChoosePool's fallback.
Pool* LevelGenerator::PoolFor(const GameObject& unit) const {
    Pool* p = nullptr;
    if (unit.CompareTag("Moving"))
        p = movingPlatformPool.get();
    else if (unit.CompareTag("Double"))
        p = doublePlatformPool.get();
    else if (unit.CompareTag("Triiple"))
        p = trriplePlatformPool.get();
    return p ? p : platformPool.get();
}

// Works from the oldest unit and stops at the first whose index is still wanted, so it depends on
// the queue's order. Dead references are dropped, and a unit without a Platform has no index to
// keep it.
void LevelGenerator::RecycleBefore(int beatIndex) {
    while (!platformList.empty()) {
        GameObject* unit = platformList.front().get();
        Platform* pf = unit ? unit->GetComponent<Platform>() : nullptr;
        if (unit && pf && pf->beatIndex >= beatIndex) return;
        platformList.pop_front();
        if (!unit) continue;
        if (pf) pf->beatIndex = -1;
        unit->SetActive(false);
        if (Pool* pool = PoolFor(*unit)) pool->ReturnItem(unit);
    }
}

// Her first landing is on unit 1: landings_ becomes 1, unit 0 is recycled, unit 8 is laid (with
// platformsDrawn at 8) and unit 2 is returned. If laying fails, platformCount stays behind and the
// next landing tries again.
GameObject* LevelGenerator::GetNextPlatform() {
    landings_ += 1;
    RecycleBefore(landings_);
    LayOutTo(landings_ + platformsDrawn);
    return PlatformAt(landings_ + 1);
}

// The id is a place in the queue, not a beatIndex: 0 is the oldest unit still in play.
GameObject* LevelGenerator::GetSpecificPlatform(int id) const {
    if (id < 0 || id >= int(platformList.size())) return nullptr;
    return platformList[std::size_t(id)].get();
}

GameObject* LevelGenerator::PlatformAt(int beatIndex) const {
    for (const Ref<GameObject>& r : platformList)
        if (GameObject* unit = r.get())
            if (Platform* pf = unit->GetComponent<Platform>(); pf && pf->beatIndex == beatIndex) return unit;
    return nullptr;
}

void LevelGenerator::PlayMusicFromBeat(int beat) {
    clock.PlayFromBeat(beat);
    static Json args;
    BattleLinks::Call(MusicManager(), "PlayMusicFromBeat", KeptArgs(args, beat < 1 ? 1 : beat));
}

void LevelGenerator::StopTrack() {
    clock.Stop();
    BattleLinks::Call(MusicManager(), "StopTrack");
}

void LevelGenerator::Register(Operations& ops) {
    ops.Add("StartWithSong", &LevelGenerator::StartWithSong);
    ops.Add("GetCurrentSoung", &LevelGenerator::GetCurrentSoung);
    ops.Add("DifficultSetting", &LevelGenerator::DifficultSetting);
    ops.Add("PlayMusicFromBeat", &LevelGenerator::PlayMusicFromBeat);
    ops.Add("StopTrack", &LevelGenerator::StopTrack);
}

void LevelGenerator::Describe(Json& out) const {
    out["song"] = currentSong.song;
    out["BPM"] = currentSong.BPM;
    out["beatsPerSong"] = beatsPerSong;
    out["platformDistance"] = platformDistance;
    out["platformCount"] = platformCount;
    out["platformsPassed"] = platformsPassed;
    out["inPlay"] = platformList.size();
}

}  // namespace lanehop
