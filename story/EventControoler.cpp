// story/EventControoler.cpp — the boss battles' opening and defeat events.
#include "story/EventControoler.h"

#include "actors/EnemyScript.h"
#include "battle/BattleCalls.h"
#include "battle/FloorBuilder.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/CameraShake.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {

using G = GlobalParam;

// The sound controller's music volume (0 … 1), by name: the sound layer lies above this one.
constexpr std::string_view kSetBGMVolume = "SetBGMVolume";
// The heroine's face on her event model.
constexpr std::string_view kFaceChange = "FaceChange";

}  // namespace

EventControoler::EventControoler() {
    for (int b = 0; b < StoryTexts::kBossEventCount; ++b) {
        BossOpningTextJP[b] = &StoryTexts::BossOpningTextJP(b);
        BossEndingTextJP[b] = &StoryTexts::BossEndingTextJP(b);
    }
}

void EventControoler::Awake() {
    if (!setting) setting = SettingManerger::Find();
}

void EventControoler::Update() {
    // Held, not just pressed: a finger kept down moves on each time a line has finished typing.
    if (Input::GetMouseButton(0)) DoClick();
}

// ---------------------------------------------------------------- the two events

void EventControoler::StartOpningEvent() {
    endingFlg = false;
    eventFlg = true;
    nowTextNum = 0;
    clickActive = false;
    ShowEventObj(0, true);
    ShowEventObj(1, true);
    for (int i = 2; i <= 4; ++i)
        ShowEventObj(i, false);
    if (Text* t = nameText.get()) t->text = GameData::bossNameJP[G::bossBattleID];
    audioVolume = StoredKey(Key::SEVol).GetFloat() / 100;
    int id = G::bossBattleID;
    tmpStringData = id >= 0 && id < StoryTexts::kBossEventCount ? BossOpningTextJP[id] : nullptr;
    Invoke("InstanceText", 1);
}

void EventControoler::StartDeadEvent() {
    if (GameObject* skip = skipButton.get()) skip->SetActive(true);
    nowTextNum = 0;
    clickActive = true;
    endingFlg = true;
    eventFlg = true;
    ShowEventObj(0, true);
    for (int i = 2; i <= 5; ++i)
        ShowEventObj(i, false);
    audioVolume = StoredKey(Key::SEVol).GetFloat() / 100;
    SetBGMVolume(0.2f);

    tmpnowStp = G::nowStep;
    tmpNextStp = G::nextStep;
    if (Text* t = nameText.get()) t->text = GameData::bossNameJP[G::bossBattleID];
    G::nowStep = STEP::TYUTOREAL;
    // A request still pending would be acknowledged under the pause and then asked for again by the
    // restore, running its entry twice: it waits here and comes back with the restore.
    G::nextStep = STEP::NONE;

    int id = G::bossBattleID;
    tmpStringData = id >= 0 && id < StoryTexts::kBossEventCount ? BossEndingTextJP[id] : nullptr;
    // The time scale is 0: nothing can be scheduled in game time, so the first line comes at once.
    InstanceText();
}

void EventControoler::InstanceText() {
    // A skip during the opening's first second has already ended the event.
    if (!eventFlg) return;
    if (!tmpStringData || tmpStringData->rows() < 1) {
        // No lines would leave the battle waiting (the defeat event frozen) for good.
        LogWarn("EventControoler: boss battle {} has no lines for this event; ending it", G::bossBattleID);
        EndOpning();
        return;
    }
    clickActive = false;
    ShowText(tmpStringData->Value(0));
}

// ---------------------------------------------------------------- lines

void EventControoler::DoClick() {
    if (!eventFlg || !clickActive || NoClickFlg) return;
    if (G::audioFlg) PlaySound(clickSound);
    nowTextNum += 1;
    clickActive = false;
    CallShowText();
}

void EventControoler::CallShowText() {
    if (!tmpStringData || nowTextNum >= tmpStringData->rows()) {
        EndOpning();
        return;
    }
    ShowText(tmpStringData->Value(nowTextNum));
}

void EventControoler::ShowText(int num) {
    int speaker = num == StoryTexts::kCommander ? 0 : 1;
    Text* label = TextLabel[speaker].get();
    if (label) label->text.clear();
    textSpeed = 10;
    CheckEvent();
    if (GameObject* w = characterTextWindow[0].get()) w->SetActive(speaker == 0);
    if (GameObject* w = characterTextWindow[1].get()) w->SetActive(speaker == 1);
    if (!tmpStringData || nowTextNum >= tmpStringData->rows()) {
        EndOpning();
        return;
    }
    const char* line = tmpStringData->Text(nowTextNum);
    float duration = float(TextLength(line)) / textSpeed;
    textClickTime = duration;
    unsigned serial = ++lineSerial_;
    if (!label) {
        LogWarn("EventControoler: no text label for speaker {}; the line is skipped over", speaker);
        LineTyped(serial);
        return;
    }
    Ref<EventControoler> self(this);
    // Unscaled: the defeat event types while the battle stands frozen at time scale 0.
    Tween::TypeText(label->gameObject(), line, duration, true, [self, serial] {
        if (EventControoler* e = self.get()) e->LineTyped(serial);
    });
}

void EventControoler::LineTyped(unsigned serial) {
    if (serial != lineSerial_ || !eventFlg) return;
    if (endingFlg)
        clickActive = true;  // frozen: a scheduled call would never come
    else
        Invoke("ClickActiveFlgOn", 0.15f);
}

void EventControoler::CheckEvent() {
    // The camera moves once, when the second line comes up.
    if (!endingFlg && nowTextNum == 1)
        if (Tween* cam = eventCamera.get()) cam->PlayForward();
}

void EventControoler::ClickActiveFlgOn() {
    CancelInvoke("ClickActiveFlgOn");
    clickActive = true;
}

// ---------------------------------------------------------------- ending

void EventControoler::SkipButton() {
    if (!eventFlg) return;
    if (G::audioFlg) PlaySound(audioClip[0]);
    EndOpning();
}

void EventControoler::EndOpning() {
    // Reached once per event: by the last line or by the skip, whichever comes first.
    if (!eventFlg) return;
    eventFlg = false;
    clickActive = false;
    CancelInvoke("ClickActiveFlgOn");
    ++lineSerial_;
    if (GameObject* skip = skipButton.get()) skip->SetActive(false);
    if (Tween* cam = eventCamera.get()) cam->PlayBackwards();
    if (endingFlg)
        EndEvent();
    else
        Invoke("EndEvent", 1);
}

void EventControoler::EndEvent() {
    ShowEventObj(0, false);
    ShowEventObj(1, false);
    for (int i = 2; i <= 5; ++i)
        ShowEventObj(i, true);
    for (auto& w : characterTextWindow)
        if (GameObject* go = w.get()) go->SetActive(false);

    if (!endingFlg) {
        G::RequestStep(STEP::GAMESTANDBY);
        return;
    }
    if (G::audioFlg) {
        int body = EnemyData::BossDatas.At(G::bossBattleID, kBossEnemyID, -1);
        int sound = EnemyData::EnemyDatas.At(body, kEnemyDeathSound, -1);
        if (sound >= 0) PlaySound(sound);
    }
    // A moment of slow motion: 0.2 s of game time is 2 s of real time at 0.1.
    Time::timeScale = 0.1f;
    Invoke("TimescalSet", 0.2f);
    if (FloorBuilder* fb = setting ? setting->floorBuilder.get() : nullptr)
        if (GameObject* boss = fb->buildBossObj.get())
            if (auto* enemy = boss->GetComponent<EnemyScript>())
                if (GameObject* cam = enemy->eventCamera.get()) cam->SetActive(false);
    SetBGMVolume(StoredKey(Key::BGMVol).GetFloat() / 100);
}

void EventControoler::TimescalSet() {
    G::nowStep = tmpnowStp;
    G::nextStep = tmpNextStp;
    Time::timeScale = 1;
}

void EventControoler::Bikkuri() {
    if (G::audioFlg) {
        PlaySound(audioClip[1]);
        PlaySound(audioClip[2]);
    }
    CameraShake::ShakeAll(0.25f, 0.4f);
    if (po) CallOperationOn(po.object(), kFaceChange, Json::array({1}));
}

// ---------------------------------------------------------------- helpers

int EventControoler::TextLength(const char* text) {
    int n = 0;
    for (const char* p = text; p && *p; ++p)
        if ((static_cast<unsigned char>(*p) & 0xc0) != 0x80) ++n;
    return n;
}

void EventControoler::PlaySound(int id) {
    static Json args;
    CallUp(setting ? setting->soundController.object() : nullptr, ops::kSoundPlay, KeptArgs(args, id));
}

void EventControoler::SetBGMVolume(float volume) {
    static Json args;
    CallUp(setting ? setting->soundController.object() : nullptr, kSetBGMVolume, KeptArgs(args, volume));
}

void EventControoler::ShowEventObj(int index, bool on) {
    if (GameObject* go = eventObj[index].get()) go->SetActive(on);
}

void EventControoler::Register(Operations& ops) {
    ops.Add("StartOpningEvent", &EventControoler::StartOpningEvent);
    ops.Add("StartDeadEvent", &EventControoler::StartDeadEvent);
    ops.Add("SkipButton", &EventControoler::SkipButton);
    ops.Add("Bikkuri", &EventControoler::Bikkuri);
    ops.Add("InstanceText", &EventControoler::InstanceText);
    ops.Add("DoClick", &EventControoler::DoClick);
    ops.Add("CallShowText", &EventControoler::CallShowText);
    ops.Add("ShowText", &EventControoler::ShowText);
    ops.Add("CheckEvent", &EventControoler::CheckEvent);
    ops.Add("EndOpning", &EventControoler::EndOpning);
    ops.Add("EndEvent", &EventControoler::EndEvent);
    ops.Add("TimescalSet", &EventControoler::TimescalSet);
    ops.Add("ClickActiveFlgOn", &EventControoler::ClickActiveFlgOn);
}

void EventControoler::Describe(Json& out) const {
    out["eventFlg"] = eventFlg;
    out["endingFlg"] = endingFlg;
    out["nowTextNum"] = nowTextNum;
    out["clickActive"] = clickActive;
    if (tmpStringData) out["table"] = tmpStringData->name();
}

}  // namespace lanehop
