// Enemies and shots are handed out again after they die. A battle must play the same as when each
// is built anew, and an enemy that was hurt, poisoned, frozen and killed must come back exactly as
// a new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/EnemyScript.h"
#include "actors/ShealdScript.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "scenes/Scenes.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;

// Puts every shared piece back to a start state in a fixed order: engine, game values, a store in
// memory, then services, operations and scenes. Call it before writing a StoredKey or choosing a
// reuse mode, because it swaps the store and resets the engine. Counts of idle and reused
// instances start from nothing after it, and the tests rely on that when they expect exact
// numbers.
void FreshGame() {
    Engine::Reset();
    GlobalParam::ResetForTests();
    StoredSettings::Use(MakeMemoryStore());
    InstallPlatformServices();
    RegisterCoreOperations();
    RegisterScenes();
    GetState::GameDataInstance();
}

// Steps are a thirtieth of a second, so 15 frames are half a second and 90 are three seconds.
void Frames(int n) {
    for (int i = 0; i < n; ++i)
        Engine::Get().Frame(1.0 / 30.0);
}

// std::to_string writes six decimals, so two positions that differ by less than that read as
// equal. The sign of a negative zero does show.
std::string V(const Vector3& v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// What a player, the game or a dump could see of the objects standing, in the engine's order.
std::string SceneLine() {
    std::string out;
    for (auto& go : Engine::Get().objects()) {
        // Instances that are switched off leave no entry, so a run that holds more of them can
        // still give the same line. The order of the rest counts: two objects that change places
        // make the lines differ.
        if (!go->activeInHierarchy()) continue;
        out += go->name + "@" + V(go->transform().position()) + ";";
    }
    return out;
}

// Adds up the engine's reuse counts over every row of the enemy table and four kinds of shot on
// each side. Bombs, hit effects and drops are not counted. The sum only shows that a battle really
// did, or did not, reuse instances.
std::size_t ReusedEnemiesAndShots() {
    std::size_t n = 0;
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
        n += Engine::Get().ReusedInstances("Enemy" + std::to_string(id));
    for (int k = 0; k < 4; ++k)
        n += Engine::Get().ReusedInstances("PlayerShot" + std::to_string(k)) +
             Engine::Get().ReusedInstances("EnemyShot" + std::to_string(k));
    return n;
}

// The last area on inferno, the heroine standing with her values raised: the scene and the
// battle's figures twice a second, until the clear.
std::vector<std::string> PlayBattle(bool reuse, std::size_t& reused) {
    FreshGame();
    // Set after FreshGame, since the engine reset there turns reuse on again; the next test
    // switches it off in one round and needs it back in the following one.
    Engine::Get().SetReuse(reuse);
    // Seeded before the scene loads, so whatever loading draws is the same in both runs.
    Random::InitState(99);
    StoredKey(Key::NowArea).SetInt(99);
    StoredKey(Key::difficultNum).SetInt(3);
    Engine::Get().LoadScene("Game");
    std::vector<std::string> seen;
    // Waits at most 150 frames, five seconds. There is no check here: a battle that never gets
    // going shows up in the caller, which wants GAMECLEAR in the last line.
    for (int i = 0; i < 150 && GlobalParam::nowStep != STEP::GAMESTANDBY; ++i)
        Frames(1);
    GlobalParam::ATK = 1'000'000'000;
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
    GlobalParam::RequestStep(STEP::WAVEREDY);
    // At most 600 rounds of half a second, five minutes of battle. The line is stored before the
    // condition is tested again, so the round that reaches the clear is the last one in the list.
    for (int i = 0; i < 300 * 2 && GlobalParam::nowStep != STEP::GAMECLEAR; ++i) {
        Frames(15);
        // The random draw is a part of the run itself: both runs must take it at the same points,
        // or the battles would part because of the test and not because of reuse.
        seen.push_back(std::string(GlobalParam::StepName(GlobalParam::nowStep)) + " wave " +
                       std::to_string(GlobalParam::waveCount) + " kills " +
                       std::to_string(GlobalParam::enemyKiillNum) + " standing " +
                       std::to_string(GlobalParam::enemyNum) + " exp " + std::to_string(GlobalParam::nowExp) +
                       " draw " + std::to_string(Random::Range(0, 1)) + " | " + SceneLine());
    }
    // Read before the next run's FreshGame wipes the engine and its counts.
    reused = ReusedEnemiesAndShots();
    return seen;
}

// Plays the same seeded battle twice, first with every instance built anew, then with reuse, and
// compares the two lists line by line. The checks on the counts come first, as two runs that both
// built anew would agree without showing anything.
TEST(EnemyReuseTest, ABattlePlaysTheSameWhetherEnemiesAreReusedOrBuiltAnew) {
    InitLog("error");
    std::size_t reusedOn = 0, reusedOff = 0;
    const std::vector<std::string> built = PlayBattle(false, reusedOff);
    const std::vector<std::string> reused = PlayBattle(true, reusedOn);
    EXPECT_EQ(reusedOff, 0u);
    EXPECT_GT(reusedOn, 10u) << "hardly anything was reused: the comparison proves nothing";
    ASSERT_FALSE(built.empty());
    // Had the battle run out its five minutes, the last line would name another step. The message
    // is cut to 80 characters because a whole line lists every object standing.
    EXPECT_NE(built.back().find("GAMECLEAR"), std::string::npos) << built.back().substr(0, 80);
    ASSERT_EQ(reused.size(), built.size());
    // Stops at the first half-second that differs, since what follows a parting would differ as
    // well.
    for (std::size_t i = 0; i < built.size(); ++i)
        ASSERT_EQ(reused[i], built[i]) << "the battles part at half-second " << i;
    Engine::Reset();
}

// Each part of an instance with its components as a dump shows them; with `more`, also what an
// enemy's parts carry besides (animator parameters, body).
std::string Parts(GameObject& go, bool more) {
    std::string s;
    // Walks the tree with a stack instead of recursion, so the last child comes first. Two
    // instances compare equal only if their children stand in the same order.
    std::vector<Transform*> todo{&go.transform()};
    while (!todo.empty()) {
        Transform* t = todo.back();
        todo.pop_back();
        GameObject& o = t->gameObject();
        // Parts that are switched off are listed too, with their own flag, so a part left on or
        // off from an earlier life shows. Position is in the world, scale is relative to the
        // parent.
        s += "\n" + o.name + " " + o.tag + " " + std::to_string(o.layer) + " " +
             std::to_string(o.activeSelf()) + " " + V(t->position()) + " " + V(t->localScale);
        for (auto& c : o.components()) {
            Json d;
            c->Describe(d);
            s += " " + std::string(c->TypeName()) + (c->enabled() ? "" : "(off)") + d.dump();
        }
        if (auto* a = more ? o.GetComponent<Animator>() : nullptr)
            s += " params " + std::to_string(a->GetBool("MoveFlg")) +
                 std::to_string(a->GetBool("AttackFlg1")) + " " + std::to_string(a->GetFloat("animeSpeed"));
        if (auto* rb = more ? o.GetComponent<Rigidbody>() : nullptr)
            s +=
                " body " + V(rb->velocity) + std::to_string(rb->isKinematic) + std::to_string(rb->useGravity);
        for (Transform* ch : t->children())
            todo.push_back(ch);
    }
    return s;
}

// Every field of an enemy the game reads, its parts and components as a dump shows them.
std::string Enemy(GameObject& go) {
    // The object must carry an EnemyScript; there is no null check, and the caller with mixed
    // templates tests for one first.
    EnemyScript& e = *go.GetComponent<EnemyScript>();
    std::string s = "HP " + std::to_string(e.HP) + "/" + std::to_string(e.MaxHP) + " ATK " +
                    std::to_string(e.ATK) + " dead " + std::to_string(e.deadFlg) + " status";
    for (int v : e.statsuChange)
        s += " " + std::to_string(v);
    s += " move " + std::to_string(e.moveType) + " " + std::to_string(e.moveSpeed) + " " +
         std::to_string(e.moveTime) + " " + std::to_string(e.moveAddTime) + " " + V(e.moveVec) + " rand " +
         std::to_string(e.bairitu) + " " + std::to_string(e.randamSpeed) + " " +
         std::to_string(e.dontMoveZpos) + " flags " + std::to_string(e.hitBackFlg) +
         std::to_string(e.nowAttackFlg) + std::to_string(e.MoveFlg()) + std::to_string(e.AttackFlg1()) +
         std::to_string(e.ZombieRushFlg) + std::to_string(e.sideMoveFlg) + std::to_string(e.bossFlg) +
         std::to_string(e.StartWaitFlg) + std::to_string(e.nobomDamageFlg) + std::to_string(e.hitShealdFlg) +
         std::to_string(e.shautFlg) + std::to_string(e.suiheiidouFlg) + std::to_string(e.LezerFiring()) +
         " hp bar " + (e.hpBar ? "linked" : "none") + " brood " + std::to_string(e.instanceDeadEnemyCount) +
         " beam " + std::to_string(e.lerzaerTime) + " home " + V(e.defoltVec) + " shot " +
         std::to_string(e.shotID) + " speed " + std::to_string(e.baseMoveSpeed) + " pending";
    // Names the delayed calls still waiting. One left over from an earlier life adds its name here
    // and makes the comparison fail, even if it has not yet changed any field.
    for (const char* op : {"OffZombieRushFlg", "OnStart", "DoStart", "ResetStasu", "Off", "OffEnemyAttack",
                           "OffHitDamage", "HiSheald", "OffShealdDlg", "nobomDamageFlgOff", "AllStatuReset",
                           "ShowDeadEff", "CallEventCamera", "Dodead"})
        if (e.IsInvoking(op)) s += std::string(" ") + op;
    if (ShealdScript* sh = go.GetComponentInChildren<ShealdScript>(true))
        s += " shield " + std::to_string(sh->shealdHP);
    s += Parts(go, true);
    return s;
}

// Only the enemy under test stands (a summoner's brood would draw from the shared generator too).
void AloneWith(GameObject* keep) {
    std::vector<EnemyScript*> all;
    Engine::Get().FindObjectsOfType(all, true);
    for (EnemyScript* e : all)
        if (&e->gameObject() != keep) Destroy(e->gameObject());
    // This frame runs before the callers seed the generator, so nothing drawn in it can shift the
    // numbers the next enemy gets.
    Frames(1);
}

// Leaves as many traces on one enemy as it can, lets it die and be kept, then takes it out again
// and compares it with one built anew. Both start from the same seed at the same place and live 20
// frames, so any difference comes from the earlier life.
TEST(EnemyReuseTest, AnEnemyHurtPoisonedFrozenAndKilledComesBackAsANewOne) {
    InitLog("error");
    // Kinds with every part an enemy can have: plain, shielded, flying, heavy, summoning, blinking,
    // beaming; and a boss body.
    for (int id : {0, 9, 7, 18, 21, 22, 23}) {
        SCOPED_TRACE("enemy " + std::to_string(id));
        FreshGame();
        GlobalParam::nowStep = STEP::GAME;
        GlobalParam::nextStep = STEP::NONE;
        const std::string templ = "Enemy" + std::to_string(id);
        const Vector3 at(1, 2, 40);
        GameObject* first = Instantiate(templ, at, QuaternionIdentity());
        ASSERT_NE(first, nullptr);
        Frames(10);
        EnemyScript& e = *first->GetComponent<EnemyScript>();
        // Half of its HP, but at least 1: with an HP of 1 the whole-number half would be 0 and the
        // hit would do nothing.
        e.HitDamage(std::max<std::int64_t>(1, e.HP / 2), Vector3(0), 0.3f, at, 0);
        e.DoStasuCahnge(0, 40);  // poison
        e.DoStasuCahnge(3, 60);  // slowed to a freeze
        e.DoStasuCahnge(1, -50);
        e.SetAttackFlg1(true);
        // Due in ten seconds, while the enemy dies ten frames from here, a third of a second. The
        // call is therefore still waiting at the death, and must not come back with the enemy.
        e.Invoke("OffEnemyAttack", 10);
        e.bossFlg = true;
        e.DoStasuCahnge(2, 30);  // a boss's status resets on a timer
        // The flag is up for the one status change that needs it; left on, the enemy would die as
        // a boss.
        e.bossFlg = false;
        Frames(10);
        e.Dodead();
        Frames(90);
        ASSERT_EQ(Engine::Get().IdleInstances(templ), 1u) << "the dead enemy was not kept";

        AloneWith(nullptr);
        Random::InitState(5);
        GameObject* again = Instantiate(templ, at, QuaternionIdentity());
        // The same address proves that this is the enemy hurt above. Without it the comparison
        // could be between two new ones.
        ASSERT_EQ(again, first) << "built anew instead of reused";
        Frames(20);
        // Written down now, because the next AloneWith destroys this enemy.
        const std::string reused = Enemy(*again);
        // Without this the engine could hand the used enemy out once more, and it would be
        // compared with itself.
        Engine::Get().SetReuse(false);
        AloneWith(nullptr);

        Random::InitState(5);
        GameObject* fresh = Instantiate(templ, at, QuaternionIdentity());
        Frames(20);
        EXPECT_EQ(Enemy(*fresh), reused);
    }
    Engine::Reset();
}

// The instances of an enemy or shot built ahead as copies of the first one built: handed out and
// played, each is what its recipe builds.
TEST(EnemyReuseTest, InstancesBuiltAheadAsCopiesPlayAsOnesBuiltByTheirRecipe) {
    InitLog("error");
    std::vector<std::string> templates;
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
        templates.push_back("Enemy" + std::to_string(id));
    for (const char* t : {"EnemyShot0", "EnemyShot1", "EnemyShot2", "EnemyBom", "PlayerShot0", "PlayerShot3",
                          "PlayerBom", "HitEff0", "DropMaterial"})
        templates.push_back(t);
    for (const std::string& templ : templates) {
        SCOPED_TRACE(templ);
        auto play = [&](bool copies) {
            FreshGame();
            GlobalParam::nowStep = STEP::GAME;
            GlobalParam::nextStep = STEP::NONE;
            // Chosen before Prebuild, which builds the three instances in the way set here.
            Engine::Get().PrebuildByCopy(templ, copies);
            Engine::Get().Prebuild(templ, 3);
            EXPECT_EQ(Engine::Get().IdleInstances(templ), 3u);
            Random::InitState(5);
            std::vector<std::string> seen;
            std::vector<GameObject*> made;
            // Spread along x at 0, 1 and 2, so each instance has its own place in the text.
            for (int i = 0; i < 3; ++i)
                made.push_back(Instantiate(templ, Vector3(float(i), 1, 40), QuaternionIdentity()));
            Frames(5);
            for (GameObject* go : made) {
                std::string s = Parts(*go, false);
                if (go->GetComponent<EnemyScript>()) s += "\n" + Enemy(*go);
                seen.push_back(s);
            }
            // All three came from the stock built ahead. This has to be EXPECT: a fatal ASSERT
            // returns without a value, which a lambda returning a list cannot do.
            EXPECT_EQ(Engine::Get().ReusedInstances(templ), 3u);
            return seen;
        };
        const std::vector<std::string> built = play(false);
        const std::vector<std::string> copied = play(true);
        ASSERT_EQ(copied.size(), built.size());
        for (std::size_t i = 0; i < built.size(); ++i)
            EXPECT_EQ(copied[i], built[i]) << "instance " << i;
    }
    Engine::Reset();
}

}  // namespace
}  // namespace lanehop
