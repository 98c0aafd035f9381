// PlayerScript: the victory — the landing on the clear panel, the pose, and the clear's rewards.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/BattleLinks.h"
#include "actors/Player.h"
#include "actors/PlayerScript.h"
#include "battle/GameControoler.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"
#include "platform/Transform.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {

using G = GlobalParam;

constexpr int kFaceChangeBoss = 4;
constexpr int kLastArea = 99;

void Show(const Ref<GameObject>& r, bool on) {
    if (GameObject* go = r.get()) go->SetActive(on);
}

// The HUD's own flag, read through its dump (the HUD lies above this layer).
bool EmargencyFealdFlg(SettingManerger* s) {
    // A missing setting object, a view that is not a Component and a dump without the key all read
    // as false, and the clear then takes the branches for an unset flag.
    auto* view = dynamic_cast<Component*>(s ? s->gameView.object() : nullptr);
    if (!view) return false;
    Json out = Json::object();
    view->Describe(out);
    return out.value("emargencyMissionFealdFlg", false);
}

// Calls op on the first component in the hierarchy that registers it and stops there, so a second
// one with the same operation is left alone. If none has it, nothing happens.
void CallOnHierarchy(GameObject& root, std::string_view op) {
    std::vector<Component*> all;
    root.GetComponentsInChildren<Component>(all, true);
    for (Component* c : all)
        if (c->Ops().Find(op)) {
            CallOperationOn(c, op);
            return;
        }
}

}  // namespace

void PlayerScript::RegisterClear(Operations& ops) {
    ops.Add("StartClearAction", &PlayerScript::StartClearAction);
    ops.Add("ClearStop", &PlayerScript::ClearStop);
    ops.Add("HideClearText", &PlayerScript::HideClearText);
    ops.Add("SetEmargencyMissionObj", &PlayerScript::SetEmargencyMissionObj);
}

void PlayerScript::SetEmargencyMissionObj(int index, bool shown) {
    if (index < 0 || std::size_t(index) >= emargencyMissionObj.size()) {
        LogWarn("SetEmargencyMissionObj: no emergency object {}", index);
        return;
    }
    Show(emargencyMissionObj[std::size_t(index)], shown);
}

// Starts the victory once; clearFlg_ turns further calls away. The fight is frozen first, then
// she, the rig and the camera are placed, and the result window and the rewards are left to
// ClearStop after clearPoseTime.
void PlayerScript::StartClearAction(float /*x*/, float y, float /*z*/, bool airHikeFlg) {
    if (clearFlg_) return;
    clearFlg_ = true;
    for (std::size_t i = 0; i < weaponObj.size(); ++i)
        Show(weaponObj[i], i < 3);
    // Borrowed from the death code: while it is set, OnTriggerEnter ignores attacks and pick-ups,
    // and DoDead returns before it can ask for a game over.
    deadFlg = true;
    if (AimeTarget) {
        Vector3 ahead = shiarPos ? shiarPos->transform().position() : transform().position();
        AimeTarget->transform().SetPosition(ahead + Vector3(0, 0, targetMargin));
    }
    // This ends the heal loop and a sub-weapon burst that is still waiting between shots.
    StopAllCoroutines();
    SettingManerger* s = Setting();
    BattleLinks::Call(s ? s->soundController.object() : nullptr, "CallBGMStop");

    const bool feald = G::emargencyMissionFlg && EmargencyFealdFlg(s);
    BattleLinks::SoundPlay(s, feald ? 51 : 10);
    // The stored boss number counts too, so with a boss of 4 or higher on record an ordinary clear
    // also changes the face. The default of -1 keeps a player with no record below the limit.
    if (!G::emargencyMissionFlg &&
        (G::bossBattleID >= kFaceChangeBoss || StoredKey(Key::BossBattle).GetInt(-1) >= kFaceChangeBoss))
        CallOnHierarchy(gameObject(), "FaceChange");

    {
        // She stands up on the unit for the pose, turned round to face the way she came: the hopping
        // node she rides stays as her last hop left it, a little above the unit and tilted down the
        // hop's slope, and the sun that lit her back through the battle now lights her face.
        Transform& t = transform();
        Vector3 p = t.position();
        if (airHikeFlg) p.x = 0;
        // A height that is NaN or infinite leaves her where she is. Otherwise her own offset is
        // added: y = 2 with defaltLoaclPos.y = 0.5 puts her at 2.5.
        if (std::isfinite(y)) p.y = y + defaltLoaclPos.y;
        t.SetPosition(p);
        Vector3 back = -t.forward();
        back.y = 0;
        // Flattening can leave almost nothing when she faces straight up or down, and normalizing
        // that could give NaN, so such a case faces -z instead.
        t.SetRotation(LookRotation(glm::length(back) > 1e-3f ? glm::normalize(back) : Vector3(0, 0, -1)));
    }
    SetAnimBool("ClearFlg", true);
    SetAnimBool("ReloadFlg", false);
    // The rig holds still; its fall would take her off the panel.
    if (Player* rig = FindObjectOfType<Player>()) rig->HoldStill();
    Show(clearCamera, true);
    // The lane steps and the drag hints would only lie over the result.
    if (GameControoler* ctrl = s ? s->gameControoler.get() : nullptr) ctrl->HideMoveControls();
    if (Camera* cam = Camera::main(); cam && clearCameraPos) {
        Transform& t = cam->transform();
        // With false the camera does not keep its world pose, and the zero position and identity
        // rotation then make it sit and look just as clearCameraPos does.
        t.SetParent(&clearCameraPos->transform(), false);
        t.SetLocalPosition(Vector3(0, 0, 0));
        t.SetLocalRotation(QuaternionIdentity());
    }
    Show(AimeTarget, false);
    if (auto* body = gameObject().GetComponent<Rigidbody>()) Engine::Get().Destroy(*body);
    Invoke("ClearStop", clearPoseTime);
}

// Writes the progress and the gems for one clear and returns what the panel has to show or hide;
// ClearStop applies that result. The three cases are an emergency mission with the feald flag, an
// emergency mission without it, and an ordinary clear.
PlayerScript::ClearRewards PlayerScript::StoreClearRewards(GameControoler* ctrl, bool emargencyFealdFlg) {
    ClearRewards r;
    auto saveItems = [ctrl] {
        if (ctrl)
            ctrl->SaveGetItems();
        else
            GetState::SaveGetItems();
    };
    const int area = G::areaID;
    const int difficulty = G::difficultNum;
    // One transaction: a crash in the middle neither loses the items nor pays the gems twice.
    StoredSettings::Transaction tx;
    StoredKey winCount(Key::EmargencyWinCount);
    if (G::emargencyMissionFlg && emargencyFealdFlg) {
        saveItems();
        // The count changes inside the log call's argument, so dropping the log line would also
        // drop the step. This branch takes it down to -7 at the lowest: -6 still passes the test,
        // -7 does not.
        if (winCount.GetInt() >= -6) LogDebug("EmargencyWinCount {}", winCount.AddInt(-1));
    } else if (G::emargencyMissionFlg) {
        r.getGemNum = 100;
        StoredKey(Key::GiftMissonProgress, 8).AddInt(1);
        if (winCount.GetInt() <= 0) LogDebug("EmargencyWinCount {}", winCount.AddInt(1));
    } else {
        saveItems();
        StoredKey infelno(Key::LastClearArea_infelno);
        if (G::bossBattleID != -1) {
            StoredKey boss(Key::BossBattle);
            // A boss with a lower number than the stored one counts as beaten: a stored 4 covers
            // boss 3. Has() keeps a missing record from being compared.
            const bool beaten = boss.Has() && boss.GetInt() >= G::bossBattleID;
            if (!(difficulty == 3 && beaten)) r.hideClearButton = true;
            if (!beaten) {
                boss.SetInt(G::bossBattleID);
                r.getGemNum = 100;
                if (difficulty == 3) {
                    // A boss of an earlier area never takes the inferno record back.
                    if (!infelno.Has() || infelno.GetInt() < area) infelno.SetInt(area);
                    StoredKey(Key::GiftMissonProgress, 7).SetInt(area + 1);
                }
            }
        } else if (difficulty == 3) {
            // Has() tells a missing record apart from a stored area 0, so a first clear of area 0
            // still counts and pays the 25 gems.
            if (!infelno.Has() || infelno.GetInt() < area) {
                infelno.SetInt(area);
                r.getGemNum = 25;
                StoredKey(Key::GiftMissonProgress, 7).SetInt(area + 1);
            }
        } else {
            StoredKey last(Key::LastClearArea);
            if (!last.Has() || last.GetInt() < area) {
                if (!last.Has()) r.hideClearButton = true;
                last.SetInt(area);
                StoredKey(Key::GiftMissonProgress, 0).SetInt(area);
            }
            // Pays for the difficulty just played and for the easier ones not yet recorded. A
            // first clear at difficulty 2 pays 10 + 20 + 30 = 60; with difficulty 0 already stored
            // it pays 20 + 30 = 50. Once the played difficulty is recorded, the loop is skipped.
            if (!StoredKey(Key::ClearStage, area, difficulty).Has())
                for (int i = 0; i <= difficulty; ++i) {
                    StoredKey stage(Key::ClearStage, area, i);
                    if (stage.Has()) continue;
                    stage.SetInt(1);
                    r.getGemNum += 10 * (i + 1);
                }
        }
        r.hideNextArea = area >= kLastArea;
    }
    int gems = 0;
    if (r.getGemNum > 0) gems = StoredKey(Key::Gem).AddInt(r.getGemNum);
    tx.Commit();
    // The live counter takes the new total after the commit, so it does not run ahead of what is
    // stored.
    if (r.getGemNum > 0) G::haveGem = gems;
    return r;
}

// Runs once, and not before StartClearAction. The timer set there and a direct call by name may
// both arrive; cancelling the pending one and testing clearStopped_ keep the rewards from being
// paid twice.
void PlayerScript::ClearStop() {
    if (!clearFlg_ || clearStopped_) return;
    clearStopped_ = true;
    CancelInvoke("ClearStop");
    SettingManerger* s = Setting();
    GameControoler* ctrl = s ? s->gameControoler.get() : nullptr;
    const bool feald = G::emargencyMissionFlg && EmargencyFealdFlg(s);
    auto showClearText = [this] {
        if (Tween* t = gameClearText.get()) {
            t->gameObject().SetActive(true);
            t->Restart();
        }
    };
    if (feald) {
        if (ctrl) Show(ctrl->gameOrverObj, true);
        Show(emargencyMissionObj[1], false);
    } else if (G::emargencyMissionFlg) {
        showClearText();
        Show(emargencyMissionObj[0], true);
    } else {
        showClearText();
        Show(gameClearWindow, true);
    }
    Show(AimeTarget, false);
    getGemNum = 0;

    const ClearRewards r = StoreClearRewards(ctrl, feald);
    getGemNum = r.getGemNum;
    if (r.hideClearButton)
        for (auto& b : hideClearButton)
            Show(b, false);
    if (r.hideNextArea) Show(nextAreaButton, false);
    // The last area's first boss clear would hide every exit and leave her on the panel for good.
    if (r.hideClearButton && r.hideNextArea) {
        LogWarn("the clear hides every exit; the home button stays");
        Show(hideClearButton[0], true);
    }
    if (getGemNum > 0 && getGemObj) {
        if (Text* label = getGemObj->GetComponentInChildren<Text>(true))
            label->text = "+ " + std::to_string(getGemNum);
        getGemObj->SetActive(true);
    }
    Invoke("HideClearText", 1.5f);
}

void PlayerScript::HideClearText() {
    if (Tween* t = gameClearText.get()) t->PlayBackwards();
}

}  // namespace lanehop
