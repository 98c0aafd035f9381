// The emergency mission on the battle HUD: its timer, the question before it, its rewards.
#include <string>

#include <fmt/format.h>

#include "battle/GameControoler.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "hud/GameView.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace lanehop {

namespace {
using G = GlobalParam;
constexpr float kTick = 0.1f;
}  // namespace

// Runs until the coroutine is stopped from outside, refreshing the enemy counter on every pass.
// The clock itself moves only in STEP::GAME and before the mission has failed, so time spent in
// any other step costs the player nothing. The count is local, so a newly started routine begins
// again from the full limit.
Routine GameView::EmargencyTime() {
    // Whole ticks, so a 30 s limit runs out on the 300th tick and not one later by rounding.
    int ticks = 0;
    for (;;) {
        SetText(enemyCounterText, std::to_string(G::enemyKiillNum) + "/" + std::to_string(G::enemyMaxNum));
        if (G::nowStep == STEP::GAME && !emargencyMissionFealdFlg) {
            ++ticks;
            addEmargencyTime = float(ticks) * kTick;
            // Ten ticks make one second only because kTick is 0.1; this factor and the division by
            // 10.0 below must change together with it.
            const int limitTicks = G::emargencyTimeLimit * 10;
            Text* timer = emargencyTimeText.get();
            if (ticks >= limitTicks) {
                if (timer) {
                    timer->text = "0.0";
                    timer->color = emargencyColor[1];
                }
                // Stops the count for good while the loop goes on updating the enemy counter; the
                // label stays at "0.0".
                emargencyMissionFealdFlg = true;
            } else {
                if (timer) {
                    timer->text = fmt::format("{:.1f}", double(limitTicks - ticks) / 10.0);
                    // Whole-number form of "more than three quarters used". With 300 ticks, tick
                    // 225 gives 900 > 900 and keeps the old colour; tick 226 switches it, with 7.4
                    // on the label.
                    if (ticks * 4 > limitTicks * 3) timer->color = emargencyColor[0];
                }
            }
        }
        co_await WaitForSeconds(kTick);
    }
}

// Two questions share one window and yesButtonNum tells which is showing: 0 asks about the
// mission, 1 about going home first. The first yes only swaps the text and leaves the buttons up;
// the second closes the dialogue through HideYesNowindow3.
void GameView::Yesbbuton() {
    SoundPlay(1);
    if (yesButtonNum == 0) {
        SetText(emargencyYesNoWindowText, kEmargencyGoHomeQuestion);
        yesButtonNum = 1;
        return;
    }
    // The buttons go before the two-second wait, so no second answer can be clicked while the
    // closing line is read.
    SetShown(emargencyYesNoWindowButton, false);
    SetText(emargencyYesNoWindowText, kEmargencyGoHomeLine);
    Invoke("HideYesNowindow3", 2);
}

// A no means different things by question: at 0 it declines the mission, at 1 it declines only the
// trip home, so the mission starts at once through HideYesNowindow2.
void GameView::Nobbuton() {
    SetShown(emargencyYesNoWindowButton, false);
    if (yesButtonNum == 1) {
        SoundPlay(1);
        SetText(emargencyYesNoWindowText, kEmargencySendOffLine);
        Invoke("HideYesNowindow2", 2);
        return;
    }
    SetText(emargencyYesNoWindowText, kEmargencyRegretLine);
    Invoke("HideYesNowindow", 2);
}

// The mission was declined: emargencyMissionFlg is left alone and the game returns to standby.
void GameView::HideYesNowindow() {
    SetShown(emargencyYesNoWindow, false);
    G::nowStep = STEP::GAMESTANDBY;
}

void GameView::HideYesNowindow2() {
    SetShown(emargencyYesNoWindow, false);
    // Set before the controller is called, so that BackHomeButton already finds the mission flag
    // raised. HideYesNowindow3 keeps the same order and differs in the code it passes, 4 instead
    // of 3.
    G::emargencyMissionFlg = true;
    SettingManerger* s = setting.get();
    if (GameControoler* ctrl = s ? s->gameControoler.get() : nullptr)
        ctrl->BackHomeButton(3);
    else
        LogWarn("HideYesNowindow2: no battle controller to start the emergency mission");
}

void GameView::HideYesNowindow3() {
    SetShown(emargencyYesNoWindow, false);
    G::emargencyMissionFlg = true;
    SettingManerger* s = setting.get();
    if (GameControoler* ctrl = s ? s->gameControoler.get() : nullptr)
        ctrl->BackHomeButton(4);
    else
        LogWarn("HideYesNowindow3: no battle controller to go home");
}

// Pays out one reward button. Whether a button is still active is the only record of its reward
// being open, so hiding it below is what closes it.
void GameView::GetEmargencyGift(int num) {
    if (num < 0 || std::size_t(num) >= getEmargencyGiftButton.size()) {
        LogWarn("GetEmargencyGift: no reward button {}", num);
        return;
    }
    GameObject* button = getEmargencyGiftButton[std::size_t(num)].get();
    // A reward already taken is not paid twice (a console call can reach a hidden button).
    if (button && !button->activeSelf()) return;
    SettingManerger* s = setting.get();
    if (s && !s->dropMaterial.empty() && Engine::Get().HasTemplate(s->dropMaterial)) {
        if (GameObject* drop = Instantiate(s->dropMaterial, transform().position(), QuaternionIdentity())) {
            std::string error;
            // The drop is told what to release by operation name: button 1 sends 2, every other
            // button sends 1.
            drop->SendMessage("InstanceDropITem", Json::array({num == 1 ? 2 : 1}), error);
        }
    } else {
        LogWarn("GetEmargencyGift: the scene has no drop template");
    }
    if (button) button->SetActive(false);
    getEmargencyGiftNum += 1;
    // Tested for equality, so the items are saved and the clear button appears on the third
    // reward, not again on a later one.
    if (getEmargencyGiftNum == 3) {
        SetShown(getEmargencyClearButton, true);
        if (GameControoler* ctrl = s ? s->gameControoler.get() : nullptr) ctrl->SaveGetItems();
    }
}

}  // namespace lanehop
