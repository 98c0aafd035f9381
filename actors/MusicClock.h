// actors/MusicClock.h — where the battle music is: the playback position of the current track, its
// tempo and its loop, and the beat that position falls on. Headless the position runs on scaled game
// time (times the music's pitch); once the audio device plays the track, a source returning its
// playback position takes over, so nothing here counts frames.
#pragma once
#include <cstdint>
#include <functional>

namespace lanehop {

// Tempo and loop length of a battle track. The generated battle music is written to these figures:
// every track is a whole number of 4/4 bars, so its loop holds a whole number of beats.
struct TrackTempo {
    int BPM = 120;
    float length = 64;  // seconds of one pass of the track
    int stars = 1;      // how hard it feels, for the track list
};

// Tracks by battle track index (the area and boss tables' music columns, 0 … 10). Out of range: track 0.
const TrackTempo& BattleTrackTempo(int index);
int BattleTrackCount();

class MusicClock {
public:
    // Playback position in seconds, or a negative number while the device plays nothing.
    using Source = std::function<double()>;

    // A tempo or length that is not a positive number falls back to 120 BPM over 64 s.
    void SetTrack(int bpm, float lengthSeconds);
    int BPM() const { return bpm_; }
    float length() const { return length_; }
    // Whole beats in one pass, at least 1.
    int BeatsPerSong() const { return beatsPerSong_; }
    double BeatLength() const { return double(length_) / beatsPerSong_; }

    // Plays from the start of a beat (1 = the first beat; anything lower counts as 1).
    void PlayFromBeat(int beat);
    void Stop();
    // How fast the music runs against game time (the battle's speed factor).
    void SetPitch(float pitch) { pitch_ = pitch > 0 ? pitch : 0; }

    // The audio device's playback position; an empty source goes back to the game clock.
    void SetSource(Source source) { source_ = std::move(source); }
    bool HasSource() const { return bool(source_); }

    // True from PlayFromBeat until Stop or the end of the track's pass.
    bool IsPlaying();
    double Seconds();
    // The beat playing now, 1-based; 0 while stopped.
    int Beat();
    // Where the last PlayFromBeat started the track, in seconds.
    double startedAt() const { return startedAt_; }
    // Changes at every PlayFromBeat and Stop: readers that follow the position re-anchor on it.
    std::uint32_t generation() const { return generation_; }

private:
    void Run();

    Source source_;
    int bpm_ = 120;
    float length_ = 64;
    int beatsPerSong_ = 128;
    float pitch_ = 1;
    bool playing_ = false;
    double position_ = 0;  // game-clock position
    double lastGameTime_ = 0;
    double startedAt_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace lanehop
