// services/SoundController.h — the scene's sound hub: numbered effects on one source, the background
// music with its intro, fades and changes, the battle's two shot sources, and the master switch.
// Sources the scene did not give it are made on its own object, and empty clip tables are filled
// from the game's sound bank, so a scene needs only to add the component.
#pragma once
#include <string>
#include <vector>

#include "core/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Component.h"

namespace lanehop {

class GameObject;
class Image;

class SoundController final : public Component {
    LANEHOP_COMPONENT(SoundController)
public:
    std::vector<ClipRef> audioSoce;  // effects by sound id
    Ref<GameObject> Lisner;
    Ref<Image> soundButton;
    Ref<AudioListener> lisner;
    Ref<AudioSource> BGMObj;
    Ref<AudioSource> audio;
    float fadeSpeed = 1;
    bool bgmChangeFlg = false;
    bool bgmStopFlg = false;
    int bgmType = -1;
    std::vector<ClipRef> BGM;  // 4 clips; each carries its intro
    float defaltVolum = 1;
    float defaltSEVolum = 1;
    std::vector<std::string> buttonSprite{"SoundOn", "SoundOff"};
    int lastPlayAudiNum = -1;
    int lastPlayEffectAudiNum = -1;
    float vol = 0;
    Ref<AudioSource> introAudio;
    std::vector<Ref<AudioSource>> shotAudio;  // battle only: 0 main weapon, 1 sub weapon

    void Awake() override;
    void Start() override;
    void Describe(Json& out) const override;
    static void Register(Operations& ops);

    void SoundPlay(int audioNum);
    void SoundSwich();
    void ShotSoundPlay(int audioNum);
    void BGMPlay(int bgmType);
    void CallBGMChange(int bgmType);
    void SwichtBGMC(int bgmType);
    void CallBGMStop();
    void BGMController(int swich);
    void BGMPlayer(int swich);
    void BGMStop();
    Routine SoundUpData();

    // Stored "BGMVol" or "SEVol" as a volume 0 … 1: a value outside 0 … 100 is clamped and one that
    // is not a number reads as 100, each with a message.
    static float StoredVolume(Key key);

private:
    void ResetLastPlay();
    void ApplySwitch(bool on);
    void SetMusicVolume(float v);
    // The background music's volume, whichever plays it: the home music here, the battle track of
    // the scene's music manager (a dialogue scene lowers it under the lines).
    void SetBGMVolume(float v);
    float MusicVolume() const;
    void StartFade();
    bool HasShotSources() const;
    ClipRef Music(int type) const;

    RoutineHandle fade_{};
};

}  // namespace lanehop
