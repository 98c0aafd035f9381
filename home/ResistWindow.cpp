/*
 * Banks a battle's experience first and animates it afterwards. OpenResultWindow adds the area's
 * gain to G::nowExp and stores the sum at once, while tmpGateHP keeps the old figure; a timed
 * coroutine then moves tmpGateHP towards G::nowExp. When the shown figure reaches the need,
 * DoRankUp takes that need off the total and restarts the shown figure from 0, so one gain can
 * give several ranks.
 */
#include "home/ResistWindow.h"

#include <cstdint>
#include <limits>
#include <string>

#include "actors/BattleLinks.h"
#include "core/CoreMath.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Slider.h"
#include "platform/Text.h"

namespace lanehop {

namespace {

using G = GlobalParam;

void SetText(Ref<Text>& t, std::string s) {
    if (Text* text = t.get()) text->text = std::move(s);
}

void Show(Ref<GameObject>& r, bool on) {
    if (GameObject* go = r.get()) go->SetActive(on);
}

// The need never drops to nothing, or the bar would rank up for ever; a bad stored level is
// caught here rather than trusted.
int NextEXP() {
    const int need = GetState::GetNextEXP();
    if (need > 0) return need;
    LogWarn("ResistWindow: the next rank needs {} experience; counting as if it needed 1", need);
    return 1;
}

// Sticks at the int limits instead of overflowing; b has 64 bits so that even the smallest int can
// be passed in negated.
int Sum(int a, std::int64_t b) {
    return ClampInt(SatAdd(a, b), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

}  // namespace

// The step never exceeds d, so the count cannot overshoot: from d = 120 it moves by 10 down to 90,
// then by 5, and below 10 by ones.
int ResistWindow::CountStep(int d) {
    if (d <= 0) return 0;
    if (d < 10) return 1;
    if (d < 100) return 5;
    if (d < 500) return 10;
    if (d < 1000) return 50;
    if (d < 5000) return 100;
    return 500;
}

void ResistWindow::RaiseDifficultLevel() {
    StoredKey level(Key::DifficultLevel);
    StoredKey cleared(Key::ClearDifficultLevel);
    const int now = level.GetInt();
    // A level below the cleared mark changes nothing. With both at 2, both become 3; with both at
    // 5 only the mark rises, to 6, and the next call returns here.
    if (now < cleared.GetInt()) return;
    StoredSettings::Transaction tx;
    cleared.SetInt(now + 1);
    if (now <= 4) level.SetInt(now + 1);
    tx.Commit();
}

void ResistWindow::OpenResultWindow() {
    gameObject().SetActive(true);
    const int gained = GetState::GetEXP(G::areaID);
    // Taken before the gain is added below; otherwise shown figure and total would be equal and
    // there would be nothing to count.
    tmpGateHP = G::nowExp;
    const int need = NextEXP();
    SetText(text[0], std::to_string(G::nowExp) + "/" + std::to_string(need));
    SetText(text[1], std::to_string(std::int64_t(StoredKey(Key::Rank).GetInt()) + 1));
    SetText(text[2], std::to_string(gained));
    ShowBar(G::nowExp, need);
    G::nowExp = Sum(G::nowExp, gained);
    {
        StoredSettings::Transaction tx;
        StoredKey(Key::nowExp).SetInt(G::nowExp);
        if (G::nowStep == G::STEP::GAMECLEAR) RaiseDifficultLevel();
        tx.Commit();
    }
    StartEXPBarCount();
}

void ResistWindow::StartEXPBarCount() {
    StartCoroutine(EXPBarCount());
}

// Has no exit of its own: once caught up it calls EndResult on each tick, and a later change of
// G::nowExp is counted too.
Routine ResistWindow::EXPBarCount() {
    for (;;) {
        co_await WaitForSeconds(kTick);
        if (tmpGateHP == G::nowExp)
            EndResult();
        else
            ShowEXPBar();
    }
}

void ResistWindow::ShowEXPBar() {
    const int d = Sum(G::nowExp, -std::int64_t(tmpGateHP));
    // Never past the total: a value that ran ahead (set from outside) is brought back to it.
    tmpGateHP = d < 0 ? G::nowExp : tmpGateHP + CountStep(d);
    const int need = NextEXP();
    ShowBar(tmpGateHP, need);
    SetText(text[0], std::to_string(tmpGateHP) + "/" + std::to_string(need));
    SoundPlay(14);
    // A step may pass the need: at 98 of 100 with a total of 400 the figure jumps to 108, then
    // restarts from 0 with 300 left, so no experience is lost.
    if (tmpGateHP >= need) DoRankUp();
}

void ResistWindow::DoRankUp() {
    Show(rankUpText, true);
    tmpGateHP = 0;
    // The need is read before the rank is raised, and once more afterwards for the new bar, as it
    // may differ by then.
    G::nowExp = Sum(G::nowExp, -NextEXP());
    StoredSettings::Transaction tx;
    StoredKey(Key::nowExp).SetInt(G::nowExp);
    const int rank = StoredKey(Key::Rank).AddInt(1);
    StoredKey(Key::RericTiket).AddInt(1);
    tx.Commit();
    const int need = NextEXP();
    ShowBar(0, need);
    SetText(text[0], "0/" + std::to_string(need));
    SetText(text[1], std::to_string(std::int64_t(rank) + 1));
    SoundPlay(4);
}

void ResistWindow::EndResult() {
    Show(endButton, true);
}

void ResistWindow::EndButton() {
    SoundPlay(1);
}

void ResistWindow::ShowBar(int value, int maximum) {
    Slider* bar = expSlider.get();
    if (!bar) return;
    bar->maxValue = float(maximum);
    bar->SetValueWithoutNotify(float(value));
    if (Image* fill = expFill.get()) fill->fillAmount = bar->normalizedValue();
}

void ResistWindow::SoundPlay(int id) {
    BattleLinks::SoundPlay(setting.get(), id);
}

void ResistWindow::Register(Operations& ops) {
    ops.Add("OpenResultWindow", &ResistWindow::OpenResultWindow);
    ops.Add("StartEXPBarCount", &ResistWindow::StartEXPBarCount);
    ops.Add("ShowEXPBar", &ResistWindow::ShowEXPBar);
    ops.Add("DoRankUp", &ResistWindow::DoRankUp);
    ops.Add("EndResult", &ResistWindow::EndResult);
    ops.Add("EndButton", &ResistWindow::EndButton);
}

void ResistWindow::Describe(Json& out) const {
    out["tmpGateHP"] = tmpGateHP;
}

}  // namespace lanehop
