/*
 * Decides which enemies a battle holds and puts them into the scene. Start either places the boss
 * or fills a shuffled spawn list, then prebuilds the objects play will need. Each wave request
 * takes the next slice of that list, with totalEnemyGenerateCount marking how far it has been
 * handed out; a boss request draws minions by weight instead. Both run as coroutines spread over
 * time and spawn through EnemyGenerate, using zPos as the running distance ahead of the player.
 */
#include "battle/FloorBuilder.h"

#include <algorithm>

#include "battle/BattleCalls.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

namespace {
using G = GlobalParam;

constexpr std::size_t kWarmShots = 12;

bool ValidBoss(int boss) {
    return boss >= 0 && boss < EnemyData::BossDatas.rows();
}
}  // namespace

std::string FloorBuilder::EnemyTemplate(int enemyID) {
    return "Enemy" + std::to_string(enemyID);
}
std::string FloorBuilder::BossTemplate(int bossID) {
    return "Boss" + std::to_string(bossID);
}

void FloorBuilder::Start() {
    if (!setting) setting = SettingManerger::Find();
    if (G::bossBattleID != -1)
        PlaceBoss();
    else
        StartFloorDataBuild();
    // Comes last because it counts the entries of the list built just above.
    PrebuildEnemies();
}

void FloorBuilder::PrebuildEnemies() {
    // As many of each enemy as the battle may spawn (a boss's minions: as many as may stand at once),
    // built now so that spawning during play builds nothing.
    std::vector<int> count(std::size_t(std::max(0, EnemyData::EnemyDatas.rows())), 0);
    if (G::bossBattleID != -1) {
        if (!ValidBoss(G::bossBattleID)) return;
        const IntTable& r = EnemyData::BossDatas;
        for (int e = 0; e < 3; ++e) {
            // A minion slot counts only when its weight is above 0 and its id is in the enemy
            // table. The count is assigned, not added, so two slots naming the same enemy do not
            // double it.
            int id = r(G::bossBattleID, BossMinionIDCol(e));
            if (r(G::bossBattleID, BossMinionParCol(e)) > 0 && id >= 0 && std::size_t(id) < count.size())
                count[std::size_t(id)] = std::max(0, r(G::bossBattleID, kBossMaxMinions));
        }
    } else {
        for (const FloorDataList& entry : getFloorDataList)
            if (entry.level >= 0 && std::size_t(entry.level) < count.size())
                ++count[std::size_t(entry.level)];
    }
    for (std::size_t id = 0; id < count.size(); ++id)
        if (count[id] > 0) Engine::Get().Prebuild(EnemyTemplate(int(id)), std::size_t(count[id]));
    // What they fire and what they drop.
    for (const char* t : {"EnemyShot0", "EnemyShot1", "EnemyShot2", "EnemyBom"})
        Engine::Get().Prebuild(t, kWarmShots);
    if (SettingManerger* s = setting.get())
        if (!s->dropMaterial.empty()) Engine::Get().Prebuild(s->dropMaterial, kWarmShots);
}

void FloorBuilder::StartFloorDataBuild() {
    getFloorDataList.clear();
    itemDropEnemyNum = 0;
    bomEnemyNum = 0;
    const IntTable& table =
        G::difficultNum == 3 ? EnemyData::EnemyGroopeDatas_inferno : EnemyData::EnemyGroopeDatas;
    int rows = table.rows();
    // Wraps the area into the table, negative values included: with 100 rows, 103 gives 3 and -1
    // gives 99. The added rows are needed because % keeps the sign in C++.
    int row = rows > 0 ? ((G::areaID % rows) + rows) % rows : 0;
    // A column number is also the enemy's id, so columns beyond the enemy table are left out;
    // their bias could not be read.
    int cols = std::min(table.cols(), EnemyData::EnemyDatas.rows());
    for (int c = 0; c < cols; ++c) {
        int n = table(row, c);
        for (int j = 0; j < n; ++j) {
            FloorDataList entry;
            entry.listDataIndex = j;
            // The sort key. The random part mixes the kinds of enemy, while the bias shifts all
            // entries of one kind together along the order.
            entry.rand = Random::Range(0, 10000) + EnemyData::EnemyDatas(c, kEnemySpawnBias);
            entry.enemyGroopeID = 0;
            entry.level = c;
            getFloorDataList.push_back(entry);
            // In an emergency mission each entry of columns 23, 22 and 21 adds 6, 5 and 4 to the
            // time limit: two of column 23 and one of column 21 add 16.
            if (G::emargencyMissionFlg) G::emargencyTimeLimit += c == 23 ? 6 : c == 22 ? 5 : c == 21 ? 4 : 0;
        }
    }
    // Stable, so equal keys keep the table's order and a seed always gives the same battle.
    std::stable_sort(getFloorDataList.begin(), getFloorDataList.end(), FloorDataList::CompareReartyAsc);
    G::enemyMaxNum = int(getFloorDataList.size());
}

// waveCount starts at 0. Ten enemies in three waves are shared out as 10/3 = 3, then 7/2 = 3, then
// the remaining 4. Past the last-wave test the divisor is at least 2.
int FloorBuilder::WaveShare(int remaining, int waveCount, int maxWaveCount) {
    if (remaining <= 0) return 0;
    // The last wave, or a wave past the last (an extra request), takes all that is left.
    if (waveCount >= maxWaveCount - 1) return remaining;
    return remaining / (maxWaveCount - waveCount);
}

void FloorBuilder::WaveEnemyGenerate() {
    // Every wave starts again from the same distance, whatever the one before added.
    zPos = defaltZpos;
    StartCoroutine(DoEnemyGenerate());
}

void FloorBuilder::BossEnemyGenerate() {
    zPos = defaltZpos;
    StartCoroutine(DoBossEnemyGenerate());
}

Routine FloorBuilder::DoEnemyGenerate() {
    int c = GameData::AreaData(G::areaID, G::difficultNum == 3 ? kAreaGroupSizeInferno : kAreaGroupSize);
    // The index after which the enemies move farther back, drawn between half the area's group
    // size and the full size.
    int splitCount = Random::Range(int(float(c) * 0.5f), c);
    int start = std::clamp(totalEnemyGenerateCount, 0, int(getFloorDataList.size()));
    int count = WaveShare(int(getFloorDataList.size()) - start, G::waveCount, G::maxWaveCount);
    // Taken at once, so a second wave request during the spawning cannot hand out the same entries.
    totalEnemyGenerateCount = start + count;
    liveSpawnsThisWave_ = 0;
    for (int i = 0; i < count; ++i) {
        EnemyGenerate(getFloorDataList[std::size_t(start + i)].level);
        // With splitCount 4, the enemies at index 0 to 5 share one distance, since the test first
        // holds at i = 5, after that enemy is placed. The next ones stand 10 farther, until the
        // raised limit is passed.
        if (splitCount < i) {
            zPos += 10;
            splitCount += Random::Range(int(float(c) * 0.5f), c);
        }
        // Pausing after each even index spreads the building over time: one enemy, then two per
        // step.
        if (i % 2 == 0) co_await WaitForSeconds(0.01f);
    }
    if (liveSpawnsThisWave_ > 0) co_return;
    // Nothing of this wave stands (its templates are missing, or the list ran dry before the last
    // wave): no enemy will report the wave's end, so it ends as soon as play runs.
    while (G::nowStep != STEP::GAME || G::nextStep != STEP::NONE) {
        // Only the steps before play, or a step change still pending, are worth waiting for. In
        // any other step the battle has gone elsewhere, and the routine ends without asking for
        // WAVEEND.
        bool waiting =
            G::nowStep == STEP::WAVEREDY || G::nowStep == STEP::TYUTOREAL || G::nextStep != STEP::NONE;
        if (!waiting) co_return;
        co_await NextFrame();
    }
    // With enemies of an earlier wave still standing, the wave is not ended here.
    if (G::enemyNum < 1) G::RequestStep(STEP::WAVEEND);
}

// Walks the running sum of the three weights. With weights 20, 30 and 0, u from 0 to 19 picks the
// first minion, 20 to 49 the second, and 50 or more gives -1, no minion this time.
int FloorBuilder::PickMinion(int bossID, int u) {
    if (!ValidBoss(bossID)) return -1;
    const IntTable& r = EnemyData::BossDatas;
    int sum = 0;
    for (int e = 0; e < 3; ++e) {
        sum += r(bossID, BossMinionParCol(e));
        if (sum > u) return r(bossID, BossMinionIDCol(e));
    }
    return -1;
}

Routine FloorBuilder::DoBossEnemyGenerate() {
    // Copied, so the routine keeps to one boss across its waits.
    int boss = G::bossBattleID;
    if (!ValidBoss(boss)) co_return;
    const IntTable& r = EnemyData::BossDatas;
    int attempts = r(boss, kBossMinionAttempts);
    for (int i = 0; i < attempts; ++i) {
        // The wait stands at the top so that the continue below cannot skip it. Five attempts take
        // two seconds in all.
        if (i > 0) co_await WaitForSeconds(0.5f);
        // An attempt made while the field is full or play is not running is used up, not repeated
        // later.
        if (G::enemyNum < r(boss, kBossMaxMinions) && G::nowStep == STEP::GAME && G::nextStep == STEP::NONE) {
            int minion = PickMinion(boss, Random::Range(0, 100));
            if (minion < 0) continue;
            EnemyGenerate(minion);
            // Moves the next minion farther away by a random amount.
            zPos += float(Random::Range(0, 25));
        }
    }
}

float FloorBuilder::PlayerZ() const {
    GameObject* player = FindPlayerObject(setting.get());
    return player ? player->transform().position().z : 0.0f;
}

bool FloorBuilder::Spawn(const std::string& templ, const Vector3& at, GameObject** out) {
    *out = nullptr;
    if (!Engine::Get().HasTemplate(templ)) {
        ++missingTemplates_;
        // Each failed spawn is counted, but a template is warned about only once, so a long wave
        // does not flood the log.
        if (std::find(warnedTemplates_.begin(), warnedTemplates_.end(), templ) == warnedTemplates_.end()) {
            warnedTemplates_.push_back(templ);
            LogWarn("FloorBuilder: no template \"{}\"; counted as spawned and dead", templ);
        }
        return false;
    }
    *out = Engine::Get().Instantiate(templ, at, QuaternionIdentity());
    return *out != nullptr;
}

GameObject* FloorBuilder::EnemyGenerate(int enemyID) {
    // The random numbers are drawn before the checks, so an enemy that cannot be spawned uses up
    // as many as one that can, and the draws after it stay the same.
    float x = Random::Range(xPos[0], xPos[1]);
    float y = 0.5f * Random::Range(0.0f, 6.0f);
    float z = PlayerZ() + zPos + Random::Range(zPos2[0], zPos2[1]);
    if (enemyID < 0 || enemyID >= EnemyData::EnemyDatas.rows()) {
        LogWarn("FloorBuilder: enemy {} is outside the enemy table; not spawned", enemyID);
        ++missingTemplates_;
        return nullptr;
    }
    int ahead = EnemyData::EnemyDatas(enemyID, kEnemySpawnAhead);
    // A negative offset is ignored while zPos is 0 and applied otherwise: -5 changes nothing at
    // zPos 0, but at zPos 10 leaves 5.
    if (zPos != 0 || ahead >= 0) z += float(ahead);
    GameObject* go = nullptr;
    if (!Spawn(EnemyTemplate(enemyID), Vector3(x, y, z), &go)) return nullptr;
    // The enemy reaches the scene hub itself and counts itself into enemyNum when it wakes.
    ++liveSpawnsThisWave_;
    return go;
}

void FloorBuilder::PlaceBoss() {
    int boss = G::bossBattleID;
    if (!ValidBoss(boss)) {
        LogWarn("FloorBuilder: boss {} is outside the boss table; no boss placed", boss);
        return;
    }
    float z = 100;
    if (boss == 2 || boss == 10) z = 110;
    if (boss == 3 || boss == 6 || boss == 11 || boss == 14) z = 105;
    GameObject* go = nullptr;
    if (!Spawn(BossTemplate(boss), Vector3(0, 0, z), &go)) return;
    buildBossObj = go;
    Component* enemy = ComponentNamed(*go, ops::kEnemyScript);
    // The operation is looked up first, so a component without it leads to the warning below; the
    // boss stays in the scene either way.
    if (enemy && enemy->Ops().Find(ops::kSetBossFlg))
        CallOperationOn(enemy, ops::kSetBossFlg, Json::array({true}));
    else
        LogWarn("FloorBuilder: boss {} cannot be marked as the boss (no {}.{})", boss, ops::kEnemyScript,
                ops::kSetBossFlg);
}

void FloorBuilder::Register(Operations& ops) {
    ops.Add("StartFloorDataBuild", &FloorBuilder::StartFloorDataBuild);
    ops.Add("WaveEnemyGenerate", &FloorBuilder::WaveEnemyGenerate);
    ops.Add("BossEnemyGenerate", &FloorBuilder::BossEnemyGenerate);
    // Registered through a wrapper because the method returns an object pointer; callers by name
    // get true or false instead.
    ops.AddRaw("EnemyGenerate", [](Component* self, OpCall& call) {
        return detail::InvokeWith<int>(
            [self](int id) { return static_cast<FloorBuilder*>(self)->EnemyGenerate(id) != nullptr; }, call,
            std::make_index_sequence<1>{});
    });
}

void FloorBuilder::Describe(Json& out) const {
    out["spawnList"] = getFloorDataList.size();
    out["totalEnemyGenerateCount"] = totalEnemyGenerateCount;
    out["missingTemplates"] = missingTemplates_;
}

}  // namespace lanehop
