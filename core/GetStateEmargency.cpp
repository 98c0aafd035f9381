// GetState: emergency missions — when one is offered, where it is fought, how long it may take.
#include <algorithm>
#include <cmath>

#include "core/CoreMath.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

constexpr int kOfferChance[] = {0, 0, 0, 1, 4, 8, 16, 24, 35, 45, 60};

// Progress as the emergency missions see it: inferno progress once inferno is open.
int ProgressArea() {
    StoredKey inferno(Key::LastClearArea_infelno);
    return inferno.Has() ? inferno.GetInt() : StoredKey(Key::LastClearArea).GetInt();
}

int DrawNear(int progress) {
    int L = std::clamp(progress, -1000, 1000);  // keeps L - 5 from overflowing
    int a = Random::Range(L - 5, L);
    if (a < 0)
        a = Random::Range(0, 5);
    else if (a > 99)
        a = Random::Range(95, 100);
    return a;
}

}  // namespace

void GetState::CheckEmargency() {
    int n = StoredKey(Key::CheckNum).GetInt();
    int a = n < 0 ? 0 : n < int(std::size(kOfferChance)) ? kOfferChance[n] : 70;
    float minutes = float(std::max(0, StoredKey(Key::emargencyPlayTime).GetInt())) / 60.0f;
    float t = std::pow(minutes, 1.7f) - 10.0f;
    float chance = std::max(float(a), t);
    if (chance > float(Random::Range(0, 100))) {
        StoredSettings::Transaction tx;
        StoredKey(Key::EmargencyStartFlg).SetInt(1);
        StoredKey(Key::CheckNum).SetInt(0);
        StoredKey(Key::TmpEmargencyMissonID).SetInt(0);
        StoredKey(Key::TmpDpsLevel).SetInt(0);
        StoredKey(Key::emargencyPlayTime).SetInt(0);
        tx.Commit();
        return;
    }
    if (GlobalParam::emargencyMissionFlg) return;

    StoredSettings::Transaction tx;
    // Only battles at the front of the player's progress count.
    if (GlobalParam::difficultNum == 3) {
        if (GlobalParam::areaID >= StoredKey(Key::LastClearArea_infelno).GetInt())
            StoredKey(Key::CheckNum).AddInt(1);
    } else if (GlobalParam::areaID >= StoredKey(Key::LastClearArea).GetInt() && GlobalParam::areaID >= 25) {
        StoredKey(Key::CheckNum).AddInt(1);
    }
    if (StoredKey(Key::LastClearArea).GetInt() >= 25) {
        DateTime start;
        std::string text = StoredKey(Key::tmpPlayTime).GetString();
        if (DateTime::TryParse(text, start)) {
            std::int64_t d = DateTime::Now().ToUnixSeconds() - start.ToUnixSeconds();
            // Whole hours of the battle are not counted, as the game has always done.
            if (d > 0) StoredKey(Key::emargencyPlayTime).AddInt(int(d % 3600 / 60 * 60 + d % 60));
        } else if (!text.empty()) {
            LogWarn("stored battle start time \"{:.40}\" cannot be read; play time not counted", text);
        }
    }
    tx.Commit();
}

int GetState::GetEmargencyMissonID() {
    int a = 0;
    StoredKey inferno(Key::LastClearArea_infelno);
    if (inferno.Has()) {
        // Never an inferno boss area. The attempts are bounded in case the area table has no such area near.
        int tries = 0;
        do {
            a = DrawNear(inferno.GetInt());
        } while (GameData::AreaData.At(a, kAreaInfernoBoss, -1) != -1 && ++tries < 1000);
    } else {
        a = DrawNear(StoredKey(Key::LastClearArea).GetInt());
    }
    StoredKey tmp(Key::TmpEmargencyMissonID);
    if (int chosen = tmp.GetInt(); chosen != 0) return ClampArea(chosen);
    tmp.SetInt(a);
    return a;
}

int GetState::GetLimitTime() {
    using G = GlobalParam;
    StoredKey winCount(Key::EmargencyWinCount);
    if (!winCount.Has()) winCount.SetInt(-3);

    double p =
        double(G::ATK) * double(ItemData::ItemDatas(G::weaponItemID, kItemShotNum)) / double(G::attackSpeed);
    StoredKey dps(Key::TmpDpsLevel);
    int k = dps.GetInt();
    if (k != 0) {
        k = ClampArea(k);
    } else {
        std::int64_t level = std::int64_t(ProgressArea()) + Random::Range(-1, 2) + winCount.GetInt();
        k = ClampInt(level, 0, 99);
        dps.SetInt(k);
    }
    const IntTable& area = GameData::AreaData;
    int id = ClampArea(G::areaID);
    // Time at the given damage per second; a damage that is not a positive number gives no time.
    auto seconds = [](double work, double perSecond) {
        return perSecond > 0 && std::isfinite(perSecond)
                   ? TruncTo<int>(float(work / (3.0 * perSecond) / 100.0))
                   : 0;
    };
    int c, b;
    if (StoredKey(Key::LastClearArea_infelno).Has()) {
        double work = double(std::int64_t(area(id, kAreaEnemyHPInferno)) * area(id, kAreaToughnessInferno));
        c = seconds(work, p);
        b = seconds(work, area(k, kAreaRefDpsInferno));
    } else {
        double work = double(std::int64_t(area(id, kAreaEnemyHP)) * area(id, kAreaToughness)) * 2.2;
        c = seconds(work, p);
        b = seconds(work, area(k, kAreaRefDps));
    }
    int result = ClampToInt(std::int64_t(std::max(c, b)) + 2 * std::int64_t(G::maxWaveCount));
    LogDebug("emergency time: player dps {} -> {} s, reference level {} -> {} s, waves {}, limit {} s", p, c,
             k, b, G::maxWaveCount, result);
    return result;
}

}  // namespace lanehop
