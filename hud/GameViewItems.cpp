// The floating damage numbers and the pick-up plate of the battle HUD.
#include <charconv>
#include <string>

#include "battle/GenericPool.h"
#include "battle/PoolManerger.h"
#include "core/GlobalParam.h"
#include "core/MaterialDataList.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "hud/DamageTextScaler.h"
#include "hud/GameView.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {
// A field beyond the end of a short record reads as 0, so callers need not check the record's
// length.
std::int64_t At(const std::vector<std::int64_t>& r, int i) {
    return i >= 0 && std::size_t(i) < r.size() ? r[std::size_t(i)] : 0;
}

// Returns a reference, so the fallback for an index out of range must be a static string that
// outlives the call.
const std::string& Tag(const std::vector<std::string>& tags, std::int64_t i) {
    static const std::string none;
    return i >= 0 && std::size_t(i) < tags.size() ? tags[std::size_t(i)] : none;
}
}  // namespace

// Takes a pooled object, dresses it by text type and launches it. The check on textType keeps the
// lookups in textColor and kDamageFontSize, six entries each, in range. A num of zero or less
// shows nothing, even for type 5, whose text does not use the number.
void GameView::ShowDamageText(std::int64_t num, const Vector3& position, int textType) {
    if (num <= 0 || textType < 0 || textType > 5) return;
    SettingManerger* s = setting.get();
    PoolManerger* pools = s ? s->Pool.get() : nullptr;
    if (!pools) {
        LogDebug("ShowDamageText: the scene has no pools");
        return;
    }
    bool second = textType == 2 || textType == 5;
    PoolableObject* placed = second ? pools->InstangeObj5(position) : pools->InstangeObj1(position, 0);
    if (!placed) return;
    // The default for types 1 and 3: a slow, straight rise. Types 0 and 4 are thrown up with a
    // random sideways drift, 4 more weakly.
    Vector3 velocity(0, 0.5f, 0);
    switch (textType) {
        case 0:
            velocity = Vector3(Random::Range(-5.6f, 5.6f), Random::Range(8.5f, 16.5f), 0);
            break;
        case 2:
        case 5:
            velocity = Vector3(0, 2, -1);
            break;
        case 4:
            velocity = Vector3(Random::Range(-3.6f, 3.6f), Random::Range(4.5f, 8.5f), 0);
            break;
        default:
            break;
    }
    if (Text* t = placed->text.get()) {
        t->text = textType == 5 ? "+20" : GlobalParam::GEtNum(num);
        t->color = textColor[std::size_t(textType)];
        t->fontSize = kDamageFontSize[std::size_t(textType)];
    }
    // Assigned rather than added, so any speed left from the pooled object's previous use is
    // replaced.
    if (Rigidbody* rb = placed->rb.get()) rb->velocity = velocity;
    if (auto* scaler = placed->gameObject().GetComponent<DamageTextScaler>()) scaler->Follow();
    if (textType == 1) CameraShake();
}

// Convenience form that returns a new string; GetMaterial calls MaterialTextInto directly to reuse
// its buffer.
std::string GameView::MaterialText(int dataIndex, const std::vector<std::int64_t>& r) const {
    std::string text;
    MaterialTextInto(text, dataIndex, r);
    return text;
}

// Written piece by piece into out, so a kept buffer takes a pick-up's text without allocating.
void GameView::MaterialTextInto(std::string& out, int dataIndex, const std::vector<std::int64_t>& r) const {
    // A dataIndex of -1 marks a pick-up that could not be taken: the text then opens with a
    // refusal line and ends with the "could not get" wording.
    const bool kept = dataIndex != -1;
    const std::int64_t id = At(r, kRecID);
    const std::int64_t atk = At(r, kRecATK);
    auto number = [&out](std::int64_t n) {
        // The longest 64-bit value has 20 characters with its sign, so to_chars always fits. It
        // writes no terminator; the append works from the end pointer.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    if (atk == kKyoukaToolATK) {
        // Tool ids 0 to 2 stand for levels 1 to 3: id 0 reads "Lv1" in colour tag 2. For other ids
        // nothing is appended.
        if (id < 0 || id > 2) return;
        out.append(Tag(colorString, id + 2)).append("改造ツールLv");
        number(id + 1);
        out.append("</color>を手に入れた！");
        return;
    }
    std::string_view name;
    std::int64_t rearty = 0, level = 0;
    const char* refusal = "";
    if (atk == kSkillPickUpATK) {
        // Skill records hold rarity and level at positions 14 and 16, not at the kRecRearty and
        // kRecLevel positions that equipment uses.
        rearty = At(r, 14);
        level = At(r, 16);
        name = PlayerData::SkillNameJp[int(id)];
        refusal = "<color=#ff0000>これ以上スキルを持てません！</color>\n";
    } else {
        rearty = At(r, kRecRearty);
        level = At(r, kRecLevel);
        name = ItemData::ItemNameJp[int(id)];
        refusal = "<color=#ff0000>これ以上装備品を持てません！</color>\n";
    }
    if (!kept) out.append(refusal);
    out.append(Tag(colorString, rearty)).append("Lv.");
    number(level);
    out.append(" ").append(name);
    out.append(kept ? "</color>を手に入れた！" : "</color>を手に入れることはできなかった!");
}

// Opens the plate for GetMaterial and UseItem alike and starts its closing sequence: two seconds
// up, then StartHideMaterialGetInfoPlate, then HideMaterialGetInfoPlate half a second later.
void GameView::ShowPlate(const std::string& text, const std::string& icon) {
    if (Tween* plate = GetMaterialInfoPlate.get()) {
        // The last hide left the plate inactive, so it is activated before its tween restarts.
        plate->gameObject().SetActive(true);
        plate->Restart();
    }
    // Copied, not handed over: the label's own buffer is reused from one pick-up to the next.
    if (Text* t = GetMaterialInfoText.get()) t->text = text;
    if (Image* img = getItemIcon.get()) img->sprite = icon;
    // A new pick-up during the closing half second keeps the plate up.
    CancelInvoke("HideMaterialGetInfoPlate");
    // Without this, a pick-up 1.5 s after another would be closed by the older timer after only
    // half a second.
    CancelInvoke("StartHideMaterialGetInfoPlate");
    Invoke("StartHideMaterialGetInfoPlate", 2);
}

// The ATK field doubles as the kind of record: two reserved values mark tools and skills, and
// anything else is treated as equipment. The kind decides the icon here and the wording in
// MaterialTextInto.
void GameView::GetMaterial(int dataIndex, const std::vector<std::int64_t>& r) {
    const std::int64_t id = At(r, kRecID);
    const std::int64_t atk = At(r, kRecATK);
    // Cleared first because some paths set no icon, such as a skill or an id outside the table;
    // they would otherwise show the previous pick-up's icon.
    plateIcon_.clear();
    std::int64_t rearty = At(r, kRecRearty);
    SettingManerger* s = setting.get();
    if (atk == kKyoukaToolATK) {
        if (s && id >= 0 && id <= 2) plateIcon_ = SettingManerger::Entry(s->kyoukaToolSprite, int(id));
    } else if (atk == kSkillPickUpATK) {
        rearty = At(r, 14);  // a skill record keeps its rarity further on
    } else if (id >= 0 && id < ItemData::ItemDatas.rows()) {
        char digits[24];
        // The sprite name is the prefix plus the table's number, so an icon value of 12 gives
        // "ItemIcon12".
        plateIcon_.append("ItemIcon")
            .append(
                digits,
                std::to_chars(digits, digits + sizeof digits, ItemData::ItemDatas(int(id), kItemIcon)).ptr);
    }
    // MaterialTextInto only appends, so the kept buffer must be emptied here.
    plateText_.clear();
    MaterialTextInto(plateText_, dataIndex, r);
    ShowPlate(plateText_, plateIcon_);
    // Rarity 4 and above gets sound 8, the rest sound 7.
    SoundPlay(rearty > 3 ? 8 : 7);
}

// Uses entry 3 of the tool sprites, the one after the three tool levels.
void GameView::UseItem() {
    SettingManerger* s = setting.get();
    ShowPlate("<color=#ffCC00>ジェットコーラ</color>を使った！",
              s ? SettingManerger::Entry(s->kyoukaToolSprite, 3) : std::string());
}

void GameView::StartHideMaterialGetInfoPlate() {
    if (Tween* plate = GetMaterialInfoPlate.get()) plate->PlayBackwards();
    // Drops a hide that is already pending, so the backwards tween gets its full half second.
    CancelInvoke("HideMaterialGetInfoPlate");
    Invoke("HideMaterialGetInfoPlate", 0.5f);
}

void GameView::HideMaterialGetInfoPlate() {
    if (Tween* plate = GetMaterialInfoPlate.get()) plate->gameObject().SetActive(false);
    // During battle the work ends with hiding the plate. On the title step the home screen also
    // gets its menu button back and the ad operation is called.
    if (GlobalParam::nowStep != STEP::TITLE) return;
    SetShown(meinMenuButton, true);
    SettingManerger* s = setting.get();
    if (Object* ad = s ? s->adControoler.object() : nullptr) CallOperationOn(ad, "ShowAd");
}

}  // namespace lanehop
