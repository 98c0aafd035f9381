#include "services/SoundManager.h"

#include <algorithm>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "services/SoundBank.h"

namespace lanehop {

namespace {
using G = GlobalParam;
}

int SoundManager::AreaTrack() {
    if (G::bossBattleID != -1) return EnemyData::BossDatas.At(G::bossBattleID, kBossMusic, 0);
    if (G::difficultNum == 3) return GameData::AreaData.At(G::areaID, kAreaMusicInferno, 0);
    const int d = std::clamp(G::difficultNum, 0, 2);
    return GameData::AreaData.At(G::areaID, kAreaMusic0 + d, 0);
}

void SoundManager::Awake() {
    if (!SFX) SFX = &gameObject().AddComponent<AudioSource>();
    if (!track) {
        track = &gameObject().AddComponent<AudioSource>();
        track->outputAudioMixerGroup = AudioGroup::Music;
    }
    if (!blip) blip = SoundBank::Tick(true);
    if (!blop) blop = SoundBank::Tick(false);
}

void SoundManager::Start() {
    // "Sound" is the sound switch's "On"/"Off" text; read as a number it is the default, 1.
    Sounds(StoredSettings::GetInt(StoredKey(Key::Sound).name(), 1) == 1);
    SetSong(currentSong >= 0 ? currentSong : AreaTrack());
}

void SoundManager::Update() {
    float speed = 1;
    if (!gameManager_) gameManager_ = Engine::Get().FindComponentByTypeName("GameManager");
    if (gameManager_) {
        Json r;
        if (CallOperationOn(gameManager_.object(), "GameSpeed", Json::array(), &r) && r.is_number())
            speed = r.get<float>();
    }
    if (mainMixer) mainMixer->SetFloat("Music Pitch", speed);
}

void SoundManager::Sounds(bool on) {
    if (mainMixer) mainMixer->SetFloat("Music Volume", on ? 0.0f : -80.0f);
}

void SoundManager::SetSong(int index) {
    if (index < 0 || index >= SoundBank::BattleTrackCount()) {
        SoundBank::Track(index);  // reports it
        index = 0;
    }
    currentSong = index;
    if (!track) return;
    track->clip = SoundBank::BattleMusic(index);
    if (track->clip) track->clip->LoadAudioData();
}

void SoundManager::PlayMusic() {
    if (!track) return;
    if (!track->clip) SetSong(currentSong);
    track->Play();
}

void SoundManager::PlayMusicFromBeat(int beat) {
    if (!track) return;
    PlayMusic();
    const double at = std::max(beat - 1, 0) * SoundBank::Track(std::max(currentSong, 0)).BeatSeconds();
    track->SetTime(at);
}

void SoundManager::StopTrack() {
    if (track) track->Pause();
}

void SoundManager::BitSound() {
    if (SFX) SFX->PlayOneShot(bitCount == 0 ? blip : blop);
    bitCount = (bitCount + 1) % 4;
}

double SoundManager::TrackTime() const {
    return track ? Audio::PlaybackTime(*track) : -1;
}

void SoundManager::Describe(Json& out) const {
    out["currentSong"] = currentSong;
    out["bitCount"] = bitCount;
    out["trackTime"] = TrackTime();
}

void SoundManager::Register(Operations& ops) {
    ops.Add("Sounds", &SoundManager::Sounds);
    ops.Add("PlayMusic", &SoundManager::PlayMusic);
    ops.Add("PlayMusicFromBeat", &SoundManager::PlayMusicFromBeat);
    ops.Add("StopTrack", &SoundManager::StopTrack);
    ops.Add("BitSound", &SoundManager::BitSound);
    ops.Add("SetSong", &SoundManager::SetSong);
    ops.Add("TrackTime", &SoundManager::TrackTime);
}

}  // namespace lanehop
