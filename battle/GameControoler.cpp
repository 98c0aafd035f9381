/*
 * Runs one battle from the scene's wake to the scene load that leaves it. Awake loads the stage
 * and requests the first step; after that Update either enters a newly requested step or runs the
 * current one, never both in one frame. EnterStep does the work due once per request, while
 * RunStep keeps the timers and picks the step that follows. The step, the wave count and the
 * battle flags live in GlobalParam, outside the component, so an exit can set a flag that the next
 * battle's Awake reads. Neighbours are reached through the setting hub, mostly by operation name.
 */
#include "battle/GameControoler.h"

#include "battle/BattleCalls.h"
#include "battle/FloorBuilder.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneRendering.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {
using G = GlobalParam;

// A neighbour of the hub as an engine object, or null when the scene has no hub or lacks it.
template <typename T>
Object* Up(const Ref<SettingManerger>& hub, Ref<T> SettingManerger::*field) {
    SettingManerger* s = hub.get();
    return s ? (s->*field).object() : nullptr;
}

// A stored area or difficulty that is absent or not an integer reads as 0; say so, as the player
// would otherwise land in the first area without knowing why.
void CheckStoredInt(Key key) {
    StoredKey k(key);
    StoredValue v;
    // A missing key and a value of the wrong type get separate warnings. Nothing is repaired here;
    // the function only reports.
    if (!StoredSettings::Store().Get(k.name(), v)) {
        LogWarn("no stored \"{}\": the battle uses 0", k.name());
    } else if (!std::holds_alternative<std::int32_t>(v)) {
        LogWarn("stored \"{}\" is not an integer: the battle uses 0", k.name());
    }
}
}  // namespace

// The labels differ only in their second line: centre, right, left, hidden. The order must match
// the x offsets in ShowTargetButton, since both read the same stored number.
const char* GameControoler::TargetButtonText(int pos) {
    switch (pos) {
        case 0:
            return "ターゲット変更ボタン位置\n[中央]";
        case 1:
            return "ターゲット変更ボタン位置\n[右配置]";
        case 2:
            return "ターゲット変更ボタン位置\n[左配置]";
        case 3:
            return "ターゲット変更ボタン位置\n[非表示]";
        default:
            return nullptr;
    }
}

int GameControoler::ChooseSky(int storedSky, int areaID, int difficultNum, int bossBattleID) {
    int sky = storedSky;
    // The area is asked first, and its crimson sky is dropped on difficulty 3. The boss test still
    // follows in that case, so boss 6 in a crimson area on difficulty 3 gets the crimson sky after
    // all.
    if (GameData::AreaData.At(areaID, kAreaSkyClass, 0) == kAreaSkyCrimson && difficultNum != 3)
        sky = kAreaSkyCrimson;
    else if (bossBattleID == 6 || bossBattleID == 7 || bossBattleID == 15)
        sky = kAreaSkyCrimson;
    // Checked after the overrides, so a bad stored value matters only when neither rule replaced
    // it. With nine skies, 8 passes and 9 or -1 becomes 0, which keeps the colour lookups in
    // ApplySky on a real sky.
    if (sky < 0 || sky >= kSkyCount) {
        LogWarn("stored sky {} is not one of the {} skies: using sky 0", sky, kSkyCount);
        sky = 0;
    }
    return sky;
}

// ---------------------------------------------------------------- start of the scene

void GameControoler::Awake() {
    if (!setting) setting = SettingManerger::Find();
    player_ = PlayerObject();
    GetState::StoreBattleStart();
    // Must come before the next two calls: it loads the control style that ShowNavigate tests and
    // the area ID that the drop list is built from.
    LoadStage();
    ShowNavigate();
    GetDoropItem::GetBuildList(G::areaID);
    Time::timeScale = 1;
    // She is hidden for the first half second and brought back by PlayerShow. player_ was filled
    // above, while she could still be found in the scene.
    ShowPlayer(false);
    Invoke("PlayerShow", 0.5f);
    if (Tween* fade = blackSeet.get()) fade->gameObject().SetActive(true);
    // Only a boss battle played for the first time opens with the event. A wave battle (boss ID
    // -1) and a retried boss battle both go straight to GAMESTANDBY. LoadStage has to run first,
    // as it may turn a bad boss ID into -1.
    G::RequestStep(G::bossBattleID == -1 || G::retryFlg ? STEP::GAMESTANDBY : STEP::EVENT);
    SetTargetButtonLabel(StoredKey(Key::TargetButtonPos).GetInt());
}

void GameControoler::Start() {
    // Here and not in Awake: the level generator may wake after the controller in the scene's build.
    Component* level = Engine::Get().FindComponentByTypeName(ops::kLevelGenerator);
    CallUp(level, ops::kStartWithSong);
}

void GameControoler::LoadStage() {
    // -1 marks a wave battle and is let through. With a table of 20 rows, 0 to 19 are kept and 20
    // or -2 falls back to -1. RunStep later indexes the boss table with this ID and relies on this
    // check.
    if (G::bossBattleID != -1 && (G::bossBattleID < 0 || G::bossBattleID >= EnemyData::BossDatas.rows())) {
        LogWarn("boss {} is outside the boss table: the battle is played as a wave battle", G::bossBattleID);
        G::bossBattleID = -1;
    }
    CheckStoredInt(Key::NowArea);
    CheckStoredInt(Key::difficultNum);
    // Reads the control style, the player, area and difficulty (clamped into the tables) and resets
    // the battle's counters, waves and picked-up items.
    GetState::LoadBattleState();
    // She took her values when she woke, which may be before this battle's recompute (a battle
    // started straight from a fresh process, or a retry after a change): take them again.
    if (GameObject* her = FindPlayerObject(setting.get()))
        if (Component* p = ComponentNamed(*her, "PlayerScript")) CallUp(p, ops::kGetPlayerStatsu);
    CallUp(Up(setting, &SettingManerger::gameView), ops::kSetPlayerHPBar);
    // Comes after LoadBattleState because the choice depends on the area and difficulty, which are
    // clamped there.
    ApplySky(ChooseSky(StoredKey(Key::SkyID).GetInt(), G::areaID, G::difficultNum, G::bossBattleID));
}

void GameControoler::ApplySky(int sky) {
    // Two fog entries belong to each sky: sky 4 uses entries 8 and 9. The first also becomes the
    // scene's fog colour; the second is used only by the particles.
    Color near = SettingManerger::Entry(fogColor, 2 * sky);
    Color far = SettingManerger::Entry(fogColor, 2 * sky + 1);
    RenderSettings::skyId = sky;
    RenderSettings::lightColor = SettingManerger::Entry(lightColor, sky);
    RenderSettings::fogColor = near;
    if (Light* l = light.get()) l->color = RenderSettings::lightColor;
    if (ParticleSystem* f = fog.get()) {
        // The fog's particles take the sky's two fog colours, from the first to the second.
        f->startColor = Color{1, 1, 1, 1};
        f->colorOverLifetime = Gradient::Linear(near, far);
    }
}

void GameControoler::ShowNavigate() {
    if (GlobalParam::controolStyle != 1) return;  // as the battle read it, a bad stored value mended
    // Style 1 swaps the first two hints for the third and adds the move button. For other styles
    // the early return leaves these objects as the scene has them.
    for (int i : {0, 1})
        if (GameObject* go = navigateObj[std::size_t(i)].get()) go->SetActive(false);
    if (GameObject* go = navigateObj[2].get()) go->SetActive(true);
    if (GameObject* go = moveButton.get()) go->SetActive(true);
}

void GameControoler::HideMoveControls() {
    if (GameObject* go = moveButton.get()) go->SetActive(false);
    for (auto& hint : navigateObj)
        if (GameObject* go = hint.get()) go->SetActive(false);
}

GameObject* GameControoler::PlayerObject() {
    // The kept reference wins, and the search runs only when it is empty or its object is gone. A
    // found object is returned without being stored; only Awake fills player_.
    if (GameObject* go = player_.get()) return go;
    return FindPlayerObject(setting.get());
}

void GameControoler::ShowPlayer(bool shown) {
    if (GameObject* go = PlayerObject()) go->SetActive(shown);
}

void GameControoler::PlayerShow() {
    ShowPlayer(true);
}

void GameControoler::BuildPlayerObj(int num) {
    // The sign is tested before the cast, since -1 as a size_t would be a huge index. A refused
    // number leaves the present body standing.
    if (num < 0 || std::size_t(num) >= playerObj.size()) {
        LogWarn("BuildPlayerObj: no player body {} (there are {})", num, playerObj.size());
        return;
    }
    if (GameObject* old = tmpPlayerObj.get()) Destroy(*old);
    GameObject* at = playerTF.get();
    // Without a placement object the body appears at the world origin, unrotated.
    Vector3 pos = at ? at->transform().position() : Vector3(0, 0, 0);
    Quaternion rot = at ? at->transform().rotation() : QuaternionIdentity();
    tmpPlayerObj = Instantiate(playerObj[std::size_t(num)], pos, rot);
}

// ---------------------------------------------------------------- the step machine

void GameControoler::Update() {
    STEP requested;
    // The request is acknowledged only after its entry work has run, and the return leaves RunStep
    // to a later frame. So a step's timers do not advance in the frame that enters it.
    if (G::PendingStep(requested)) {
        EnterStep(requested);
        G::AcknowledgeStep();
        return;
    }
    RunStep();
}

void GameControoler::EnterStep(STEP step) {
    switch (step) {
        case STEP::GAMESTANDBY:
            CallUp(Up(setting, &SettingManerger::gameView), ops::kStartShowGameText, Json::array({0}));
            break;
        case STEP::WAVEREDY:
            // Only wave battles spawn here. In a boss battle the step merely passes the short wait
            // in RunStep before GAME.
            if (G::bossBattleID == -1) {
                if (FloorBuilder* fb = setting ? setting->floorBuilder.get() : nullptr)
                    fb->WaveEnemyGenerate();
                else
                    LogWarn("WAVEREDY: the scene has no wave builder");
            }
            break;
        case STEP::WAVEEND:
            // Counted on entry rather than in RunStep, so one finished wave adds exactly one
            // however many frames the step lasts. RunStep compares the new count with the maximum.
            G::waveCount += 1;
            G::enemyNum = 0;
            break;
        case STEP::GAMEOVER:
            GameOverSequence();
            break;
        case STEP::GAMECLEAR:
            GameClearSequence();
            break;
        case STEP::EVENT:
            CallUp(Up(setting, &SettingManerger::eventControoler), ops::kStartOpningEvent);
            break;
        default:
            break;
    }
}

void GameControoler::RunStep() {
    switch (G::nowStep) {
        case STEP::GAME:
            // Minions stop coming once the boss is dead, even if the step is still GAME.
            if (G::bossBattleID != -1 && !G::bossDeadFlg) {
                addEnemyTime += Time::deltaTime;
                if (addEnemyTime >= float(EnemyData::BossDatas(G::bossBattleID, kBossMinionInterval))) {
                    if (FloorBuilder* fb = setting ? setting->floorBuilder.get() : nullptr)
                        fb->BossEnemyGenerate();
                    // Restarts from zero instead of subtracting the interval, so any overshoot is
                    // dropped. With an interval of 10, a frame that reaches 10.02 calls for
                    // minions and the next wait is again a full 10 seconds. The timer restarts
                    // even when there is no builder.
                    addEnemyTime = 0;
                }
            }
            break;
        case STEP::WAVEEND:
            // waveCount already includes the wave just finished. With a maximum of 3, counts 1 and
            // 2 lead to another WAVEREDY and 3 leads to GAMECLEAR.
            G::RequestStep(G::waveCount < G::maxWaveCount ? STEP::WAVEREDY : STEP::GAMECLEAR);
            break;
        case STEP::WAVEREDY:
            // Never reset: only the scene's first wave waits; later waves start on the next frame.
            gameStartTime += Time::deltaTime;
            if (gameStartTime > 0.5f) G::RequestStep(STEP::GAME);
            break;
        default:
            break;
    }
}

void GameControoler::GameOverSequence() {
    Object* player = Up(setting, &SettingManerger::playerControoler);
    CallUp(player, ops::kHideReroal);
    PlaySound(11);
    CallUp(Up(setting, &SettingManerger::gameView), ops::kShowTargetChangeButton, Json::array({false}));
    HideMoveControls();  // they would lie over the game-over window
    GetState::CheckEmargency();
    // An unset tutorial flag 8 marks the first defeat. That defeat shows the tutorial page after
    // 1.5 seconds in place of the game-over window, and skips both the emergency display and the
    // ad button check.
    bool firstGameOver = StoredKey(Key::TrainingTyutorealFlg, 8).GetInt() == 0;
    bool emergencyLost = false;
    if (firstGameOver) {
        Invoke("CallTyutoreal8", 1.5f);
    } else {
        if (G::emargencyMissionFlg) {
            // emergencyLost is set only on this branch, so a first game over is stored as no
            // emergency loss even while the mission flag is on.
            CallUp(player, ops::kSetEmargencyMissionObj, Json::array({1, false}));
            emergencyLost = true;
        }
        if (GameObject* go = gameOrverObj.get()) go->SetActive(true);
        Invoke("ChackeAdButton", 1.0f);
    }
    // Experience, kills and the emergency balance are stored together.
    GetState::StoreBattleEnd(emergencyLost);
}

void GameControoler::GameClearSequence() {
    Object* player = Up(setting, &SettingManerger::playerControoler);
    CallUp(player, ops::kHideReroal);
    if (GameObject* go = PlayerObject())
        if (auto* anim = go->GetComponentInChildren<Animator>(true))
            if (anim->HasParameter("DeadFlg")) anim->SetBool("DeadFlg", true);
    CallUp(player, ops::kResetTarget);
    CallUp(Up(setting, &SettingManerger::gameView), ops::kShowTargetChangeButton, Json::array({false}));
    GetState::StoreBattleEnd(false);
    GetState::CheckEmargency();
}

// ---------------------------------------------------------------- exits

void GameControoler::BackHomeButton(int type) {
    PlaySound(1);
    // The flag is set once an exit is accepted and is not cleared in this class, so a second press
    // during the one-second fade cannot schedule another scene load. The press still makes its
    // sound.
    if (ButtonFlg) return;
    if (type < 0 || type > 4) {
        // Anything else would close the fade with no scene to go to and refuse every later press.
        LogWarn("BackHomeButton: no exit of type {}", type);
        return;
    }
    CallUp(Up(setting, &SettingManerger::adControoler), ops::kInterStatiol);
    // Both flags are cleared before the switch, so each exit sets only what it needs: type 2 keeps
    // retry, types 3 and 4 keep the emergency mission. Moving these lines below the switch would
    // wipe those choices.
    G::retryFlg = false;
    Time::timeScale = 1;
    G::emargencyMissionFlg = false;
    switch (type) {
        case 0:
            Invoke("GoHome", 1);
            G::GetSkyID();
            break;
        case 1:
            // The next area is stored before the scene is reloaded, because LoadStage reads the
            // area from the store.
            GetState::StoreNextArea();
            Invoke("GoFloor", 1);
            G::GetSkyID();
            break;
        case 2:
            G::retryFlg = true;
            Invoke("GoFloor", 1);
            break;
        case 3:
            G::emargencyMissionFlg = true;
            Invoke("GoFloor", 1);
            break;
        case 4:
            Invoke("GoHome", 1);
            G::emargencyMissionFlg = true;
            break;
    }
    ButtonFlg = true;
    if (Tween* fade = blackSeet.get()) {
        // Activating the object starts the fade forwards, so the backward play has to be asked for
        // afterwards.
        fade->gameObject().SetActive(true);
        fade->PlayBackwards();
    }
}

void GameControoler::GoHome() {
    Engine::Get().LoadScene("Main");
}

void GameControoler::GoFloor() {
    // The step outlives the scene, so it is set to NONE here; RunStep does nothing in that step
    // until the new battle's Awake requests one.
    G::nowStep = STEP::NONE;
    Engine::Get().LoadScene("Game");
}

void GameControoler::SaveGetItems() {
    GetState::SaveGetItems();
}

void GameControoler::ChackeAdButton() {
    CallUp(Up(setting, &SettingManerger::adControoler), ops::kCheckAdButton);
}

void GameControoler::CallTyutoreal8() {
    // Closing that page shows the game-over window; with no page to show, the window comes up now,
    // or the player would have no way out of the battle.
    if (!CallUp(Up(setting, &SettingManerger::tyutorealControoler), ops::kCallShowText, Json::array({8})))
        if (GameObject* go = gameOrverObj.get()) go->SetActive(true);
}

void GameControoler::OpenGetItemWindow() {
    PlaySound(0);
    CallUp(materialWindow.object(), ops::kOpenWindow, Json::array({-1, 2}));
}

void GameControoler::CloseGetItemWindow() {
    PlaySound(2);
    // The cast to Component gives access to the owning object, and it yields null when no window
    // is set, in which case nothing is closed.
    if (auto* w = dynamic_cast<Component*>(materialWindow.object())) w->gameObject().SetActive(false);
}

void GameControoler::PlaySound(int id) {
    CallUp(Up(setting, &SettingManerger::soundController), ops::kSoundPlay, Json::array({id}));
}

// ---------------------------------------------------------------- target buttons

void GameControoler::SetTargetButtonLabel(int pos) {
    // A position outside 0 to 3 has no text, and the label then stays as it is.
    if (const char* text = TargetButtonText(pos))
        CallUp(Up(setting, &SettingManerger::gameView), ops::kSetTargetButtonText, Json::array({text}));
}

void GameControoler::ShowTargetButton() {
    // Every button is switched on first, since an earlier hidden layout may have left it off. A
    // stored position out of range stops after this, with the buttons shown where they stand.
    for (auto& b : targetButton)
        if (GameObject* go = b.get()) go->SetActive(true);
    int pos = StoredKey(Key::TargetButtonPos).GetInt();
    if (pos < 0 || pos > 3) return;
    for (auto& b : targetButton) {
        GameObject* go = b.get();
        if (!go) continue;
        if (pos == 3)
            go->SetActive(false);
        else {
            Vector3 at = go->transform().localPosition;
            // Only x changes: 0 for the centre, 230 for the right, -230 for the left. Height and
            // depth stay as the scene placed them.
            at.x = pos == 0 ? 0.0f : pos == 1 ? 230.0f : -230.0f;
            go->transform().SetLocalPosition(at);
        }
    }
    SetTargetButtonLabel(pos);
}

void GameControoler::TargetButtonPosChange() {
    StoredKey key(Key::TargetButtonPos);
    // The stored value is advanced first and mended after: 2 becomes 3, while 3 becomes 4 and
    // wraps to 0, which is written back. Only the store and the label change here; the buttons
    // move when ShowTargetButton next runs.
    int pos = key.AddInt(1);
    PlaySound(0);
    if (pos > 3 || pos < 0) {
        pos = 0;
        key.SetInt(0);
    }
    SetTargetButtonLabel(pos);
}

// ---------------------------------------------------------------- by name

void GameControoler::Register(Operations& ops) {
    // Every name this class passes to Invoke (PlayerShow, GoHome, GoFloor, ChackeAdButton,
    // CallTyutoreal8) is listed here with the same spelling. Rename a method in both places.
    ops.Add("LoadStage", &GameControoler::LoadStage);
    ops.Add("ShowNavigate", &GameControoler::ShowNavigate);
    ops.Add("PlayerShow", &GameControoler::PlayerShow);
    ops.Add("BuildPlayerObj", &GameControoler::BuildPlayerObj);
    ops.Add("ChackeAdButton", &GameControoler::ChackeAdButton);
    ops.Add("CallTyutoreal8", &GameControoler::CallTyutoreal8);
    ops.Add("BackHomeButton", &GameControoler::BackHomeButton);
    ops.Add("GoHome", &GameControoler::GoHome);
    ops.Add("GoFloor", &GameControoler::GoFloor);
    ops.Add("SaveGetItems", &GameControoler::SaveGetItems);
    ops.Add("OpenGetItemWindow", &GameControoler::OpenGetItemWindow);
    ops.Add("CloseGetItemWindow", &GameControoler::CloseGetItemWindow);
    ops.Add("TargetButtonPosChange", &GameControoler::TargetButtonPosChange);
    ops.Add("ShowTargetButton", &GameControoler::ShowTargetButton);
}

void GameControoler::Describe(Json& out) const {
    out["sky"] = RenderSettings::skyId;
    out["gameStartTime"] = gameStartTime;
    out["ButtonFlg"] = ButtonFlg;
}

}  // namespace lanehop
