#include "services/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "services/SoundBank.h"
#include "services/SoundController.h"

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

bool SoundManager::MusicWillBeHeard() {
    const AudioDeviceInfo d = Audio::Device();
    return Audio::RealTime() && d.open && !d.silent;
}

void SoundManager::Awake() {
    if (!SFX) SFX = &gameObject().AddComponent<AudioSource>();
    if (!track) {
        track = &gameObject().AddComponent<AudioSource>();
        track->outputAudioMixerGroup = AudioGroup::Music;
    }
    if (!blip) blip = SoundBank::Tick(true);
    if (!blop) blop = SoundBank::Tick(false);
    musicHeard = MusicWillBeHeard();
}

void SoundManager::Start() {
    // "Sound" is the sound switch's "On"/"Off" text; read as a number it is the default, 1.
    Sounds(StoredSettings::GetInt(StoredKey(Key::Sound).name(), 1) == 1);
    // Read as a number that text is always the default, so the music would ignore the switch: the
    // game's sound flag (each frame) and the player's volumes decide instead.
    if (track) track->volume = SoundController::StoredVolume(Key::BGMVol);
    if (SFX) SFX->volume = SoundController::StoredVolume(Key::SEVol);
    SetSong(currentSong >= 0 ? currentSong : AreaTrack());
}

void SoundManager::Update() {
    float speed = 1;
    if (!gameManager_) {
        gameManager_ = Engine::Get().FindComponentByTypeName("GameManager");
        speedOp_ = nullptr;
    }
    if (Component* manager = gameManager_.get()) {
        // This runs every frame: the operation is looked up once for the manager found.
        if (!speedOp_) speedOp_ = manager->Ops().Find("GameSpeed");
        static const Json kNoArgs = Json::array();
        std::string error;
        OpCall call{kNoArgs, speedResult_, error};
        if (!speedOp_)
            LogError("call GameSpeed: {} has no operation \"GameSpeed\"", manager->TypeName());
        else if (!(*speedOp_)(manager, call))
            LogError("call GameSpeed: {}", error);
        else if (speedResult_.is_number())
            speed = speedResult_.get<float>();
    }
    if (pending_) FollowGameTime();  // up to now at the old speed
    speed_ = std::isfinite(speed) && speed > 0 ? speed : 1;
    if (mainMixer) mainMixer->SetFloat("Music Pitch", speed_);
    if (SFX) SFX->mute = !GlobalParam::audioFlg;  // the sound switch, wherever it was pressed
    if (!track) return;
    track->mute = !GlobalParam::audioFlg;

    // The music keeps to game time, as the beat clock does without it.
    const float scale = std::isfinite(Time::timeScale) ? std::clamp(Time::timeScale, 0.0f, 4.0f) : 1;
    track->pitch = scale;
    if (pending_) {
        FollowGameTime();
        const ClipRef& clip = track->clip;
        if (!clip || pendingAt_ >= clip->length()) {
            pending_ = false;  // the pass ended before its music was there
            wanted_ = false;
        } else if (!clip->ReadyAt(pendingAt_)) {
            clip->PrepareAt(pendingAt_);  // game time may have moved on into the next piece
        } else {
            // Joins the music in where game time has got to, so the beat does not jump.
            pending_ = false;
            heldByPause_ = false;
            track->Play();
            track->SetTime(pendingAt_);
        }
    }
    const bool still = scale <= 0;
    if (still && wanted_ && !pending_ && !heldByPause_) {
        track->Pause();
        heldByPause_ = true;
    } else if (!still && heldByPause_) {
        heldByPause_ = false;
        if (wanted_) track->UnPause();
    }
}

void SoundManager::FollowGameTime() {
    const double now = Time::time;
    if (now > pendingClock_) pendingAt_ += (now - pendingClock_) * speed_;
    pendingClock_ = now;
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
    // Nobody will hear it (headless, a test, a script): it is never made.
    if (track->clip && musicHeard) track->clip->LoadInBackground();
}

void SoundManager::PlayAt(double seconds) {
    if (!track) return;
    if (!track->clip) SetSong(std::max(currentSong, 0));
    wanted_ = true;
    heldByPause_ = false;
    pending_ = false;
    if (!musicHeard || !track->clip) return;
    if (track->clip->ReadyAt(seconds)) {
        track->Play();
        track->SetTime(seconds);
        return;
    }
    // Not made yet (or, of a track made as it plays, not that far): the worker is at it; game time
    // keeps the music's place until then.
    track->Stop();
    track->clip->PrepareAt(seconds);
    pending_ = true;
    pendingAt_ = seconds;
    pendingClock_ = Time::time;
}

void SoundManager::PlayMusic() {
    PlayAt(0);
}

void SoundManager::PlayMusicFromBeat(int beat) {
    PlayAt(std::max(beat - 1, 0) * SoundBank::Track(std::max(currentSong, 0)).BeatSeconds());
}

void SoundManager::StopTrack() {
    wanted_ = false;
    pending_ = false;
    heldByPause_ = false;
    if (track) track->Pause();
}

void SoundManager::BitSound() {
    if (SFX) SFX->PlayOneShot(bitCount == 0 ? blip : blop);
    bitCount = (bitCount + 1) % 4;
}

double SoundManager::TrackTime() const {
    return track ? Audio::PlaybackTime(*track) : -1;
}

double SoundManager::MusicTime() {
    if (!wanted_ || !track) return -1;
    if (pending_) {
        FollowGameTime();
        return pendingAt_;
    }
    return Audio::PlaybackTime(*track, true);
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
