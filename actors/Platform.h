// actors/Platform.h — one float unit: its beat-pulse tweens, the pick-up it may carry, and the clear
// panel the first unit laid after the battle is won carries.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;
class SettingManerger;
class Tween;
class platformMover;

class Platform final : public Component {
    LANEHOP_COMPONENT(Platform)
public:
    std::array<Ref<GameObject>, 8> item;  // pick-ups 0 … 6 ("Item0" … "Item6"), 7 the treasure box
    Ref<platformMover> pmv;               // only on units tagged "Moving"
    std::string clearPanel = "ClearPanel";
    bool clearPanelFlg = false;
    Ref<SettingManerger> setting;
    Ref<GameObject> tmpObj;  // the clear panel made
    std::vector<Ref<Tween>> TW;
    int itemID = -1;
    std::vector<Ref<GameObject>> itemPos;  // where a pick-up may stand
    int beatIndex = -1;                    // which unit of the battle this is, 0 first; -1 idle

    void Awake() override;

    void PlayTD();
    void GetItem();
    void ShowClearPanel();
    // The heroine landed here; airHike: nothing was under her feet.
    void Hit(bool airHike);

    static void Register(Operations& ops);
    void Describe(Json& out) const override;
};

}  // namespace lanehop
