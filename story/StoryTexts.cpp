// story/StoryTexts.cpp — the compiled dialogue tables, looked up by boss battle id.
#include "story/StoryTexts.h"

#include <array>

#include "StoryTextsData.h"
#include "platform/Log.h"

namespace lanehop {

namespace {

namespace t = storytexts;

// The position is the boss battle id, because Pick indexes this list directly. Keep all 16 places
// filled: a shorter list still compiles, but its last entries become null pointers that Pick would
// dereference.
constexpr std::array<const PagedTextTable*, StoryTexts::kBossEventCount> kOpning = {
    &t::BossOpningTextJP_0,  &t::BossOpningTextJP_1,  &t::BossOpningTextJP_2,  &t::BossOpningTextJP_3,
    &t::BossOpningTextJP_4,  &t::BossOpningTextJP_5,  &t::BossOpningTextJP_6,  &t::BossOpningTextJP_7,
    &t::BossOpningTextJP_8,  &t::BossOpningTextJP_9,  &t::BossOpningTextJP_10, &t::BossOpningTextJP_11,
    &t::BossOpningTextJP_12, &t::BossOpningTextJP_13, &t::BossOpningTextJP_14, &t::BossOpningTextJP_15,
};
constexpr std::array<const PagedTextTable*, StoryTexts::kBossEventCount> kEnding = {
    &t::BossEndingTextJP_0,  &t::BossEndingTextJP_1,  &t::BossEndingTextJP_2,  &t::BossEndingTextJP_3,
    &t::BossEndingTextJP_4,  &t::BossEndingTextJP_5,  &t::BossEndingTextJP_6,  &t::BossEndingTextJP_7,
    &t::BossEndingTextJP_8,  &t::BossEndingTextJP_9,  &t::BossEndingTextJP_10, &t::BossEndingTextJP_11,
    &t::BossEndingTextJP_12, &t::BossEndingTextJP_13, &t::BossEndingTextJP_14, &t::BossEndingTextJP_15,
};

// C++ has no zero-length arrays, so this holds one placeholder row.
constexpr PagedTextRow kNoRows[1] = {{"", -1}};
// The explicit count of 0 hides the placeholder; the array constructor would deduce 1 and report
// it as a row. With rows() at 0, InstanceText ends the event at once.
const PagedTextTable kEmpty{"none", kNoRows, 0};

// The returned table has static storage, so EventControoler can keep its address.
const PagedTextTable& Pick(const std::array<const PagedTextTable*, StoryTexts::kBossEventCount>& list,
                           int bossBattleID, const char* what) {
    // Id 15 gets the last table; −1 and 16 fall through to kEmpty.
    if (bossBattleID >= 0 && bossBattleID < StoryTexts::kBossEventCount) return *list[bossBattleID];
    LogWarn("{}: boss battle {} has no dialogue; showing none", what, bossBattleID);
    return kEmpty;
}

}  // namespace

const PagedTextTable& StoryTexts::BossOpningTextJP(int bossBattleID) {
    return Pick(kOpning, bossBattleID, "BossOpningTextJP");
}

const PagedTextTable& StoryTexts::BossEndingTextJP(int bossBattleID) {
    return Pick(kEnding, bossBattleID, "BossEndingTextJP");
}

}  // namespace lanehop
