// hud/GameView.h — the battle screen's display: HP bar and danger flash, level and level-up, the
// intro banners and the start button, the combo counter, damage numbers, the pick-up plate, alert
// banners, the attack warning, camera shakes, and the emergency mission's timer, question and
// rewards. Other layers reach it by operation name through the hub's `gameView`.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Image;
class Light;
class SettingManerger;
class Slider;
class Text;
class Tween;

class GameView final : public Component {
    LANEHOP_COMPONENT(GameView)
public:
    Ref<SettingManerger> setting;
    Ref<Light> floorLight;
    std::vector<Color> floorColor;  // [0] the floor light's start colour
    float defaltfloorLightStringsh = 0;
    Ref<Text> ballCountText;
    Ref<Tween> ballImage;
    std::int64_t tmpPlayerHP = 0;  // the HP shown; counts toward GlobalParam::HP
    Ref<Slider> playerHPSlider;
    Ref<Image> playerHPFill;  // what the bar draws: the slider's share of MaxHP
    Ref<Text> playerHPtext;
    Ref<GameObject> dangarEff;
    Ref<Text> levelText;
    Ref<GameObject> levelUpEff;
    std::array<Ref<GameObject>, 4> gametext;  // intro banner, banner holder, second banner, "go" banner
    Ref<Text> difficultText;
    Ref<GameObject> gamePlayButton;
    Ref<Text> targetButtonText;
    Ref<GameObject> targetChangeButton;
    Ref<Tween> comboTextTween;
    std::array<Ref<Text>, 2> comboCountText;  // count, bonus "+n"
    int tmpComboCount = 0;
    std::vector<Ref<Tween>> cameraTW;
    Ref<Tween> ArrartObj;
    std::vector<std::string> effObj;  // one-shot effect templates
    std::array<Color, 6> textColor;   // damage number colour by text type
    Ref<Tween> GetMaterialInfoPlate;
    Ref<Text> GetMaterialInfoText;
    Ref<Image> getItemIcon;
    std::vector<std::string> colorString;  // opening colour tags by rarity
    Ref<Tween> attackMark;
    Ref<Text> emargencyTimeText;
    Ref<Text> enemyCounterText;
    Ref<Text> enmargencyGuideText;
    std::array<Color, 2> emargencyColor;  // last quarter, time-out
    float addEmargencyTime = 0;
    bool emargencyMissionFealdFlg = false;
    Ref<GameObject> emargencyYesNoWindow;
    Ref<Text> emargencyYesNoWindowText;
    Ref<GameObject> emargencyYesNoWindowButton;
    int yesButtonNum = 0;
    int getEmargencyGiftNum = 0;
    std::vector<Ref<GameObject>> getEmargencyGiftButton;
    Ref<GameObject> getEmargencyClearButton;
    Ref<GameObject> worldCanvas;     // where pooled damage numbers and HP bars are drawn
    Ref<GameObject> meinMenuButton;  // the home screen's menu, when the home scene reuses the plate

    // Font sizes of the damage numbers by text type.
    static constexpr std::array<int, 6> kDamageFontSize = {40, 40, 60, 70, 25, 60};
    // At or below this share of MaxHP the danger flash shows.
    static constexpr double kDangerShare = 0.25;

    void Start() override;
    void Update() override;

    void SetPlayerHPBar();
    void ShowHP();
    void StartShowGameText(int type);
    void StartGame();
    void HideGameText();
    void ShowBallImge(int num, bool effFlg);
    void ShowCombo(bool hitFlg);
    void HideCombo();
    void ComboEff();
    void CameraShakes();
    void CameraShake();
    void ShowDanger();
    void DoLevelUp();
    void HideLevelUp();
    void ShowArrart(int num);
    void HideArrart();
    void HideObj();
    void InstanceEff(int effID, const Vector3& position);
    void ShowDamageText(std::int64_t num, const Vector3& position, int textType);
    void GetMaterial(int dataIndex, const std::vector<std::int64_t>& MaterialData);
    void UseItem();
    void StartHideMaterialGetInfoPlate();
    void HideMaterialGetInfoPlate();
    void ShowAttackMark();
    void HideAttackMark();
    void HitGround(std::string tagStr);
    void OfFloorEff();
    void Yesbbuton();
    void Nobbuton();
    void HideYesNowindow();
    void HideYesNowindow2();
    void HideYesNowindow3();
    void GetEmargencyGift(int num);
    // The battle controller's target-button layout label and the target-change button.
    void SetTargetButtonText(std::string label);
    void ShowTargetChangeButton(bool shown);

    // The bonus text of a combo count ("+5" for one hit, capped at 40 hits, ability 18 on top).
    static std::string ComboBonusText(int count);
    // The next shown HP on the way from shown to target: one step sized by the gap, never past it.
    static std::int64_t StepHP(std::int64_t shown, std::int64_t target);
    // The pick-up plate's text for a picked-up record (an empty text when nothing is said).
    std::string MaterialText(int dataIndex, const std::vector<std::int64_t>& record) const;

    // The commander's lines of the emergency question window.
    static constexpr const char* kEmargencyQuestion = "緊急ミッションが発生した！\n今すぐ出撃するか？";
    static constexpr const char* kEmargencyGoHomeQuestion = "一度帰還して\n準備を整えるか？";
    static constexpr const char* kEmargencyGoHomeLine = "了解。\n帰還して準備を整えよう。";
    static constexpr const char* kEmargencySendOffLine = "よし、このまま出撃だ！\n健闘を祈る。";
    static constexpr const char* kEmargencyRegretLine = "そうか…残念だ。\n今の任務を続けよう。";

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    std::int64_t shownHP_ = -1, shownMaxHP_ = -1;  // the figures on the HP label now
    Routine ShowGameText(int type);
    Routine EmargencyTime();
    void CallFirstDueTutorial();
    void ShowPlate(const std::string& text, const std::string& icon);
    void MaterialTextInto(std::string& out, int dataIndex, const std::vector<std::int64_t>& record) const;
    // The pick-up plate's text and icon name, and the record read from the call: kept from one
    // pick-up to the next.
    std::string plateText_, plateIcon_;
    std::vector<std::int64_t> plateRecord_;
    void SoundPlay(int id);
    static bool Seen(int tutorial);
    static void SetShown(const Ref<GameObject>& go, bool shown);
    static void SetText(const Ref<Text>& t, std::string s);

    bool emargencyTimerRunning_ = false;
    bool startPressed_ = false;
};

}  // namespace lanehop
