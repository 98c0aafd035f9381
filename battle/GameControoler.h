// battle/GameControoler.h — the battle scene's controller: it loads the stage from stored settings,
// dresses the scene, acknowledges the battle's step requests once per frame and runs each step's
// work, and owns the exits of a battle (home, next area, retry, emergency mission) and the target
// buttons' layout.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/GlobalParam.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Light;
class ParticleSystem;
class SettingManerger;
class Tween;
class MaterialWindow;

class GameControoler final : public Component {
    LANEHOP_COMPONENT(GameControoler)
public:
    Ref<ParticleSystem> fog;                     // its colour follows the sky
    std::vector<Color> fogColor;                 // two per sky: entries 2·sky and 2·sky + 1
    Ref<GameObject> moveButton;                  // shown in control style 1
    std::array<Ref<GameObject>, 3> navigateObj;  // [0], [1] control style 0; [2] control style 1
    std::vector<std::string> playerObj;          // templates of player bodies
    Ref<GameObject> playerTF;                    // where a body is placed
    Ref<GameObject> tmpPlayerObj;
    std::vector<std::string> skybox;  // sky material per sky ID 0 … 8
    std::vector<Color> lightColor;    // main light colour per sky ID
    Ref<Light> light;
    std::array<Ref<GameObject>, 2> targetButton;
    float gameStartTime = 0;
    Ref<SettingManerger> setting;
    float addEnemyTime = 0;
    Ref<GameObject> gameOrverObj;
    Ref<Tween> blackSeet;  // full-screen fade; plays when its object becomes active
    bool ButtonFlg = false;
    Ref<MaterialWindow> materialWindow;

    static constexpr int kSkyCount = 9;

    void Awake() override;  // the start sequence
    void Start() override;  // starts the level generator, once every neighbour is awake
    void Update() override;

    void LoadStage();
    void ShowNavigate();
    // She moves no more (down, or in her victory pose): the lane steps and drag hints go.
    void HideMoveControls();
    void PlayerShow();
    void BuildPlayerObj(int num);
    void ChackeAdButton();
    void CallTyutoreal8();
    void BackHomeButton(int type);
    void GoHome();
    void GoFloor();
    void SaveGetItems();
    void OpenGetItemWindow();
    void CloseGetItemWindow();
    void TargetButtonPosChange();
    void ShowTargetButton();

    // The label of a target-button layout 0 … 3; null for any other value.
    static const char* TargetButtonText(int pos);
    // The sky of a battle: the stored sky unless the area or the boss asks for the crimson one.
    static int ChooseSky(int storedSky, int areaID, int difficultNum, int bossBattleID);

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void EnterStep(STEP step);
    void RunStep();
    void GameOverSequence();
    void GameClearSequence();
    void ApplySky(int sky);
    void SetTargetButtonLabel(int pos);
    void PlaySound(int id);
    void ShowPlayer(bool shown);
    GameObject* PlayerObject();

    Ref<GameObject> player_;  // the heroine's object, kept so it can be found while hidden
};

}  // namespace lanehop
