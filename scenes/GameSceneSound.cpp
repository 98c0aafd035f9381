/*
 * Ties the level generator's beat clock to the music manager's playback. Each frame the feed
 * matches the song index, then attaches or removes a clock source as the music becomes heard or
 * unheard; fed_ remembers which generator holds the source, so each change is made once.
 */
#include "scenes/GameSceneSound.h"

#include "actors/LevelGenerator.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {

void MusicClockFeed::Update() {
    SoundManager* music = manager.get();
    LevelGenerator* level = LevelGenerator::Instance();
    if (!music || !level) return;
    // The generator has chosen its track (the same tables): the manager makes that one.
    if (!level->currentSong.song.empty() && level->currentSongIndex != music->currentSong)
        music->SetSong(level->currentSongIndex);
    const bool feeding = fed_.get() == level;
    if (music->musicHeard && !feeding) {
        // The source captures a Ref, not a raw pointer, and answers -1.0 once the manager is gone.
        level->clock.SetSource([ref = Ref<SoundManager>(music)] {
            SoundManager* m = ref.get();
            return m ? m->MusicTime() : -1.0;
        });
        fed_ = level;
    } else if (!music->musicHeard && feeding) {
        level->clock.SetSource({});
        fed_ = nullptr;
    }
}

void MusicClockFeed::OnDestroy() {
    if (LevelGenerator* level = fed_.get()) level->clock.SetSource({});
    fed_ = nullptr;
}

SoundManager& AddBattleMusic(Transform& root) {
    GameObject& go = Engine::Get().CreateObject("SoundManager", &root);
    auto& music = go.AddComponent<SoundManager>();  // makes its "SFX" and "track" sources
    go.AddComponent<MusicClockFeed>().manager = music;
    return music;
}

}  // namespace lanehop
