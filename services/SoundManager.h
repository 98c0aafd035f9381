// services/SoundManager.h — the battle's music manager: plays the battle track from a beat, pauses
// it when she falls, ticks the beat, and drives the mixer's "Music Volume" and "Music Pitch".
//
// A battle track is made on the audio worker thread, a piece at a time as it plays (its first pieces
// as soon as the battle knows its track), and only when someone will hear it. Until the piece it
// starts in is there (and whenever nobody hears it) the music's place runs on game time, so the beat
// never waits for it. The
// music keeps to game time: slow motion slows it and a game that stands still pauses it.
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
    // Whether the track is made and played at all. Set at creation from MusicWillBeHeard(); tests and
    // benchmarks may set it before the first frame.
    bool musicHeard = false;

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
    // The track the level generator chose: when it will be heard, the worker starts making it now.
    void SetSong(int index);
    // Where the player hears the track now, in seconds; −1 while it plays nothing.
    double TrackTime() const;
    // Where the music is, for the beat clock: the place the player hears (held while paused), or,
    // while the track is still being made, where it would be by game time; −1 while no music is
    // wanted. Never read when the music is not heard: the clock then runs on game time alone.
    double MusicTime();
    // The music is wanted but its track is still being made.
    bool MusicPending() const { return pending_; }

    // A person plays in real time on a device that sounds.
    static bool MusicWillBeHeard();
    // The battle track of the stored area, difficulty and boss, as the area and boss tables say.
    static int AreaTrack();

private:
    void PlayAt(double seconds);
    void FollowGameTime();

    Ref<Component> gameManager_;     // the runner's, for its speed (a layer above: reached by name)
    const OpFn* speedOp_ = nullptr;  // its "GameSpeed", found once per manager
    Json speedResult_;
    float speed_ = 1;
    bool wanted_ = false;       // from a Play until StopTrack
    bool pending_ = false;      // wanted, but the track is not made yet
    double pendingAt_ = 0;      // the music's place by game time while pending, seconds
    double pendingClock_ = 0;   // Time::time pendingAt_ was last moved on at
    bool heldByPause_ = false;  // paused because game time stands still
};

}  // namespace lanehop
