// scenes/GameSceneSound.h — the battle's music: the music manager with its effect and track sources,
// and the level generator's beat clock fed from the music the player hears.
#pragma once
#include "platform/Component.h"
#include "services/SoundManager.h"

namespace lanehop {

class LevelGenerator;

// Hands the level generator's beat clock the music's place while the music is heard, so the float
// units lie on the beat the player hears, at the battle's speed and through pauses. While nobody
// hears it the clock keeps to game time alone, and a run stays the same from machine to machine.
class MusicClockFeed final : public Component {
    LANEHOP_COMPONENT(MusicClockFeed)
public:
    Ref<SoundManager> manager;

    void Update() override;
    void OnDestroy() override;

private:
    Ref<LevelGenerator> fed_;
};

// Into the battle scene, under root: "SoundManager" with its sources and the clock feed. The level
// generator may come later (or not at all): the feed finds it each frame.
SoundManager& AddBattleMusic(Transform& root);

}  // namespace lanehop
