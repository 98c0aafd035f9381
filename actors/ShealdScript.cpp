/*
 * Wears a shield down: HitSheald subtracts the weapon's wear and, at zero or below, calls
 * ShealdBreak, with breakFlg keeping later hits from breaking it again.
 */
#include "actors/ShealdScript.h"

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"

namespace lanehop {

void ShealdScript::HitSheald(int skillFlg) {
    if (dontBreakFlg) return;
    if (enemyScript) enemyScript->HiSheald();
    int item = skillFlg == 1 ? GlobalParam::subWeaponItemID : GlobalParam::weaponItemID;
    double wear = (1.0 + GlobalParam::abirty[13] / 100.0) * ItemData::ItemDatas.At(item, kItemShieldBreak, 0);
    // The fraction is dropped: a break value of 5 with a 10 percent bonus gives 5.5 and takes 5.
    shealdHP -= std::int32_t(wear);
    if (shealdHP <= 0 && !breakFlg) {
        BattleLinks::SoundPlay(enemyScript ? enemyScript->setting.get() : SettingManerger::Find(), 43);
        ShealdBreak();
        breakFlg = true;
    }
}

void ShealdScript::ShealdBreak() {
    // An enemy already dead does not play the hit animation.
    if (!enemyScript || !enemyScript->deadFlg)
        if (anime) anime->Play("Hit");
    if (gardBreakEff) gardBreakEff->SetActive(true);
    gameObject().SetActive(false);
}

}  // namespace lanehop
