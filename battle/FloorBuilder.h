// battle/FloorBuilder.h — the battle's spawner: the area's shuffled spawn list, handed out wave by
// wave in groups that lie one behind the other ahead of the heroine; in a boss battle the boss and,
// on the controller's timer, its minions. An emergency mission earns extra seconds for some enemies.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class SettingManerger;

struct FloorDataList {
    int listDataIndex = 0;  // running number among the entries of the same enemy
    int rand = 0;           // sort key: uniform 0 … 9999 plus the enemy's spawn bias
    int enemyGroopeID = 0;
    int level = 0;  // the enemy ID to spawn

    static bool CompareReartyAsc(const FloorDataList& a, const FloorDataList& b) { return a.rand < b.rand; }
};

class FloorBuilder final : public Component {
    LANEHOP_COMPONENT(FloorBuilder)
public:
    Ref<SettingManerger> setting;
    float defaltZpos = 150;
    std::vector<FloorDataList> getFloorDataList;
    Ref<GameObject> buildBossObj;
    int totalEnemyGenerateCount = 0;
    float zPos = 0;
    std::array<float, 2> xPos = {-4, 4};
    std::array<float, 2> zPos2 = {0, 10};
    std::array<float, 2> maxYpos = {0, 8};  // lowest and highest an enemy may fly
    int itemDropEnemyNum = 0;
    int bomEnemyNum = 0;

    // Enemy templates are "Enemy" + enemy ID; a boss body is "Boss" + boss ID.
    static std::string EnemyTemplate(int enemyID);
    static std::string BossTemplate(int bossID);

    void Start() override;
    void StartFloorDataBuild();
    void WaveEnemyGenerate();
    void BossEnemyGenerate();
    // Places one enemy ahead of the heroine; null when its template does not exist (counted as spawned
    // and already dead, so the wave can still end).
    GameObject* EnemyGenerate(int enemyID);
    // The minion a draw u (0 … 99) picks from the boss's row, or -1 when the chances leave it empty.
    static int PickMinion(int bossID, int u);
    // Enemies of one wave, from what is left of the list.
    static int WaveShare(int remaining, int waveCount, int maxWaveCount);
    void PlaceBoss();
    void PrebuildEnemies();

    int MissingTemplateCount() const { return missingTemplates_; }

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    Routine DoEnemyGenerate();
    Routine DoBossEnemyGenerate();
    float PlayerZ() const;
    bool Spawn(const std::string& templ, const Vector3& at, GameObject** out);

    int missingTemplates_ = 0;
    int liveSpawnsThisWave_ = 0;
    std::vector<std::string> warnedTemplates_;
};

}  // namespace lanehop
