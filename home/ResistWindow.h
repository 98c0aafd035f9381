// home/ResistWindow.h — the result panel at the end of a battle: it adds the area's experience to
// the stored total, counts the bar up to it in small timed steps, ranks the player up each time the
// bar fills, raises the stored difficulty level after a clear, and shows its end button once the
// count has caught up.
#pragma once
#include <array>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace lanehop {

class SettingManerger;
class Slider;
class Text;
class Image;

class ResistWindow final : public Component {
    LANEHOP_COMPONENT(ResistWindow)
public:
    std::array<Ref<Text>, 3> text;  // 0 experience shown and needed, 1 rank, 2 experience earned
    Ref<Slider> expSlider;
    Ref<Image> expFill;  // what the bar draws: the slider's share of the need
    int tmpGateHP = 0;   // the experience shown
    Ref<GameObject> endButton;
    Ref<GameObject> rankUpText;
    Ref<SettingManerger> setting;

    static constexpr float kTick = 0.01f;

    void OpenResultWindow();
    void StartEXPBarCount();
    void ShowEXPBar();
    void DoRankUp();
    void EndResult();
    void EndButton();

    // How far one count-up step moves the shown value when it is d behind.
    static int CountStep(int d);
    // The stored difficulty level after a clear: "DifficultLevel" rises by one up to 5 and
    // "ClearDifficultLevel" stays one above it.
    static void RaiseDifficultLevel();

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    Routine EXPBarCount();
    void ShowBar(int value, int maximum);
    void SoundPlay(int id);
};

}  // namespace lanehop
