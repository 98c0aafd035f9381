/*
 * Keeps the playback position of a battle track and turns it into beats. SetTrack fixes the beat
 * length that PlayFromBeat and Beat use, so it comes first. Readers pull the clock along:
 * IsPlaying, Seconds and Stop call Run, which adds the game time passed or, when a source is set,
 * checks that source instead.
 */
#include "actors/MusicClock.h"

#include <array>
#include <cmath>

#include "platform/Time.h"

namespace lanehop {

namespace {

constexpr TrackTempo Track(int bpm, int bars, int stars) {
    return TrackTempo{bpm, float(bars * 4 * 60.0 / bpm), stars};
}

// Calm tracks for the first areas, faster ones for the late areas and the bosses.
constexpr std::array<TrackTempo, 11> kTracks = {
    Track(120, 32, 1), Track(124, 32, 1), Track(128, 32, 2), Track(132, 32, 2),
    Track(136, 32, 3), Track(140, 32, 3), Track(145, 36, 4), Track(150, 36, 4),
    Track(155, 36, 5), Track(160, 40, 5), Track(170, 40, 5),
};

}  // namespace

const TrackTempo& BattleTrackTempo(int index) {
    if (index < 0 || index >= int(kTracks.size())) index = 0;
    return kTracks[std::size_t(index)];
}

int BattleTrackCount() {
    return int(kTracks.size());
}

void MusicClock::SetTrack(int bpm, float lengthSeconds) {
    if (bpm <= 0 || !(lengthSeconds > 0) || !std::isfinite(lengthSeconds)) {
        bpm = 120;
        lengthSeconds = 64;
    }
    bpm_ = bpm;
    length_ = lengthSeconds;
    // A track written to whole bars must not lose its last beat to rounding.
    double beats = std::floor(double(length_) / 60.0 * bpm_ + 1e-4);
    beatsPerSong_ = beats < 1 ? 1 : int(beats);
}

void MusicClock::PlayFromBeat(int beat) {
    if (beat < 1) beat = 1;
    // At 120 BPM beat 5 starts at 4 * 0.5 = 2 s; a beat past the end starts the track over.
    position_ = (beat - 1) * BeatLength();
    if (position_ >= length_) position_ = 0;
    startedAt_ = position_;
    lastGameTime_ = Time::time;
    playing_ = true;
    ++generation_;
}

void MusicClock::Stop() {
    // Counts the time up to this moment before the position freezes.
    Run();
    playing_ = false;
    ++generation_;
}

void MusicClock::Run() {
    if (!playing_) return;
    if (source_) {
        double s = source_();
        if (s < 0 || s >= length_) playing_ = false;
        return;
    }
    // A second call at the same Time::time adds nothing, so several readers can share a frame.
    // With pitch 1.4, half a second adds 0.7 s.
    double now = Time::time;
    if (now > lastGameTime_) position_ += (now - lastGameTime_) * pitch_;
    lastGameTime_ = now;
    if (position_ >= length_) {
        position_ = length_;
        playing_ = false;
    }
}

bool MusicClock::IsPlaying() {
    Run();
    return playing_;
}

double MusicClock::Seconds() {
    Run();
    if (source_) {
        double s = source_();
        return s < 0 ? 0 : s > length_ ? double(length_) : s;
    }
    return position_;
}

int MusicClock::Beat() {
    if (!IsPlaying()) return 0;
    // At 120 BPM, 2.3 s gives floor(4.6) + 1 = 5; the cap below stops rounding near the end from
    // giving one beat too many.
    int b = int(std::floor(Seconds() / BeatLength())) + 1;
    return b > beatsPerSong_ ? beatsPerSong_ : b;
}

}  // namespace lanehop
