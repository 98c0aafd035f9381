// hud/HPBarObj.h — an enemy's HP bar: it stands over the point its enemy moves it to and holds one
// icon per status effect. The bar's gauge is the Slider below it, which the enemy sets.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace lanehop {

class Image;
class Slider;

class HPBarObj final : public Component {
    LANEHOP_COMPONENT(HPBarObj)
public:
    std::vector<Ref<GameObject>> stateIcon;
    Ref<Slider> gauge;  // set by the enemy
    Ref<Image> fill;    // drawn at the gauge's share

    void LateUpdate() override;

    void ResetIcon();
    void ShowIcon(int num);
    void HideIcon(int num);

    static void Register(Operations& ops);

private:
    void SetIcon(int num, bool shown);
};

}  // namespace lanehop
