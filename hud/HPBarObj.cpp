/*
 * Keeps an enemy's HP bar in step with its gauge and world point each LateUpdate, and switches its
 * status icons by index, through operations that can be called by name.
 */
#include "hud/HPBarObj.h"

#include "hud/WorldWidget.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Slider.h"

namespace lanehop {

void HPBarObj::LateUpdate() {
    if (Slider* s = gauge.get())
        if (Image* f = fill.get()) f->fillAmount = s->normalizedValue();
    FollowWorldPoint(gameObject());
}

void HPBarObj::ResetIcon() {
    for (auto& icon : stateIcon)
        if (GameObject* go = icon.get()) go->SetActive(false);
}

void HPBarObj::SetIcon(int num, bool shown) {
    // Checked here once for both ShowIcon and HideIcon; an index equal to the icon count is
    // already refused.
    if (num < 0 || std::size_t(num) >= stateIcon.size()) {
        LogWarn("HPBarObj: no status icon {} (there are {})", num, stateIcon.size());
        return;
    }
    if (GameObject* go = stateIcon[std::size_t(num)].get()) go->SetActive(shown);
}

void HPBarObj::ShowIcon(int num) {
    SetIcon(num, true);
}

void HPBarObj::HideIcon(int num) {
    SetIcon(num, false);
}

void HPBarObj::Register(Operations& ops) {
    ops.Add("ResetIcon", &HPBarObj::ResetIcon);
    ops.Add("ShowIcon", &HPBarObj::ShowIcon);
    ops.Add("HideIcon", &HPBarObj::HideIcon);
}

}  // namespace lanehop
