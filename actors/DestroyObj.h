// actors/DestroyObj.h — the home screen's treasure box: thrown in, it opens after half a second and
// pops out gems, a healing drink or a piece of equipment, then goes.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;
class ParticleSystem;
class Rigidbody;
class SettingManerger;

class DestroyObj final : public Component {
    LANEHOP_COMPONENT(DestroyObj)
public:
    static constexpr int kGemPop = 1;
    static constexpr int kHealPop = 3;
    static constexpr int kEquipmentPop = 4;
    static constexpr int kPopGems = 25;

    Ref<ParticleSystem> destroyEff;
    Ref<SettingManerger> setting;
    Ref<Rigidbody> rigitBody;
    std::vector<std::string> torejyarItem;  // pop-out templates by kind (1 gems, 3 a drink)
    int objNum = 0;
    bool getTorejyarFlg = false;
    Ref<GameObject> openTorejyarSprite;
    int torejyarBoxRearty = 0;
    std::array<int, 3> tmpObjNum{-1, -1, -1};
    int hitCount = 0;
    bool itemDropFlg = false;
    int ShowCount = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OpenTorejyar();
    void InstanceObj();
    void CallGetItem();

    // Kind 0 … 4 of the draw `a` (0 … 99); 0 and 2 give nothing.
    static int PopKind(int a);

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    int draws_ = 0;
};

}  // namespace lanehop
