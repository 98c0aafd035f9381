/*
 * Plays numbered effects, background music with an optional intro, and weapon shots, under one
 * switch kept in G::audioFlg. Awake loads the volumes, makes missing sources and clips, and then
 * applies the switch; Start relies on those results to set up the battle's shot sources. A music
 * change either cuts over at once or sets a flag, which a single coroutine works off by lowering
 * the volume to 0. The intro and the loop sit on separate sources that share one volume.
 */
#include "services/SoundController.h"

#include "services/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "services/SoundBank.h"

namespace lanehop {

namespace {

using G = GlobalParam;

AudioSource& MadeSource(GameObject& go, AudioGroup group) {
    auto& a = go.AddComponent<AudioSource>();
    a.outputAudioMixerGroup = group;
    return a;
}

}  // namespace

float SoundController::StoredVolume(Key key) {
    const StoredKey k(key);
    StoredValue v;
    // With nothing in the store, the key's own GetFloat() supplies the percentage, clamped without
    // a message.
    if (!StoredSettings::Store().Get(k.name(), v)) return std::clamp(k.GetFloat(), 0.0f, 100.0f) / 100;
    float percent = 100;
    // The number may be stored as a float or as an integer: an integer 40 gives 0.4.
    if (const float* f = std::get_if<float>(&v)) {
        percent = *f;
    } else if (const std::int32_t* i = std::get_if<std::int32_t>(&v)) {
        percent = float(*i);
    } else {
        LogWarn("stored \"{}\" is not a number: the volume is 100", k.name());
        return 1;
    }
    // Tested before the range, because NaN compares false with both bounds and would slip through
    // to a source's volume.
    if (!std::isfinite(percent)) {
        LogWarn("stored \"{}\" is not a number: the volume is 100", k.name());
        return 1;
    }
    if (percent < 0 || percent > 100) {
        LogWarn("stored \"{}\" = {} is outside 0 … 100: clamped", k.name(), percent);
        percent = std::clamp(percent, 0.0f, 100.0f);
    }
    return percent / 100;
}

void SoundController::Awake() {
    // 1. A new game starts at full volume.
    if (StoredKey(Key::GameDataInstanceFlg).GetInt() != 1) {
        // Written before StoredVolume reads the same keys below, so the reset already counts in
        // this Awake.
        StoredKey(Key::BGMVol).SetFloat(100);
        StoredKey(Key::SEVol).SetFloat(100);
    }
    // 2. Volumes, the listener and the sources (made here when the scene gave none).
    defaltVolum = StoredVolume(Key::BGMVol);
    defaltSEVolum = StoredVolume(Key::SEVol);
    if (!lisner && Lisner) lisner = Lisner->GetComponent<AudioListener>();
    if (!lisner) lisner = gameObject().GetComponent<AudioListener>();
    if (!lisner) lisner = &gameObject().AddComponent<AudioListener>();
    if (!audio) {
        AudioSource* own = gameObject().GetComponent<AudioSource>();
        // A shot source on this object is not taken for effects: ShotSoundPlay stops it at each
        // shot and Start replaces its clip.
        bool isShot = std::any_of(shotAudio.begin(), shotAudio.end(),
                                  [own](const Ref<AudioSource>& r) { return r == own; });
        audio = own && !isShot ? own : &MadeSource(gameObject(), AudioGroup::SFX);
    }
    if (!BGMObj) {
        BGMObj = &MadeSource(gameObject(), AudioGroup::Music);
        BGMObj->loop = true;
    }
    if (!introAudio) introAudio = &MadeSource(gameObject(), AudioGroup::Music);
    if (audioSoce.empty())
        for (int i = 0; i < SoundBank::kEffectCount; ++i)
            audioSoce.push_back(SoundBank::Effect(i));
    if (BGM.empty())
        for (int i = 0; i < SoundBank::kBGMCount; ++i)
            BGM.push_back(SoundBank::BGM(i));

    // 3. The master switch.
    const StoredKey sound(Key::Sound);
    if (!sound.Has()) {
        sound.SetString("On");
        ApplySwitch(true);
    } else {
        // Any text but exactly "On" switches the sound off. The sources must exist by now, or they
        // would miss the mute.
        ApplySwitch(sound.GetString() == "On");
    }

    // 4. While the final story is due the music stays low, whatever the player's volume.
    const bool finalStory =
        StoredKey(Key::BossBattle).GetInt() >= 15 && StoredKey(Key::TrainingTyutorealFlg, 31).GetInt() == 0;
    // The 0.4 is not kept in defaltVolum, so a later BGMPlay, SwichtBGMC or finished change
    // returns to the player's volume.
    SetMusicVolume(finalStory ? 0.4f : defaltVolum);
    audio->volume = defaltSEVolum;
}

void SoundController::Start() {
    // 5. Battle: the shot sources play the equipped weapons' shot sounds.
    if (!HasShotSources()) return;
    // The battle's effects are made on the audio worker while it stands by, so that no hit of the
    // fight waits for its sound to be made.
    for (const ClipRef& clip : audioSoce)
        if (clip) clip->LoadInBackground();
    // Source 0 keeps its own level as a factor, so 0.5 with an effect volume of 0.8 gives 0.4;
    // source 1 simply takes 0.8.
    shotAudio[0]->volume *= defaltSEVolum;
    shotAudio[1]->volume = defaltSEVolum;
    const int weapon[2] = {G::weaponItemID, G::subWeaponItemID};
    for (int i = 0; i < 2; ++i) {
        int id = ItemData::ItemDatas.At(weapon[i], kItemShotSound, -1);
        shotAudio[std::size_t(i)]->clip =
            id >= 0 && id < int(audioSoce.size()) ? audioSoce[std::size_t(id)] : nullptr;
    }
}

// Callers index shotAudio[0] and [1] unchecked after this, so it tests the size as well as both
// references.
bool SoundController::HasShotSources() const {
    return shotAudio.size() >= 2 && shotAudio[0] && shotAudio[1];
}

// Applies the switch without storing it, so Awake can use it for a loaded value; SoundSwich does
// the storing.
void SoundController::ApplySwitch(bool on) {
    G::audioFlg = on;
    for (const Ref<AudioSource>& a : {audio, BGMObj, introAudio})
        if (a) a->mute = !on;
    if (lisner) lisner->SetEnabled(on);
    if (HasShotSources()) {
        shotAudio[0]->mute = !on;
        shotAudio[1]->mute = !on;
    } else if (soundButton && buttonSprite.size() >= 2) {
        soundButton->sprite = buttonSprite[on ? 0 : 1];
    }
}

// The same id is dropped while it is still remembered, so several hits at once sound as one. A
// different id passes and takes its place: 3, 5, 3 in quick succession plays all three.
void SoundController::SoundPlay(int audioNum) {
    if (!G::audioFlg || audioNum == lastPlayAudiNum) return;
    if (audioNum < 0 || audioNum >= int(audioSoce.size()) || !audioSoce[std::size_t(audioNum)]) {
        SoundBank::Effect(audioNum);  // reports an id outside the table once
        return;
    }
    lastPlayAudiNum = audioNum;
    if (audio) audio->PlayOneShot(audioSoce[std::size_t(audioNum)]);
    Invoke("ResetLastPlay", 0.05f);
}

void SoundController::ResetLastPlay() {
    lastPlayAudiNum = -1;
}

void SoundController::SoundSwich() {
    const bool on = !G::audioFlg;
    ApplySwitch(on);
    StoredKey(Key::Sound).SetString(on ? "On" : "Off");
}

void SoundController::ShotSoundPlay(int audioNum) {
    // The sub weapon asks for 1; the main weapon passes its own shot sound, which source 0 carries.
    if (!G::audioFlg || audioNum < 0 || !HasShotSources()) return;
    // The number only picks the source, not the clip: 7 plays whatever source 0 carries.
    AudioSource& a = *shotAudio[audioNum == 1 ? 1 : 0];
    a.Stop();
    a.Play();
}

// Null means the request is refused; callers then return before touching what is playing.
ClipRef SoundController::Music(int type) const {
    if (type < 0 || type >= int(BGM.size()) || !BGM[std::size_t(type)]) {
        LogWarn("background music {} is not one of the {} clips: nothing changes", type, BGM.size());
        return nullptr;
    }
    return BGM[std::size_t(type)];
}

void SoundController::SetMusicVolume(float v) {
    if (BGMObj) BGMObj->volume = v;
    if (introAudio) introAudio->volume = v;
}

// Changes the sound for now only: neither defaltVolum nor the stored setting is touched.
void SoundController::SetBGMVolume(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    SetMusicVolume(v);
    if (SoundManager* music = SoundManager::Instance())
        if (AudioSource* track = music->track.get()) track->volume = v;
}

float SoundController::MusicVolume() const {
    return BGMObj ? BGMObj->volume : 0;
}

void SoundController::BGMPlay(int t) {
    ClipRef clip = Music(t);
    if (!clip || !BGMObj) return;
    // Set only after the checks, so a refused request leaves the current type as it was.
    bgmType = t;
    BGMObj->clip = clip;
    BGMObj->loop = true;
    SetMusicVolume(defaltVolum);
    ClipRef intro = clip->intro;
    if (!intro || !introAudio) {
        BGMObj->Play();
        return;
    }
    // Both are made before the clock is read, so the loop joins the intro to the sample.
    clip->LoadAudioData();
    intro->LoadAudioData();
    introAudio->clip = intro;
    introAudio->loop = false;
    const double now = Audio::dspTime();
    introAudio->PlayScheduled(now);
    // Both starts count from the same clock reading: an intro of 88200 samples at 44100 puts the
    // loop at now + 2.0. Dividing as double keeps the fraction of a second.
    BGMObj->PlayScheduled(now + double(intro->samples()) / intro->frequency());
}

// Cuts straight to the loop, with no fade and no intro; an intro still sounding is stopped so it
// does not overlap.
void SoundController::SwichtBGMC(int t) {
    ClipRef clip = Music(t);
    if (!clip || !BGMObj) return;
    bgmType = t;
    if (introAudio) introAudio->Stop();
    BGMObj->clip = clip;
    SetMusicVolume(defaltVolum);
    BGMObj->Play();
}

void SoundController::StartFade() {
    // Two fades at once would each take off a step and double the speed. The flags survive the
    // restart, so the new coroutine carries on from the current volume.
    if (fade_) StopCoroutine(fade_);
    fade_ = StartCoroutine(SoundUpData());
}

void SoundController::CallBGMChange(int t) {
    if (t == bgmType || !Music(t)) return;
    bgmChangeFlg = true;
    // Names the target while the old clip still sounds, so asking again for the same type does
    // nothing. A different type during the fade replaces the target: 2 and then 3 ends with clip
    // 3.
    bgmType = t;
    StartFade();
}

void SoundController::CallBGMStop() {
    bgmStopFlg = true;
    StartFade();
}

void SoundController::BGMController(int swich) {
    if (swich != 0) {
        if (BGMObj) BGMObj->Play();
    } else {
        bgmStopFlg = true;
    }
}

void SoundController::BGMPlayer(int swich) {
    if (!BGMObj) return;
    if (swich != 0) {
        BGMObj->Play();
    } else {
        BGMObj->Stop();
        // The intro has its own source and would otherwise play on after the loop is stopped.
        if (introAudio) introAudio->Stop();
    }
}

// Silences by volume alone: the sources are not stopped, and the next volume set makes them
// audible again.
void SoundController::BGMStop() {
    SetMusicVolume(0);
}

Routine SoundController::SoundUpData() {
    while (bgmStopFlg || bgmChangeFlg) {
        // At fadeSpeed 1 a deltaTime of 0.02 lowers the volume by 0.02 a turn: 0.05, 0.03, 0.01,
        // then 0, held there by the max below. With a deltaTime of 0 the volume stays put.
        const float step = std::clamp(Time::deltaTime * fadeSpeed, 0.0f, 1.0f);
        if (bgmStopFlg) {
            float v = std::max(MusicVolume() - step, 0.0f);
            SetMusicVolume(v);
            if (v <= 0) {
                bgmStopFlg = false;
                break;
            }
        }
        if (bgmChangeFlg) {
            float v = std::max(MusicVolume() - step, 0.0f);
            SetMusicVolume(v);
            if (v <= 0) {
                // The clip is looked up only once the old one is silent, so the latest bgmType
                // wins. It starts at full player volume, without a fade in or its intro.
                if (ClipRef clip = Music(bgmType); clip && BGMObj) {
                    if (introAudio) introAudio->Stop();
                    BGMObj->clip = clip;
                    SetMusicVolume(defaltVolum);
                    BGMObj->Play();
                }
                bgmChangeFlg = false;
                break;
            }
        }
        co_await WaitForSeconds(0.01f);
    }
    // Cleared at the end so that StartFade does not try to stop a coroutine that has finished.
    fade_ = {};
}

void SoundController::Describe(Json& out) const {
    out["bgmType"] = bgmType;
    out["audioFlg"] = G::audioFlg;
    out["defaltVolum"] = defaltVolum;
    out["defaltSEVolum"] = defaltSEVolum;
    // The level of the moment, which differs from defaltVolum during a fade or after SetBGMVolume.
    out["musicVolume"] = MusicVolume();
}

void SoundController::Register(Operations& ops) {
    ops.Add("SoundPlay", &SoundController::SoundPlay);
    ops.Add("SoundSwich", &SoundController::SoundSwich);
    ops.Add("ShotSoundPlay", &SoundController::ShotSoundPlay);
    ops.Add("BGMPlay", &SoundController::BGMPlay);
    ops.Add("SetBGMVolume", &SoundController::SetBGMVolume);
    ops.Add("CallBGMChange", &SoundController::CallBGMChange);
    ops.Add("SwichtBGMC", &SoundController::SwichtBGMC);
    ops.Add("CallBGMStop", &SoundController::CallBGMStop);
    ops.Add("BGMController", &SoundController::BGMController);
    ops.Add("BGMPlayer", &SoundController::BGMPlayer);
    ops.Add("BGMStop", &SoundController::BGMStop);
    // The same string SoundPlay hands to Invoke; keep the two alike.
    ops.Add("ResetLastPlay", &SoundController::ResetLastPlay);
}

}  // namespace lanehop
