// story/EventControoler.h — the dialogue scenes around a boss battle: the encounter before the fight
// (opening event) and the scene when the boss falls (defeat event). Lines of the commander and the
// boss are typed in unscaled time into two speech windows, advanced by touching the screen, skippable.
#pragma once
#include <array>

#include "core/GlobalParam.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "story/PagedTextTable.h"
#include "story/StoryTexts.h"

namespace lanehop {

class GameObject;
class SettingManerger;
class Text;
class Tween;

class EventControoler final : public Component {
    LANEHOP_COMPONENT(EventControoler)
public:
    // Sound-effect ids played through the scene's sound controller: 0 skip; 1 and 2 the surprise.
    std::array<int, 3> audioClip = {2, 10, 13};
    std::array<const PagedTextTable*, StoryTexts::kBossEventCount> BossOpningTextJP{};
    std::array<const PagedTextTable*, StoryTexts::kBossEventCount> BossEndingTextJP{};
    std::array<Ref<Text>, 2> TextLabel;  // by speaker
    float audioVolume = 1;               // stored "SEVol" / 100, taken when an event starts
    int clickSound = 0;                  // the sound of a touch that advances a line
    Ref<GameObject> endingWindow;        // not used by the boss events
    Ref<GameObject> skipButton;
    // 0 the event display; 1 shown only in the opening event; 2 … 5 battle display hidden meanwhile.
    std::array<Ref<GameObject>, 6> eventObj;
    bool clickActive = false;
    int nowTextNum = 0;
    const PagedTextTable* tmpStringData = nullptr;
    Ref<Text> nameText;
    bool endingFlg = false;  // false: opening event, true: defeat event
    Ref<SettingManerger> setting;
    STEP tmpNextStp = STEP::NONE;
    STEP tmpnowStp = STEP::NONE;
    float cahngeAlpha = 1;    // not used by the boss events
    Ref<GameObject> seenObj;  // not used by the boss events
    bool NoClickFlg = false;  // set by the scene to hold the lines
    float textClickTime = 0;
    Ref<Component> po;  // the heroine's model in the event (its FaceChange)
    float textSpeed = 10;
    std::array<Ref<GameObject>, 2> characterTextWindow;  // by speaker
    Ref<Tween> eventCamera;
    Ref<GameObject> backFeed;  // not used by the boss events
    bool eventFlg = false;     // an event is on screen; touches and the skip act only then

    EventControoler();

    void Awake() override;
    void Update() override;

    void StartOpningEvent();
    void StartDeadEvent();
    void SkipButton();
    void Bikkuri();

    void InstanceText();
    void DoClick();
    void CallShowText();
    void ShowText(int num);
    void CheckEvent();
    void EndOpning();
    void EndEvent();
    void TimescalSet();
    void ClickActiveFlgOn();

    // Letters a line counts for its typing time: every character, tags and line breaks included.
    static int TextLength(const char* text);

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void LineTyped(unsigned serial);
    void PlaySound(int id);
    void SetBGMVolume(float volume);
    void ShowEventObj(int index, bool on);
    unsigned lineSerial_ = 0;  // a finished typing of an earlier line or event is ignored
};

}  // namespace lanehop
