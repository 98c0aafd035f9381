/*
 * Drives the battle screen from the shared state in GlobalParam: HP bar, level, banners, combo,
 * alerts and short-lived effects. Update lets the shown HP chase G::HP, while the rest runs when
 * other code calls it, directly or by registered name. A battle opens with ShowGameText(0), which
 * puts up the banner, then the play button and at most one tutorial or question; the button's
 * StartGame clears these and requests the first wave. Whatever must vanish later is hidden by a
 * delayed Invoke, so showing it again may first have to cancel the pending one.
 */
#include "hud/GameView.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "actors/PlayerScript.h"
#include "battle/FloorBuilder.h"
#include "battle/GameControoler.h"
#include "battle/GenericPool.h"
#include "battle/PoolManerger.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/CameraShake.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneRendering.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {
using G = GlobalParam;

// The first tween on a widget's object: the one its look is animated by.
Tween* TweenOn(const Ref<Text>& t) {
    return t ? t->gameObject().GetComponent<Tween>() : nullptr;
}

Text* TextOn(const Ref<GameObject>& go) {
    return go ? go->GetComponentInChildren<Text>(true) : nullptr;
}
}  // namespace

// An unset reference is skipped, here and in SetText, so a scene may leave out widgets it does not
// use.
void GameView::SetShown(const Ref<GameObject>& go, bool shown) {
    if (GameObject* g = go.get()) g->SetActive(shown);
}

void GameView::SetText(const Ref<Text>& t, std::string s) {
    if (Text* x = t.get()) x->text = std::move(s);
}

// The controller is reached by operation name and not by type. The argument list is static, so
// successive calls reuse the same one.
void GameView::SoundPlay(int id) {
    SettingManerger* s = setting.get();
    Object* sound = s ? s->soundController.object() : nullptr;
    if (!sound) {
        LogDebug("GameView: no sound controller for sound {}", id);
        return;
    }
    static Json args;
    CallOperationOn(sound, "SoundPlay", KeptArgs(args, id));
}

bool GameView::Seen(int tutorial) {
    return StoredKey(Key::TrainingTyutorealFlg, tutorial).GetInt() != 0;
}

// ---------------------------------------------------------------- lifecycle

void GameView::Start() {
    // Room for any pick-up's record and text ahead, so a pick-up in the battle allocates nothing.
    plateRecord_.reserve(32);
    plateText_.reserve(256);
    plateIcon_.reserve(32);
    if (Text* t = GetMaterialInfoText.get()) t->text.reserve(256);
    // Damage numbers and HP bars are widgets: their pools hand them out under the world canvas.
    if (SettingManerger* s = setting.get()) {
        // Without a world canvas the pools keep whatever parent they already have.
        PoolManerger* pm = s->Pool.get();
        if (pm && worldCanvas)
            for (auto* list : {&pm->damageText, &pm->hpBar})
                for (auto& p : *list)
                    if (GenericPool* pool = p.get()) pool->poolObjGloope = worldCanvas;
    }
    // Remembers the light as the scene set it up, for OfFloorEff to put back. Slot 0 of floorColor
    // is overwritten even if it was filled before; the resize only makes sure that it exists.
    if (Light* l = floorLight.get()) {
        defaltfloorLightStringsh = l->intensity;
        if (floorColor.empty()) floorColor.resize(1);
        floorColor[0] = l->color;
    }
    // The stored level counts from 0 and the label from 1, so a stored 4 reads 5. DoLevelUp does
    // the same.
    SetText(levelText, std::to_string(StoredKey(Key::PlayerLevel).GetInt() + 1));
    // The kill counter means something only against an emergency mission's whole list.
    if (enemyCounterText) enemyCounterText->gameObject().SetActive(G::emargencyMissionFlg);
    if (G::emargencyMissionFlg) {
        // Added to what the limit already holds, not assigned, so a value set before this scene
        // started counts in full.
        G::emargencyTimeLimit += GetState::GetLimitTime();
        // Hidden until ShowGameText has written the starting time into it.
        if (emargencyTimeText) emargencyTimeText->gameObject().SetActive(false);
        // The flag keeps a second countdown from running beside the first.
        if (!emargencyTimerRunning_) {
            emargencyTimerRunning_ = true;
            StartCoroutine(EmargencyTime());
        }
    }
}

void GameView::Update() {
    if (tmpPlayerHP != G::HP) ShowHP();
}

// ---------------------------------------------------------------- HP

void GameView::SetPlayerHPBar() {
    // The bar is put at full whatever G::HP is, and the ShowHP call at the end takes the first
    // step towards the real value. With MaxHP 1000 and HP 400 it goes to 1000, then 950, and
    // Update drains the rest frame by frame.
    tmpPlayerHP = G::MaxHP;
    if (Slider* s = playerHPSlider.get()) {
        s->maxValue = float(G::MaxHP);
        s->SetValue(float(G::MaxHP));
        if (Image* fill = playerHPFill.get()) fill->fillAmount = s->normalizedValue();
    }
    SetText(playerHPtext, std::to_string(G::MaxHP) + "/" + std::to_string(G::MaxHP));
    ShowHP();
}

// Moves by a step that grows with the gap, in either direction, and never passes the target. From
// 1000 towards 400 the gap is 600, so the step is 50; with 12 left it moves 5, and the last 7 go
// one by one. Large changes thus finish quickly and still end on the exact figure.
std::int64_t GameView::StepHP(std::int64_t shown, std::int64_t target) {
    std::int64_t d = target - shown;
    if (d == 0) return shown;
    std::int64_t gap = d < 0 ? -d : d;
    std::int64_t step = gap < 10 ? 1 : gap < 100 ? 5 : gap < 1000 ? 50 : gap < 10000 ? 500 : 5000;
    step = std::min(step, gap);
    return shown + (d < 0 ? -step : step);
}

void GameView::ShowHP() {
    // Each call takes one step, so a direct call on top of the one from Update only makes the
    // count run faster in that frame.
    tmpPlayerHP = StepHP(tmpPlayerHP, G::HP);
    // Every frame: the label is rebuilt only when a figure on it changed.
    if (tmpPlayerHP != shownHP_ || G::MaxHP != shownMaxHP_) {
        shownHP_ = tmpPlayerHP;
        shownMaxHP_ = G::MaxHP;
        // Written into the label's own storage: the counter runs every frame while her HP moves.
        char figures[48];
        // A 64-bit number takes at most 20 characters with its sign, so the first figure always
        // fits its 20 and the slash still leaves 27 for the second.
        char* end = std::to_chars(figures, figures + 20, tmpPlayerHP).ptr;
        *end++ = '/';
        end = std::to_chars(end, figures + sizeof figures, G::MaxHP).ptr;
        if (Text* t = playerHPtext.get()) t->text.assign(figures, end);
    }
    if (Slider* s = playerHPSlider.get()) {
        s->SetValue(float(tmpPlayerHP));
        if (Image* fill = playerHPFill.get()) fill->fillAmount = s->normalizedValue();
    }
    // With no MaxHP yet (before the bar is set) there is nothing to be in danger of.
    bool danger = G::MaxHP > 0 && double(tmpPlayerHP) <= kDangerShare * double(G::MaxHP);
    // Judged by the shown HP and not by G::HP, so the warning comes and goes when the bar gets
    // there, a few frames after a large hit.
    if (danger) {
        ShowDanger();
    } else if (GameObject* d = dangarEff.get(); d && d->activeSelf()) {
        d->SetActive(false);
    }
}

void GameView::ShowDanger() {
    if (GameObject* d = dangarEff.get(); d && !d->activeSelf()) d->SetActive(true);
}

// ---------------------------------------------------------------- level

void GameView::DoLevelUp() {
    // Pays for exactly one level and does not check that the experience suffices: the caller must
    // have compared it with the need, or the total goes negative.
    G::nowExp -= GetState::GetNextEXP();  // the level before the raise
    StoredKey level(Key::PlayerLevel);
    int newLevel = level.AddInt(1);
    StoredKey(Key::NowEXP).SetInt(G::nowExp);
    StoredKey(Key::UnlockPoint).AddInt(1);
    SetText(levelText, std::to_string(newLevel + 1));
    if (Tween* t = TweenOn(levelText)) t->Restart();
    SetShown(levelUpEff, true);
    Invoke("HideLevelUp", 2);
    SoundPlay(4);
}

void GameView::HideLevelUp() {
    SetShown(levelUpEff, false);
}

// ---------------------------------------------------------------- intro banners and start

void GameView::StartShowGameText(int type) {
    StartCoroutine(ShowGameText(type));
}

// Type 0 is the ready banner and 2 and 3 are later banners; other numbers show nothing. As a
// coroutine it returns to its caller at the first wait and carries on in later frames.
Routine GameView::ShowGameText(int type) {
    if (type == 0) {
        // Stays up through the ready phase; StartGame has HideGameText remove it one second after
        // the press.
        SetShown(gametext[1], true);
        SetShown(gametext[0], true);
        Text* banner = TextOn(gametext[0]);
        SettingManerger* s = setting.get();
        // The emergency flag is tested first, so it wins even when a boss is set. After that, a
        // bossBattleID of -1 means an ordinary mission and any other value a boss battle.
        if (G::emargencyMissionFlg) {
            SetText(difficultText, "");
            if (banner) banner->text = "EMERGENCY\nREADY";
            if (Text* guide = enmargencyGuideText.get()) {
                guide->text = "<color=#ffcc00>" + std::to_string(G::emargencyTimeLimit) +
                              "秒</color>以内に\n全ての使徒を倒せ";
                guide->gameObject().SetActive(true);
            }
            SetText(enemyCounterText,
                    std::to_string(G::enemyKiillNum) + "/" + std::to_string(G::enemyMaxNum));
            if (Text* timer = emargencyTimeText.get()) {
                timer->text = fmt::format("{:.1f}", double(G::emargencyTimeLimit));
                timer->gameObject().SetActive(true);
            }
        } else if (G::bossBattleID == -1) {
            SetText(difficultText,
                    "[ " + (s ? SettingManerger::Entry(s->difficultText, G::difficultNum) : std::string()) +
                        " ]");
            // Areas count from 0, so areaID 0 reads MISSION 1.
            if (banner) banner->text = "MISSION " + std::to_string(G::areaID + 1) + "\nREADY";
        } else {
            SetText(difficultText, "");
            if (banner) banner->text = "BOSS BATTLE\nREADY";
        }
        if (difficultText) difficultText->gameObject().SetActive(true);
        co_await WaitForSeconds(1.5f);
        // The button comes up before the tutorials are looked at. If the emergency question opens,
        // the button stays visible, but StartGame refuses the press because the step has changed.
        SetShown(gamePlayButton, true);
        CallFirstDueTutorial();
    } else if (type == 2) {
        SetShown(gametext[2], true);
        SoundPlay(10);
        co_await WaitForSeconds(1);
    } else if (type == 3) {
        SetShown(gametext[3], true);
        co_await WaitForSeconds(2.5f);
        // The banner stands for 2.5 seconds, and the tween then has one second to play before the
        // object is switched off.
        if (GameObject* go = gametext[3].get()) Tween::PlayForward(*go, "1");
        co_await WaitForSeconds(1);
        SetShown(gametext[3], false);
    }
}

// Shows at most one thing per call: the first unseen tutorial of the chain, else the emergency
// question, else tutorial 37. It sets no seen flag itself, so a tutorial stays due until its flag
// is stored.
void GameView::CallFirstDueTutorial() {
    SettingManerger* s = setting.get();
    Object* tutorials = s ? s->tyutorealControoler.object() : nullptr;
    auto call = [&](int id) {
        if (tutorials)
            CallOperationOn(tutorials, "CallShowText", Json::array({id}));
        else
            LogDebug("GameView: tutorial {} is due but the scene has no tutorials", id);
    };
    struct Due {
        int id;
        bool when;
    };
    const Due chain[] = {
        {1, true},           {3, G::areaID == 1},  {11, G::areaID == 6},
        {4, G::areaID == 2}, {12, G::areaID >= 4}, {21, G::controolStyle == 0},
    };
    // Array order is priority. In area 6 with only tutorial 1 seen, 3 does not apply, 11 is
    // called, and 12, though due as well, waits for a later call. The return holds even when the
    // scene has no tutorials and the call was only logged.
    for (const Due& d : chain)
        if (d.when && !Seen(d.id)) {
            call(d.id);
            return;
        }
    StoredKey pending(Key::EmargencyStartFlg);
    // Never offered inside an emergency mission itself: it would only start another one.
    if (pending.GetInt() == 1 && G::bossBattleID == -1 && !G::emargencyMissionFlg) {
        // Leaving GAMESTANDBY is what blocks StartGame while the question is open.
        G::nowStep = STEP::TYUTOREAL;
        yesButtonNum = 0;
        SetText(emargencyYesNoWindowText, kEmargencyQuestion);
        SetShown(emargencyYesNoWindowButton, true);
        SetShown(emargencyYesNoWindow, true);
        // Cleared as soon as the question is shown and not when it is answered, so it is offered
        // once whatever the player chooses.
        pending.SetInt(0);
        return;
    }
    if (!Seen(37) && G::emargencyMissionFlg) call(37);
}

void GameView::StartGame() {
    // One press starts one battle: a second tap (or a tap while a question is up) would spawn
    // another wave on top of the first.
    if (startPressed_ || G::nowStep != STEP::GAMESTANDBY) return;
    startPressed_ = true;
    // From here on, everything ShowGameText may have put up for the ready phase is taken down,
    // apart from gametext[1], which goes a second later.
    SetShown(gamePlayButton, false);
    if (difficultText) difficultText->gameObject().SetActive(false);
    SetShown(gametext[0], false);
    SetShown(gametext[2], false);
    if (enmargencyGuideText) enmargencyGuideText->gameObject().SetActive(false);
    SetShown(gametext[3], true);
    G::RequestStep(STEP::WAVEREDY);
    SettingManerger* s = setting.get();
    if (s && s->playerControoler) {
        GameObject& player = s->playerControoler->gameObject();
        // Only an animator that has the parameter is switched, so a player model without it is
        // left alone.
        if (auto* anim = player.GetComponentInChildren<Animator>(true))
            if (anim->HasParameter("GamePlay")) anim->SetBool("GamePlay", true);
    }
    Invoke("HideGameText", 1);
    if (GameControoler* ctrl = s ? s->gameControoler.get() : nullptr) ctrl->ShowTargetButton();
    // The boss must already have been placed by the floor builder. A missing boss or a failed
    // message is only logged: the wave step has been requested by then and is not taken back.
    if (G::bossBattleID != -1) {
        FloorBuilder* fb = s ? s->floorBuilder.get() : nullptr;
        if (GameObject* boss = fb ? fb->buildBossObj.get() : nullptr) {
            std::string error;
            if (!boss->SendMessage("OnStart", Json::array(), error))
                LogWarn("the boss did not start: {}", error);
        } else {
            LogWarn("StartGame: a boss battle with no boss placed");
        }
    }
}

void GameView::HideGameText() {
    SetShown(gametext[1], false);
}

void GameView::SetTargetButtonText(std::string label) {
    SetText(targetButtonText, std::move(label));
}

void GameView::ShowTargetChangeButton(bool shown) {
    SetShown(targetChangeButton, shown);
}

// ---------------------------------------------------------------- pick-up count, combo

void GameView::ShowBallImge(int num, bool effFlg) {
    SetText(ballCountText, "x" + std::to_string(num));
    if (effFlg)
        if (Tween* t = ballImage.get()) t->Restart();
}

// The first hit skips both the cap and the ability bonus. With comboBairitu 0.5 and abirty[18] at
// 20, a count of 1 gives +50, while 50 is capped to 40, making 2000, plus 20 percent, so +2400.
// Fractions are cut off, not rounded.
std::string GameView::ComboBonusText(int count) {
    if (count <= 0) return "";
    if (count == 1) return "+" + std::to_string(int(double(G::comboBairitu) * 1 * 100));
    float x = G::comboBairitu * float(std::min(count, 40)) * 100;
    return "+" + std::to_string(int(x + x * float(G::abirty[18]) / 100));
}

// The flag works in reverse of what one might expect: false raises the count and replays the pop,
// true only redraws the present count, which is how HideCombo uses it.
void GameView::ShowCombo(bool hitFlg) {
    if (!hitFlg) {
        G::comboCount += 1;
        ComboEff();
    }
    int n = G::comboCount;
    tmpComboCount = n;
    if (n <= 0) return;
    // Brings the combo display in at the first hit. A combo that decays from 3 to 1 also passes
    // here and replays the entrance.
    if (n == 1) {
        if (Tween* t = comboTextTween.get()) {
            t->gameObject().SetActive(true);
            t->Restart();
        }
    }
    SetText(comboCountText[0], std::to_string(n));
    SetText(comboCountText[1], ComboBonusText(n));
}

// Takes the combo down by two per call instead of ending it at once: 5 goes to 3, then 1, and the
// next call ends it.
void GameView::HideCombo() {
    G::comboCount -= 2;
    if (G::comboCount > 0) {
        ShowCombo(true);
        return;
    }
    // The subtraction can leave -1; without this reset the next hit would bring the count to 0 and
    // show nothing.
    G::comboCount = 0;
    tmpComboCount = 0;
    if (Tween* t = comboTextTween.get()) t->PlayBackwards();
}

void GameView::ComboEff() {
    for (const Ref<Text>& t : comboCountText)
        if (Tween* tw = TweenOn(t)) tw->Restart();
}

// ---------------------------------------------------------------- camera, alerts, effects

void GameView::CameraShakes() {
    if (!cameraTW.empty())
        if (Tween* t = cameraTW[0].get()) {
            // From the start each time: a tween already at its end would not move again.
            t->Restart();
            return;
        }
    LogDebug("CameraShakes: no camera tween in this scene");
}

void GameView::CameraShake() {
    if (G::nowStep != STEP::GAME) return;
    if (StoredKey(Key::camerashakeFlg).GetInt() != 0) return;  // 0: the settings switch is on
    ::lanehop::CameraShake::ShakeAll(0.15f, 0.2f);
}

void GameView::ShowArrart(int num) {
    Tween* t = ArrartObj.get();
    if (!t) return;
    // Switched on before the restart, since HideObj leaves the object inactive after each alert.
    t->gameObject().SetActive(true);
    t->Restart();
    if (Text* label = t->gameObject().GetComponentInChildren<Text>(true)) {
        // A number outside 0 to 3 leaves the text of the previous alert in place.
        switch (num) {
            case 0:
                label->text = "New Bat UnRocked!";
                break;
            case 2:
                label->text = "Get 50 Coins!";
                break;
            case 1:
            case 3:
                label->text = "Failed to load video.";
                break;
            default:
                break;
        }
    }
    // Drops the hides still pending from an earlier alert. That alert would start to leave at 2
    // seconds and be switched off at 2.5, so a new one shown at 2.2 would otherwise vanish after
    // 0.3 seconds.
    CancelInvoke("HideArrart");
    CancelInvoke("HideObj");
    Invoke("HideArrart", 2);
}

void GameView::HideArrart() {
    if (Tween* t = ArrartObj.get()) t->PlayBackwards();
    // Half a second for the tween to play back before the object is switched off.
    Invoke("HideObj", 0.5f);
}

void GameView::HideObj() {
    if (Tween* t = ArrartObj.get()) t->gameObject().SetActive(false);
}

void GameView::InstanceEff(int effID, const Vector3& position) {
    // -1 is the accepted way to ask for no effect, so it passes silently; other numbers outside
    // the list are logged.
    if (effID == -1) return;
    if (effID < 0 || std::size_t(effID) >= effObj.size()) {
        LogWarn("InstanceEff: no effect {} (there are {})", effID, effObj.size());
        return;
    }
    // Each call makes a new copy that removes itself after 2 seconds, so callers have nothing to
    // clean up.
    if (GameObject* go = Instantiate(effObj[std::size_t(effID)], position, QuaternionIdentity()))
        Destroy(*go, 2);
}

void GameView::ShowAttackMark() {
    Tween* t = attackMark.get();
    if (!t) return;
    t->gameObject().SetActive(true);
    t->PlayForward();
    // Showing the mark again within 1.25 seconds restarts its time instead of letting the earlier
    // hide cut it short.
    CancelInvoke("HideAttackMark");
    Invoke("HideAttackMark", 1.25f);
}

void GameView::HideAttackMark() {
    Tween* t = attackMark.get();
    if (!t) return;
    t->gameObject().SetActive(false);
    t->PlayBackwards();
}

void GameView::HitGround(std::string tagStr) {
    if (tagStr == "Metal") SoundPlay(10);
}

void GameView::OfFloorEff() {
    if (Light* l = floorLight.get()) {
        // Relies on Start having saved the light; the colour is skipped when none was saved.
        l->intensity = defaltfloorLightStringsh;
        if (!floorColor.empty()) l->color = floorColor[0];
    }
}

// ---------------------------------------------------------------- operations by name

void GameView::Register(Operations& ops) {
    // The names passed to Invoke in this code are registered here too, so a rename has to be
    // carried into both strings.
    ops.Add("SetPlayerHPBar", &GameView::SetPlayerHPBar);
    ops.Add("ShowHP", &GameView::ShowHP);
    ops.Add("StartShowGameText", &GameView::StartShowGameText);
    ops.Add("StartGame", &GameView::StartGame);
    ops.Add("HideGameText", &GameView::HideGameText);
    ops.Add("ShowBallImge", &GameView::ShowBallImge);
    ops.Add("ShowCombo", &GameView::ShowCombo);
    ops.Add("HideCombo", &GameView::HideCombo);
    ops.Add("ComboEff", &GameView::ComboEff);
    ops.Add("CameraShakes", &GameView::CameraShakes);
    ops.Add("CameraShake", &GameView::CameraShake);
    ops.Add("ShowDanger", &GameView::ShowDanger);
    ops.Add("DoLevelUp", &GameView::DoLevelUp);
    ops.Add("HideLevelUp", &GameView::HideLevelUp);
    ops.Add("ShowArrart", &GameView::ShowArrart);
    ops.Add("HideArrart", &GameView::HideArrart);
    ops.Add("HideObj", &GameView::HideObj);
    ops.Add("UseItem", &GameView::UseItem);
    ops.Add("StartHideMaterialGetInfoPlate", &GameView::StartHideMaterialGetInfoPlate);
    ops.Add("HideMaterialGetInfoPlate", &GameView::HideMaterialGetInfoPlate);
    ops.Add("ShowAttackMark", &GameView::ShowAttackMark);
    ops.Add("HideAttackMark", &GameView::HideAttackMark);
    ops.Add("HitGround", &GameView::HitGround);
    ops.Add("OfFloorEff", &GameView::OfFloorEff);
    ops.Add("Yesbbuton", &GameView::Yesbbuton);
    ops.Add("Nobbuton", &GameView::Nobbuton);
    ops.Add("HideYesNowindow", &GameView::HideYesNowindow);
    ops.Add("HideYesNowindow2", &GameView::HideYesNowindow2);
    ops.Add("HideYesNowindow3", &GameView::HideYesNowindow3);
    ops.Add("GetEmargencyGift", &GameView::GetEmargencyGift);
    ops.Add("SetTargetButtonText", &GameView::SetTargetButtonText);
    ops.Add("ShowTargetChangeButton", &GameView::ShowTargetChangeButton);
    // Positions travel as three numbers by name.
    ops.AddRaw("ShowDamageText", [](Component* self, OpCall& call) {
        // The type list gives the order and kind of the arguments, and the index sequence must
        // have the same length: five here, four for InstanceEff below.
        return detail::InvokeWith<std::int64_t, float, float, float, int>(
            [self](std::int64_t num, float x, float y, float z, int type) {
                static_cast<GameView*>(self)->ShowDamageText(num, Vector3(x, y, z), type);
            },
            call, std::make_index_sequence<5>{});
    });
    ops.AddRaw("InstanceEff", [](Component* self, OpCall& call) {
        return detail::InvokeWith<int, float, float, float>(
            [self](int id, float x, float y, float z) {
                static_cast<GameView*>(self)->InstanceEff(id, Vector3(x, y, z));
            },
            call, std::make_index_sequence<4>{});
    });
    // The record comes as an array of 15 or 17 integers.
    // The record is read where it lies in the arguments, into a list the view keeps.
    ops.AddRaw("GetMaterial", [](Component* self, OpCall& call) {
        // A wrong argument count or a bad index fails the call with an error. A record that is not
        // an array is only logged, and the call still counts as handled, with a null result.
        if (!call.args.is_array() || call.args.size() != 2) {
            call.error =
                "expects 2 argument(s), got " + std::to_string(call.args.is_array() ? call.args.size() : 0);
            return false;
        }
        int dataIndex = 0;
        std::string err;
        if (!detail::ArgFrom(call.args[0], dataIndex, err)) {
            // Error messages count arguments from 1, so args[0] is argument 1.
            call.error = "argument 1 " + err;
            return false;
        }
        const Json& record = call.args[1];
        if (!record.is_array()) {
            LogWarn("GetMaterial: the record is not an array");
            call.result = nullptr;
            return true;
        }
        auto* view = static_cast<GameView*>(self);
        std::vector<std::int64_t>& values = view->plateRecord_;
        // Clearing keeps the storage reserved in Start, so a record of 17 values needs no
        // allocation.
        values.clear();
        // An entry that is not an integer becomes 0 instead of being dropped, so the values after
        // it keep their positions.
        for (const Json& v : record)
            values.push_back(v.is_number_integer() ? v.get<std::int64_t>() : 0);
        view->GetMaterial(dataIndex, values);
        call.result = nullptr;
        return true;
    });
}

void GameView::Describe(Json& out) const {
    out["tmpPlayerHP"] = tmpPlayerHP;
    out["tmpComboCount"] = tmpComboCount;
    out["emargencyMissionFealdFlg"] = emargencyMissionFealdFlg;
    out["addEmargencyTime"] = addEmargencyTime;
}

}  // namespace lanehop
