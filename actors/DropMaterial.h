// actors/DropMaterial.h — an item that drops: on the lane from a kill, from a float unit's treasure,
// from the home treasure box or an emergency gift. It decides between an upgrade tool and a piece of
// equipment, books it (the battle's picked-up list, or the owned slots at home) and lets the HUD show it.
#pragma once
#include <cstdint>

#include "core/MaterialDataList.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace lanehop {

class ParticleSystem;
class SettingManerger;

class DropMaterial final : public Component {
    LANEHOP_COMPONENT(DropMaterial)
public:
    Ref<SettingManerger> setting;
    Ref<ParticleSystem> particle;
    ItemRecord itemData{};  // the 17 values the HUD shows
    int tmpDataIndex = -1;  // entry of the picked-up list (or owned slot at home); -1: refused
    // A drop on the lane flies to her and goes; one that belongs to a float unit stays (0).
    float flyTime = 0;

    void Awake() override;
    void Update() override;

    void InstanceDropITem(int torejyarBoxRearty);
    void GetMaterialEff();

    // Whether the draw `a` (0 … 99) of quality `q` gives an upgrade tool in the current area.
    static bool IsKyoukaToolDrop(int q, int a);
    // Tool grade 0 … 2 from the draw `b` (0 … 99).
    static int KyoukaToolGrade(int q, int b);
    // Whether one more piece of equipment fits beside the owned items and the ones already picked up
    // (tools take no slot; an item that the automatic sale will sell needs none either).
    static bool HasRoomFor(int rearty);

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    bool booked_ = false;
    float flown_ = 0;
};

}  // namespace lanehop
