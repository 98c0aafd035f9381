// What the heroine's projectiles do to an enemy: damage with combo, explosion, range and critical
// rules, knock-back, the HP bar, healing, status changes; and the enemy's death or its exit through
// the dead line.
#include <algorithm>
#include <cmath>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "actors/ShealdScript.h"
#include "actors/SohtObjScript.h"
#include "actors/SutastuChange.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/Slider.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

const Vector3 kFarAway(1000, 1000, 1000);  // outside every trigger

}  // namespace

// Works out a shot's damage before the critical roll and reports its class in type: 0 for a plain
// shot, 1 for a skill, 2 for one beyond its range. Class 2 replaces the others, so a skill fired
// from too far loses its critical chance as well.
std::int64_t EnemyScript::ProjectileDamage(const SohtObjScript& shot, float distance, int& type) {
    std::int64_t b = shot.ATK;
    if (shot.playerShotFlg) {
        // The combo counts up to 50. With ATK 100, comboBairitu 0.01 and a combo of 80, c is 100 *
        // 0.01 * 50 = 50; an abirty[18] of 20 makes that 60, for 160 in all.
        int n = std::min(GlobalParam::comboCount, 50);
        double c = double(GlobalParam::comboBairitu) * double(b) * n;
        b += std::int64_t(c + c * GlobalParam::abirty[18] / 100.0);
    }
    // Taken from the bare ATK, not from the sum with the combo, and in whole numbers with the
    // fraction dropped.
    if (shot.BomFlg) b += shot.ATK * GlobalParam::abirty[5] / 100;
    float range = GlobalParam::attackDistance;
    type = 0;
    if (shot.skillID != -1) {
        range = float(GlobalParam::skillParam[5]);
        type = 1;
    }
    if (distance > range) {
        // The loss is a percentage that grows faster than the distance: 10 units too far costs
        // about 22.4 percent, so 200 becomes 156. Near 30 units it reaches the whole damage, and
        // the floor of 1 below takes over.
        b -= std::int64_t(std::pow(double(distance - range), 1.35) * double(b) / 100.0);
        b = std::max<std::int64_t>(b, 1);
        type = 2;
    }
    return b;
}

// Bonuses scale the base values and are not added to them: a chance of 10 with abirty[0] at 50
// becomes 15 percent. A critical adds twice the damage, so 100 becomes 300, or 400 with abirty[1]
// at 50.
std::int64_t EnemyScript::RollCritical(std::int64_t damage, int type, bool& critical) {
    critical = false;
    if (type != 0 && type != 1) return damage;
    float p = float(type == 0 ? GlobalParam::criticalPar : GlobalParam::skillCriticalPar);
    if (Random::Range(0.0f, 100.0f) < p + p * GlobalParam::abirty[0] / 100.0f) {
        critical = true;
        damage += std::int64_t((2.0 + 2.0 * GlobalParam::abirty[1] / 100.0) * double(damage));
    }
    return damage;
}

// Sorts contacts by tag: her projectiles, the dead line behind her, and status areas. A dead enemy
// reacts to none of them.
void EnemyScript::OnTriggerEnter(Collider& other) {
    if (deadFlg) return;
    GameObject& o = other.gameObject();
    if (o.CompareTag("PlayerAttack")) {
        SohtObjScript* shot = o.GetComponentInParent<SohtObjScript>();
        // nobomDamageFlg shuts out every shot of hers for a moment, not just further explosions,
        // and hitShealdFlg does the same right after a shield hit.
        if (!shot || nobomDamageFlg || hitShealdFlg || o.destroyed()) return;
        // The body hears its shield's contacts too; a shot the shield takes does not reach the body.
        if (shealdScript && !shot->dontShealdBreakFlg && shealdScript->gameObject().activeInHierarchy())
            if (auto* sc = shealdScript->gameObject().GetComponent<Collider>())
                if (sc->enabled() && sc->bounds().Intersects(other.bounds())) return;
        if (shot->BomFlg) {
            nobomDamageFlg = true;
            Invoke("nobomDamageFlgOff", 0.03f);
        }
        int type = 0;
        const Vector3 p = transform().position();
        std::int64_t b = ProjectileDamage(*shot, glm::length(p - HeroinePos()), type);
        // Judged before the critical roll, which HitDamage makes later: with HP 50, a damage of 50
        // releases the target, while 49 does not.
        if (HP - b < 1)
            if (PlayerScript* her = Heroine())
                if (her->nowTarget == this) her->nowTarget = nullptr;  // her next bullet seeks another
        Vector3 hitPos = other.ClosestPointOnBounds(p);
        HitDamage(b, o.transform().position() - p, shot->hitBackKeisuu, hitPos, type);
    } else if (o.CompareTag("DeadLine")) {
        // Only its body leaves: a blow or a beam of its own that reaches behind her does not.
        if (col && !col->bounds().Intersects(other.bounds())) return;
        if (GlobalParam::nowStep != STEP::GAMEOVER) LeaveThroughDeadLine();
    } else if (o.CompareTag("StastuChange")) {
        if (auto* s = o.GetComponent<SutastuChange>()) DoStasuCahnge(s->koukaID, s->koukaNum);
    }
}

// Ending the wave hangs on this count, so both ways of leaving the field must pass through here.
void EnemyScript::CountGone() {
    // Counted once, whether it dies or walks out, so one enemy never ends a wave twice.
    if (!counted_) return;
    counted_ = false;
    --GlobalParam::enemyNum;
    if (GlobalParam::enemyNum < 1 && GlobalParam::nowStep != STEP::GAMECLEAR)
        GlobalParam::RequestStep(STEP::WAVEEND);
}

// A bar the pool does not take back is destroyed instead. Both pointers are cleared together
// because the slider belongs to the bar.
void EnemyScript::ReturnHPBar() {
    if (!hpBar) return;
    if (!BattleLinks::ReturnToPool(*hpBar)) Destroy(*hpBar);
    hpBar = nullptr;
    hpBarSlider = nullptr;
}

// An enemy that gets past her pays no experience and drops nothing; it counts as a kill only
// during an emergency mission and if its row allows it. Its attack slot goes back at once, since
// the object and its timers are about to go.
void EnemyScript::LeaveThroughDeadLine() {
    deadFlg = true;  // gone: no later hit may kill it and pay for it
    CountGone();
    ReturnHPBar();
    if (GlobalParam::emargencyMissionFlg && Col(kEnemyCountsAsKill) > 0) ++GlobalParam::enemyKiillNum;
    OffEnemyAttack();
    Destroy(gameObject());
}

// Applies damage already worked out by the caller: rolls the critical, lowers HP, shows the
// number, sets the knock-back and then chooses death or flinch. Zero or negative damage is
// ignored, so it cannot heal.
void EnemyScript::HitDamage(std::int64_t damage, Vector3 /*vec*/, float hitBackKeisuu, Vector3 hitPos,
                            int type) {
    if (damage <= 0 || deadFlg) return;
    // The bar is made on the first hit, before HP falls, so it starts from the old value and then
    // drops.
    if (!hpBar) InstaCeHPBar();
    SetMoveFlg(false);
    BattleLinks::InstangeObj0(Setting(), hitPos, hitEffType);
    bool critical = false;
    damage = RollCritical(damage, type, critical);
    HP -= damage;
    if (hpBarSlider) hpBarSlider->SetValue(float(HP));
    // Picks the style of the number: 3 for a critical, 4 for out of range, 0 otherwise, skills
    // included. DoHeal uses 2.
    int kind = critical ? 3 : type == 2 ? 4 : 0;
    static Json args;
    BattleLinks::GameView(Setting(), "ShowDamageText",
                          KeptArgs(args, damage, hitPos.x, hitPos.y, hitPos.z, kind));
    if (hitBackKeisuu != 0) {
        // An enemy on its way home (move 4) is not flagged as knocked back.
        if (moveType != 4) hitBackFlg = true;
        switch (Col(kEnemyKnockRecover)) {
            case 0:
                Invoke("OffHitDamage", 0.1f);
                break;
            case 1:
                Invoke("OffHitDamage", 0.05f);
                break;
            case 2:
                // Here each hit restarts the short recovery. In the other timed cases an earlier
                // hit's timer keeps running and may end the knock-back of a later one.
                CancelInvoke("OffHitDamage");
                Invoke("OffHitDamage", 0.025f);
                break;
            case 3:
                hitBackFlg = false;
                break;
            default:
                Invoke("OffHitDamage", 0.1f);
                break;
        }
    }
    if (HP <= 0)
        Dodead();
    else if (!attackFlg1_)
        PlayState("Hit0");
}

void EnemyScript::OffHitDamage() {
    hitBackFlg = false;
    SetVelocity(Vector3(0));
}

// Opens a window of 0.02 seconds in which OnTriggerEnter ignores her shots, so the one that struck
// the shield does not also hurt the body.
void EnemyScript::HiSheald() {
    hitShealdFlg = true;
    Invoke("OffShealdDlg", 0.02f);
}

// A boss with a template of its own gets that bar on the game's canvas; the rest use the shared
// one from BattleLinks. If none can be had, hpBar stays null and the next hit tries again.
void EnemyScript::InstaCeHPBar() {
    SettingManerger* s = Setting();
    Vector3 at = HPBarPos ? HPBarPos->transform().position() : transform().position();
    GameObject* bar = nullptr;
    if (bossFlg && !bossHPBar.empty() && Engine::Get().HasTemplate(bossHPBar)) {
        bar = Instantiate(bossHPBar, at, QuaternionIdentity(), s ? s->GameUICanvas.get() : nullptr);
    } else {
        bar = BattleLinks::InstangeObj4(s, at);
    }
    if (!bar) return;
    hpBar = bar;
    bar->transform().SetPosition(at);
    hpBarSlider = bar->GetComponentInChildren<Slider>();
    if (hpBarSlider) {
        hpBarSlider->maxValue = float(MaxHP);
        hpBarSlider->SetValue(float(HP));
    }
    std::string error;
    bar->SendMessage("ResetIcon", NoArgs(), error);
}

void EnemyScript::DoHeal(std::int64_t healNum) {
    if (deadFlg) return;
    // HP stops at MaxHP, but the number shown is the full heal: 90 of 100 healed by 30 gives 100
    // and displays 30.
    HP = std::min(MaxHP, HP + healNum);
    if (hpBarSlider) hpBarSlider->SetValue(float(HP));
    Vector3 p = transform().position();
    static Json args;
    BattleLinks::GameView(Setting(), "ShowDamageText", KeptArgs(args, healNum, p.x, p.y, p.z, 2));
}

// Keeps the strongest value of each status, so a weaker one arriving later changes nothing. Only
// enemies of type 0 take them.
void EnemyScript::DoStasuCahnge(int koukaID, int koukaNum) {
    if (enemyType == 0 && koukaID >= 0 && koukaID < kStatusCount) {
        int& v = statsuChange[koukaID];
        if (koukaID == 1) {
            // Status 1 counts downwards from 0: -20 followed by -10 stays at -20, and a positive
            // value has no effect.
            v = std::min(v, koukaNum);
        } else if (koukaNum > v) {
            v = koukaNum;
            if (koukaID == 0 && hpBar) {
                std::string error;
                static Json args;
                hpBar->SendMessage("ShowIcon", KeptArgs(args, 0), error);
            }
        }
    }
    if (bossFlg) {
        // Each new contact restarts the two seconds, after which a boss loses all its statuses
        // together.
        CancelInvoke("AllStatuReset");
        Invoke("AllStatuReset", 2);
    }
}

void EnemyScript::ResetStasuCahnge(int koukaID, int /*koukaNum*/) {
    if (koukaID < 0 || koukaID >= kStatusCount) return;
    statsuChange[koukaID] = 0;
    if (koukaID == 0 && hpBar) {
        std::string error;
        static Json args;
        hpBar->SendMessage("HideIcon", KeptArgs(args, 0), error);
    }
}

void EnemyScript::AllStatuReset() {
    statsuChange.fill(0);
}

// Death, once and only during the GAME step. The body is taken out of play at once, then the
// rewards and counts are settled, while the object itself lives on for two seconds so that it can
// fall and its delayed calls can still run.
void EnemyScript::Dodead() {
    if (deadFlg || GlobalParam::nowStep != STEP::GAME) return;
    SettingManerger* s = Setting();
    deadFlg = true;
    PlayState("Dead");
    if (col) col->SetEnabled(false);
    if (rigitBody) {
        rigitBody->isKinematic = false;
        rigitBody->useGravity = true;
        // Thrown a little sideways and back up the lane, away from her.
        rigitBody->velocity = Vector3(Random::Range(-2.5f, 2.5f), 0, Random::Range(2.5f, 5.0f));
    }
    Invoke("ShowDeadEff", 2);
    gameObject().SetTag("Untagged");
    if (bossFlg) {
        if (hpBar) hpBar->SetActive(false);
    } else {
        ReturnHPBar();
    }
    if (sutastuChangeScript) sutastuChangeScript->transform().SetPosition(kFarAway);
    // Enemies whose attack already is the burst of minions do not burst again on dying.
    if (deadInstanceEnemyID >= 0 && shotID != kEnemyAttackMinions) DeadEnemyInstance();
    CountGone();
    if (shealdScript) shealdScript->ShealdBreak();
    // Experience stops at level 200. The amount added is what GetEnemyGold gives for this row.
    if (StoredKey(Key::PlayerLevel).GetInt() <= 199) {
        GlobalParam::nowExp += GetState::GetEnemyGold(Row());
        if (GlobalParam::nowExp >= GetState::GetNextEXP()) BattleLinks::GameView(s, "DoLevelUp");
    }
    if (Col(kEnemyDeathSound) > 0 && !bossFlg) BattleLinks::SoundPlay(s, Col(kEnemyDeathSound));
    if (Col(kEnemyCountsAsKill) > 0) {
        ++GlobalParam::enemyKiillNum;
        CheackDropItem();
    }
    // The slot goes back now, without the recovery time that Off would have allowed.
    CancelInvoke("OffEnemyAttack");
    OffEnemyAttack();
    if (!attackEff.empty() && attackEff[0]) attackEff[0]->SetActive(false);
    if (eventCamera) Invoke("CallEventCamera", 0.1f);
    if (bossFlg) GlobalParam::bossDeadFlg = true;
}

void EnemyScript::ShowDeadEff() {
    Destroy(gameObject());
}

void EnemyScript::CallEventCamera() {
    if (!eventCamera) return;
    eventCamera->SetActive(true);
    Time::timeScale = 0;
    SettingManerger* s = Setting();
    BattleLinks::Call(s ? s->eventControoler.object() : nullptr, "StartDeadEvent");
}

// Decides whether this kill drops something. The area's chance is the base, a boss battle replaces
// it, an emergency mission multiplies it, and abirty[3] is added last as plain points: a minion in
// a boss battle during a mission has 10 * 1.5 = 15, plus 5 makes 20 percent.
void EnemyScript::CheackDropItem() {
    SettingManerger* s = Setting();
    float r = Random::Range(0.0f, 100.0f);
    const IntTable& area = GlobalParam::tmpAreaData ? *GlobalParam::tmpAreaData : GameData::AreaData;
    int row = GetState::ClampArea(GlobalParam::areaID);
    float chance;
    if (GlobalParam::difficultNum == 3) {
        chance = 1.25f * float(area.At(row, kAreaDropParInferno, 0));
    } else {
        float c = float(area.At(row, kAreaDropPar, 0));
        // Each difficulty step adds a tenth of the base: 20 at difficulty 2 gives 24. Difficulty 3
        // reads its own column instead.
        chance = c + 0.1f * float(GlobalParam::difficultNum) * c;
    }
    if (GlobalParam::bossBattleID != -1) chance = bossFlg ? 50.0f : 10.0f;
    if (GlobalParam::emargencyMissionFlg) chance *= 1.5f;
    chance += float(GlobalParam::abirty[3]);
    if (!(r < chance)) return;
    if (!s || s->dropMaterial.empty() || !Engine::Get().HasTemplate(s->dropMaterial)) {
        LogWarn("enemy {}: a drop was won but the scene has no drop template", gameObject().name);
        return;
    }
    if (GameObject* drop = Instantiate(s->dropMaterial, transform().position(), QuaternionIdentity())) {
        std::string error;
        static Json args;
        drop->SendMessage("InstanceDropITem", KeptArgs(args, 0), error);
    }
}

}  // namespace lanehop
