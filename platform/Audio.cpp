#include "platform/Audio.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <stop_token>
#include <thread>

#include "platform/AudioMix.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

using audiomix::State;
using audiomix::Voice;

namespace {

// Sources alive now (main thread only), so the frame can hand their fields to the mixer, each with
// what was last handed over for it: fields that stay as they were are not written again.
struct SourceEntry {
    AudioSource* source;
    audiomix::SourceParams sentFrom;  // the source's own fields, as they were when last sent
    std::uint64_t sentAt = 0;         // the count of starts when sent; 0: never
};
std::vector<SourceEntry>& Sources() {
    static std::vector<SourceEntry> list;
    return list;
}
// A voice started writes its source's fields itself: what each source last sent is no longer known.
std::uint64_t g_starts = 1;

// The fields the mixer's parameters are made from, unclamped.
audiomix::SourceParams FieldsOf(const AudioSource& a) {
    return {a.volume, a.pitch, a.loop, a.mute, a.outputAudioMixerGroup};
}

bool SameFields(const audiomix::SourceParams& a, const audiomix::SourceParams& b) {
    return std::bit_cast<std::uint32_t>(a.volume) == std::bit_cast<std::uint32_t>(b.volume) &&
           std::bit_cast<std::uint32_t>(a.pitch) == std::bit_cast<std::uint32_t>(b.pitch) &&
           a.loop == b.loop && a.mute == b.mute && a.group == b.group;
}

std::uint32_t NextSourceId() {
    static std::uint32_t next = 0;
    return ++next;
}

int& ListenersEnabled() {
    static int n = 0;
    return n;
}
int& ListenersAlive() {
    static int n = 0;
    return n;
}

void UpdateAudibleLocked(State& s) {
    s.audible = ListenersEnabled() > 0 || ListenersAlive() == 0;
}

audiomix::SourceParams ParamsOf(const AudioSource& a) {
    audiomix::SourceParams p;
    p.volume = std::isfinite(a.volume) ? std::clamp(a.volume, 0.0f, 1.0f) : 0;
    p.pitch = std::isfinite(a.pitch) ? std::clamp(a.pitch, 0.0f, 4.0f) : 1;
    p.loop = a.loop;
    p.mute = a.mute;
    p.group = a.outputAudioMixerGroup;
    return p;
}

Voice* MainVoiceLocked(State& s, std::uint32_t id) {
    for (Voice& v : s.voices)
        if (v.source == id && v.main && !v.finished) return &v;
    return nullptr;
}

void StartVoice(AudioSource& a, const ClipRef& clip, bool main, float scale, std::int64_t startAt,
                bool skip) {
    if (!clip) return;
    if (!clip->LoadAudioData()) return;
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    s.sources[a.mixerId()] = ParamsOf(a);
    ++g_starts;
    if (main) audiomix::StopSourceLocked(s, a.mixerId(), true);
    Voice v;
    v.source = a.mixerId();
    v.main = main;
    v.clip = clip;
    v.params = ParamsOf(a);
    v.scale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 4.0f) : 0;
    v.startAt = startAt;
    v.skipAhead = skip;
    s.voices.push_back(std::move(v));
}

// A clip is made with buffers larger than it keeps, and the worker is asked for one when a scene has
// just been let go: what the allocator holds free goes back to the system, off the main thread.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

// What the mixer and the worker do with a streamed clip's pieces.
struct AudioPieces {
    static void Make(AudioClip& c, int k) { c.MakePiece(k); }
    // Under the mixer's lock: marks piece k asked for and true when it is neither held nor asked.
    static bool AskLocked(AudioClip& c, int k) {
        if (k < 0 || k >= int(c.pieces_.size()) || c.pieces_[std::size_t(k)] || c.pieceAsked_[std::size_t(k)])
            return false;
        c.pieceAsked_[std::size_t(k)] = 1;
        return true;
    }
    static int PieceAt(const AudioClip& c, double frame) {
        if (!(frame > 0)) return 0;  // NaN too
        const double f = std::min(frame, double(std::max(c.frames_ - 1, 0)));
        return int(std::int64_t(f) / c.pieceFrames_);
    }
    // Under the mixer's lock: what a voice at frame pos needs, the piece it is in and the next.
    // What a voice at frame pos needs: the piece it is in and the next (the first, round a loop).
    static bool Wants(const AudioClip& c, double pos, bool loop, int piece) {
        const int n = int(c.pieces_.size()), k = PieceAt(c, pos);
        return piece == k || (k + 1 < n ? piece == k + 1 : loop && piece == 0);
    }
    using Piece = std::shared_ptr<const std::vector<std::int16_t>>;
    // Under the mixer's lock: the pieces the voices need and are not held or asked for yet, and
    // those no voice needs any more (taken out, to be freed once the lock is let go).
    static void FollowLocked(State& s, std::vector<std::pair<ClipRef, int>>& ask, std::vector<Piece>& drop);
};

namespace {

// One worker thread makes the clips asked for in the background, in turn. It starts with the first
// request and is joined at exit; the queue holds no clip alive, so a clip dropped meanwhile is skipped.
class ClipLoader {
public:
    static ClipLoader& Get() {
        static ClipLoader loader;
        return loader;
    }
    // piece −1: the whole clip (its first pieces when streamed); else that piece of a streamed clip.
    void Add(std::weak_ptr<AudioClip> clip, int piece = -1) {
        {
            std::lock_guard g(lock_);
            queue_.push_back(Job{std::move(clip), piece});
            if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
        }
        wake_.notify_one();
    }

private:
    void Run(std::stop_token stop) {
        for (;;) {
            Job next;
            {
                std::unique_lock g(lock_);
                if (!wake_.wait(g, stop, [this] { return !queue_.empty(); })) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            ClipRef clip = next.clip.lock();
            if (clip && next.piece >= 0) {
                AudioPieces::Make(*clip, next.piece);
            } else if (clip) {
                clip->LoadAudioData();
                bool last = false;
                {
                    std::lock_guard g(lock_);
                    last = queue_.empty();
                }
                if (last) ReturnFreedMemory();  // once for a batch of clips
            }
        }
    }

    std::mutex lock_;
    std::condition_variable_any wake_;
    struct Job {
        std::weak_ptr<AudioClip> clip;
        int piece = -1;
    };
    std::deque<Job> queue_;
    std::jthread thread_;  // last: stopped and joined before the queue goes
};

// Bytes of samples held by loaded clips, for the benchmarks' account of memory.
std::atomic<std::size_t>& HeldBytes() {
    static std::atomic<std::size_t> n{0};
    return n;
}

std::atomic<bool>& RealTimeFlag() {
    static std::atomic<bool> on{false};
    return on;
}

}  // namespace

// --- clips

namespace {

// A streamed clip's first pieces, where a play starts: made with it and kept while it is.
constexpr int kFirstPieces = 2;

// Exactly frames × channels samples: a generator that made too few is padded with silence (and
// said so), one that made too many is cut.
template <typename T>
void FitSamples(std::vector<T>& d, std::size_t want, const std::string& name) {
    if (d.size() == want) return;
    if (d.size() < want)
        LogWarn("audio clip \"{}\" made {} of {} samples: the rest is silence", name, d.size(), want);
    d.resize(want, T{});
    d.shrink_to_fit();
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->channels_ = channels == 2 ? 2 : 1;
    c->frequency_ = frequency > 0 ? frequency : Audio::kSampleRate;
    c->frames_ = int(samples.size() / std::size_t(c->channels_));
    samples.resize(std::size_t(c->frames_) * std::size_t(c->channels_));
    c->data_ = std::move(samples);
    HeldBytes() += c->bytes();
    c->loaded_.store(true, std::memory_order_release);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::CreateDeferred(std::string name, int channels, int frequency,
                                                     int frames, Generator generator) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->channels_ = channels == 2 ? 2 : 1;
    c->frequency_ = frequency > 0 ? frequency : Audio::kSampleRate;
    c->frames_ = std::max(frames, 0);
    c->generator_ = std::move(generator);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::CreateDeferred16(std::string name, int channels, int frequency,
                                                       int frames, Generator16 generator) {
    auto c = CreateDeferred(std::move(name), channels, frequency, frames, nullptr);
    c->format_ = Format::Int16;
    c->generator16_ = std::move(generator);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::CreateStreamed16(std::string name, int channels, int frequency,
                                                       int frames, int pieceFrames,
                                                       PieceGenerator generator) {
    auto c = CreateDeferred(std::move(name), channels, frequency, frames, nullptr);
    c->format_ = Format::Int16;
    c->pieceFrames_ = std::max(pieceFrames, 1);
    c->pieceGenerator_ = std::move(generator);
    const std::size_t n = std::size_t((c->frames_ + c->pieceFrames_ - 1) / c->pieceFrames_);
    c->pieces_.resize(n);
    c->pieceAsked_.assign(n, 0);
    return c;
}

// Nobody else holds the clip when it goes (a voice swept under the mixer's lock may be the last to
// let go of it): its pieces are counted without taking that lock.
AudioClip::~AudioClip() {
    if (streamed()) {
        HeldBytes() -= HeldBytesUnlocked();
    } else if (loaded()) {
        HeldBytes() -= bytes();
    }
}

std::size_t AudioClip::HeldBytesUnlocked() const {
    std::size_t n = data_.size() * sizeof(float) + data16_.size() * sizeof(std::int16_t);
    for (const auto& p : pieces_)
        if (p) n += p->size() * sizeof(std::int16_t);
    return n;
}

std::vector<std::int16_t> AudioClip::MakeFrames16(std::int64_t first, std::int64_t count) const {
    std::vector<std::int16_t> d;
    first = std::clamp<std::int64_t>(first, 0, frames_);
    count = std::clamp<std::int64_t>(count, 0, frames_ - first);
    if (!streamed() || count == 0) return d;
    if (pieceGenerator_) pieceGenerator_(first, count, d);
    FitSamples(d, std::size_t(count) * std::size_t(channels_), name_);
    return d;
}

void AudioClip::MakePiece(int k) {
    if (k < 0 || k >= int(pieces_.size())) return;  // the count of pieces never changes
    State& s = audiomix::Get();
    {
        std::lock_guard g(s.lock);
        if (pieces_[std::size_t(k)]) {
            pieceAsked_[std::size_t(k)] = 0;
            return;
        }
    }
    const std::int64_t first = std::int64_t(k) * pieceFrames_;
    auto piece = std::make_shared<const std::vector<std::int16_t>>(MakeFrames16(first, pieceFrames_));
    std::lock_guard g(s.lock);
    if (!pieces_[std::size_t(k)]) {
        HeldBytes() += piece->size() * sizeof(std::int16_t);
        pieces_[std::size_t(k)] = std::move(piece);
    }
    pieceAsked_[std::size_t(k)] = 0;
}

const std::int16_t* AudioClip::PieceLocked(std::int64_t k) const {
    if (k < 0 || k >= std::int64_t(pieces_.size())) return nullptr;
    const auto& p = pieces_[std::size_t(k)];
    return p ? p->data() : nullptr;
}

bool AudioClip::ReadyAt(double seconds) const {
    if (!loaded()) return false;
    if (!streamed()) return true;
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    return PieceLocked(AudioPieces::PieceAt(*this, seconds * frequency_)) != nullptr;
}

void AudioClip::PrepareAt(double seconds) {
    LoadInBackground();
    if (!streamed() || !std::isfinite(seconds)) return;
    std::vector<int> ask;
    {
        State& s = audiomix::Get();
        std::lock_guard g(s.lock);
        for (int k = 0; k < int(pieces_.size()); ++k)
            if (AudioPieces::Wants(*this, seconds * frequency_, true, k) && AudioPieces::AskLocked(*this, k))
                ask.push_back(k);
    }
    for (int k : ask)
        ClipLoader::Get().Add(weak_from_this(), k);
}

bool AudioClip::LoadAudioData() {
    if (loaded()) return true;
    std::lock_guard g(making_);
    if (loaded()) return true;  // the other thread made it while this one waited
    const std::size_t want = std::size_t(frames_) * std::size_t(channels_);
    if (streamed()) {
        for (int k = 0; k < std::min(kFirstPieces, int(pieces_.size())); ++k)
            MakePiece(k);
        loaded_.store(true, std::memory_order_release);
        return true;
    }
    if (format_ == Format::Int16) {
        std::vector<std::int16_t> d;
        if (generator16_) generator16_(d);
        FitSamples(d, want, name_);
        data16_ = std::move(d);
    } else {
        std::vector<float> d;
        if (generator_) generator_(d);
        FitSamples(d, want, name_);
        data_ = std::move(d);
    }
    generator_ = nullptr;
    generator16_ = nullptr;
    HeldBytes() += bytes();
    loaded_.store(true, std::memory_order_release);
    return true;
}

float AudioClip::Sample(int frame, int channel) const {
    if (!loaded() || frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0;
    if (streamed()) {
        State& s = audiomix::Get();
        std::lock_guard g(s.lock);
        const std::int16_t* p = PieceLocked(frame / pieceFrames_);
        const int at = (frame % pieceFrames_) * channels_ + channel;
        return p ? float(p[at]) * kPcm16Scale : 0;
    }
    const std::size_t i = std::size_t(frame) * std::size_t(channels_) + std::size_t(channel);
    return format_ == Format::Int16 ? float(data16_[i]) * kPcm16Scale : data_[i];
}

std::size_t AudioClip::bytes() const {
    if (!streamed()) return HeldBytesUnlocked();
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    return HeldBytesUnlocked();
}

std::int16_t AudioClip::ToPcm16(float x) {
    if (std::isnan(x)) return 0;  // silence
    return std::int16_t(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

void AudioClip::LoadInBackground() {
    if (loaded() || queued_.exchange(true, std::memory_order_acq_rel)) return;
    ClipLoader::Get().Add(weak_from_this());
}

// --- sources

AudioSource::AudioSource() : id_(NextSourceId()) {
    Sources().push_back({this, {}, 0});
}

AudioSource::~AudioSource() {
    std::erase_if(Sources(), [this](const SourceEntry& e) { return e.source == this; });
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    audiomix::StopSourceLocked(s, id_, false);
    s.sources.erase(id_);
}

void AudioSource::Play() {
    StartVoice(*this, clip, true, 1, -1, false);
}

void AudioSource::PlayScheduled(double dspTime) {
    if (!std::isfinite(dspTime) || dspTime < 0) dspTime = 0;
    StartVoice(*this, clip, true, 1, std::llround(dspTime * Audio::kSampleRate), true);
}

void AudioSource::PlayOneShot(const ClipRef& c, float volumeScale) {
    StartVoice(*this, c, false, volumeScale, -1, false);
}

void AudioSource::Stop() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    audiomix::StopSourceLocked(s, id_, false);
}

void AudioSource::Pause() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    if (Voice* v = MainVoiceLocked(s, id_)) v->paused = true;
}

void AudioSource::UnPause() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    if (Voice* v = MainVoiceLocked(s, id_)) v->paused = false;
}

bool AudioSource::isPlaying() const {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    Voice* v = MainVoiceLocked(s, id_);
    return v && !v->paused && v->release < 0;
}

double AudioSource::time() const {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    Voice* v = MainVoiceLocked(s, id_);
    return v && v->clip ? v->pos / v->clip->frequency() : 0;
}

void AudioSource::SetTime(double seconds) {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    Voice* v = MainVoiceLocked(s, id_);
    if (!v || !v->clip || !std::isfinite(seconds)) return;
    v->pos = std::clamp(seconds * v->clip->frequency(), 0.0, double(v->clip->samples()));
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Describe(Json& out) const {
    out["clip"] = clip ? clip->name() : "";
    out["volume"] = volume;
    out["mute"] = mute;
    out["isPlaying"] = isPlaying();
}

void AudioSource::Register(Operations& ops) {
    ops.Add("Play", &AudioSource::Play);
    ops.Add("Stop", &AudioSource::Stop);
    ops.Add("Pause", &AudioSource::Pause);
    ops.Add("UnPause", &AudioSource::UnPause);
}

// --- listener

AudioListener::AudioListener() {
    ++ListenersAlive();
}

AudioListener::~AudioListener() {
    --ListenersAlive();
    if (counted_) --ListenersEnabled();
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    UpdateAudibleLocked(s);
}

void AudioListener::OnEnable() {
    if (!counted_) ++ListenersEnabled();
    counted_ = true;
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    UpdateAudibleLocked(s);
}

void AudioListener::OnDisable() {
    if (counted_) --ListenersEnabled();
    counted_ = false;
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    UpdateAudibleLocked(s);
}

// --- mixer parameters

bool AudioMixer::SetFloat(std::string_view name, float value) {
    State& s = audiomix::Get();
    float* target = nullptr;
    float lo = 0, hi = 0;
    if (name == "Music Volume") {
        target = &s.musicDb, lo = -80, hi = 20;
    } else if (name == "SFX Volume") {
        target = &s.sfxDb, lo = -80, hi = 20;
    } else if (name == "Music Pitch") {
        target = &s.musicPitch, lo = 0.1f, hi = 4;
    } else {
        LogWarn("audio mixer has no parameter \"{}\"", name);
        return false;
    }
    if (!std::isfinite(value)) {
        LogWarn("audio mixer parameter \"{}\" left as it is: {} is not a number", name, value);
        return false;
    }
    const float v = std::clamp(value, lo, hi);
    // Set every frame to what it already is, mostly. Only this thread writes it, so reading it
    // here without the lock races nothing; the mixer's thread need not wait for no change.
    if (std::bit_cast<std::uint32_t>(*target) == std::bit_cast<std::uint32_t>(v)) return true;
    std::lock_guard g(s.lock);
    *target = v;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    if (name == "Music Volume") return value = s.musicDb, true;
    if (name == "SFX Volume") return value = s.sfxDb, true;
    if (name == "Music Pitch") return value = s.musicPitch, true;
    return false;
}

AudioMixer& Audio::Mixer() {
    static AudioMixer m;
    return m;
}

// --- the clock and the offline render

double Audio::dspTime() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    return double(s.rendered) / kSampleRate;
}

// Every frame, and with no allocation while nothing changes: a voice or two at most plays a
// streamed clip, so each clip's pieces are weighed against every voice.
void AudioPieces::FollowLocked(State& s, std::vector<std::pair<ClipRef, int>>& ask,
                               std::vector<Piece>& drop) {
    auto plays = [](const Voice& v) { return !v.finished && v.clip && v.clip->streamed(); };
    for (auto v = s.voices.begin(); v != s.voices.end(); ++v) {
        if (!plays(*v) ||
            std::any_of(s.voices.begin(), v, [&](const Voice& u) { return plays(u) && u.clip == v->clip; }))
            continue;  // not streamed, or its clip seen already
        AudioClip& c = *v->clip;
        for (int k = 0; k < int(c.pieces_.size()); ++k) {
            const bool wanted = std::any_of(v, s.voices.end(), [&](const Voice& u) {
                return plays(u) && u.clip == v->clip && Wants(c, u.pos, u.main && u.params.loop, k);
            });
            if (wanted) {
                if (AskLocked(c, k)) ask.emplace_back(v->clip, k);
            } else if (k >= kFirstPieces && c.pieces_[std::size_t(k)]) {
                HeldBytes() -= c.pieces_[std::size_t(k)]->size() * sizeof(std::int16_t);
                drop.push_back(std::move(c.pieces_[std::size_t(k)]));
            }
        }
    }
}

namespace {

// Under the mixer's lock: the sources' fields as they are now. The mixer reads them only from its
// table, so a source whose fields are, to the bit, those it last sent them from need not send again.
void SyncSourcesLocked(State& s) {
    for (SourceEntry& e : Sources()) {
        const audiomix::SourceParams fields = FieldsOf(*e.source);
        if (e.sentAt == g_starts && SameFields(fields, e.sentFrom)) continue;
        s.sources[e.source->mixerId()] = ParamsOf(*e.source);
        e.sentFrom = fields;
        e.sentAt = g_starts;
    }
    UpdateAudibleLocked(s);
    audiomix::SweepLocked(s);
}

void SyncSources() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    SyncSourcesLocked(s);
}

// The pieces of streamed clips the voices need are asked of the worker (or, rendering offline, made
// here and now, so no sound is missed); those no voice needs are let go.
void AskPieces(std::vector<std::pair<ClipRef, int>>& ask, bool now) {
    for (auto& [clip, k] : ask) {
        if (now) {
            AudioPieces::Make(*clip, k);
        } else {
            ClipLoader::Get().Add(clip, k);
        }
    }
}

void FollowPieces(bool now) {
    State& s = audiomix::Get();
    std::vector<std::pair<ClipRef, int>> ask;
    std::vector<AudioPieces::Piece> drop;
    {
        std::lock_guard g(s.lock);
        AudioPieces::FollowLocked(s, ask, drop);
    }
    AskPieces(ask, now);
}

}  // namespace

void Audio::Sync() {
    audiomix::SyncAndAdvance(-1);
}

// The frame's hand-over in one hold of the lock: the mixer sees the sources, the sweep, the pieces
// and (with no device) the clock moved on together, as it would between two of its blocks.
void audiomix::SyncAndAdvance(int frames) {
    State& s = audiomix::Get();
    std::vector<std::pair<ClipRef, int>> ask;
    std::vector<AudioPieces::Piece> drop;  // freed once the lock is let go
    {
        std::lock_guard g(s.lock);
        SyncSourcesLocked(s);
        AudioPieces::FollowLocked(s, ask, drop);
        if (frames >= 0) audiomix::AdvanceLocked(s, frames);
    }
    AskPieces(ask, false);
}

int Audio::Render(float* out, int frames) {
    if (frames <= 0 || Device().open) return 0;
    SyncSources();
    FollowPieces(true);
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    audiomix::SweepLocked(s);
    audiomix::MixLocked(s, out, frames);
    return frames;
}

std::size_t Audio::ClipBytes() {
    return HeldBytes().load();
}

int Audio::VoiceCount() {
    State& s = audiomix::Get();
    std::lock_guard g(s.lock);
    return int(std::count_if(s.voices.begin(), s.voices.end(), [](const Voice& v) { return !v.finished; }));
}

void Audio::SetRealTime(bool on) {
    RealTimeFlag().store(on);
}

bool Audio::RealTime() {
    return RealTimeFlag().load();
}

void Audio::Reset() {
    State& s = audiomix::Get();
    std::vector<Voice> old;
    {
        std::lock_guard g(s.lock);
        old.swap(s.voices);
        s.rendered = 0;
        s.musicDb = 0;
        s.sfxDb = 0;
        s.musicPitch = 1;
        s.limiterEnv = 0;
        UpdateAudibleLocked(s);
    }
}

}  // namespace lanehop
