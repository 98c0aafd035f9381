// services/SoundManager.h — the battle's music manager: plays the battle track from a beat, pauses
// it when she falls, ticks the beat, and drives the mixer's "Music Volume" and "Music Pitch".
#pragma once
#include "core/Singleton.h"
#include "platform/Audio.h"

namespace lanehop {

class SoundManager final : public Singleton<SoundManager> {
    LANEHOP_COMPONENT(SoundManager)
public:
    Ref<AudioSource> SFX;
    Ref<AudioSource> track;
    AudioMixer* mainMixer = &Audio::Mixer();
    ClipRef blip;
    ClipRef blop;
    int bitCount = 0;
    int currentSong = -1;  // battle track index; −1: the area's own, from the tables

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Register(Operations& ops);
    void Describe(Json& out) const override;

    void Sounds(bool on);
    void PlayMusic();
    void PlayMusicFromBeat(int beat);
    void StopTrack();
    void BitSound();
    // The track the level generator chose (its clip is made now, not when the music starts).
    void SetSong(int index);
    // Where the player hears the track now, in seconds; −1 while it plays nothing.
    double TrackTime() const;

    // The battle track of the stored area, difficulty and boss, as the area and boss tables say.
    static int AreaTrack();

private:
    Ref<Component> gameManager_;  // the runner's, for its speed (a layer above: reached by name)
};

}  // namespace lanehop
