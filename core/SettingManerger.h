// core/SettingManerger.h — the scene's hub: every component of a scene reaches the scene's
// controllers, pools, dialogs and shared assets through it. A battle scene fills the battle
// references, the home scene the home ones; the rest stay empty.
#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Transform;
class GameView;
class SoundController;
class GameControoler;
class PoolManerger;
class ADController;
class FloorBuilder;
class YesNoButtonControoler;
class HomeControoler;
class PlayerScript;
class ArarrtControoler;
class TyutorealControoler;
class EventControoler;
class Atlas;
class ParticleSystem;

class SettingManerger final : public Component {
    LANEHOP_COMPONENT(SettingManerger)
public:
    Ref<GameView> gameView;
    Ref<Transform> GameUICanvas;  // parent of world-space HUD widgets
    Ref<SoundController> soundController;
    Ref<GameControoler> gameControoler;
    Ref<PoolManerger> Pool;
    std::vector<Color> buttonColor;  // normal, selected colours of tab buttons
    Ref<ADController> adControoler;
    Ref<FloorBuilder> floorBuilder;
    Ref<Atlas> MaterialAtlas;  // item icons by item ID
    Ref<Atlas> parkAtlas;      // perk icons by perk ID
    std::vector<Color> reartyColor;
    std::vector<std::string> reartyText;
    Ref<YesNoButtonControoler> yesNoButtonControoler;
    Ref<HomeControoler> homeControoler;
    std::string dropMaterial;  // template of an item dropped on the field
    Ref<PlayerScript> playerControoler;
    Ref<ArarrtControoler> ararrtControoler;
    Ref<ParticleSystem> getItemEff;
    Ref<TyutorealControoler> tyutorealControoler;
    std::vector<std::string> difficultText;  // by difficultNum
    Ref<EventControoler> eventControoler;
    std::vector<std::string> kyoukaToolSprite;  // icons of the three upgrade tools

    // The scene's hub, or null when the scene has none.
    static SettingManerger* Find();

    // Entries of a label list, "" outside it (a bad rarity or difficulty never reads past the list).
    static const std::string& Entry(const std::vector<std::string>& list, int index);
    static Color Entry(const std::vector<Color>& list, int index);

    void Describe(Json& out) const override;
};

}  // namespace lanehop
