// story/StoryTexts.h — the dialogue tables of the boss battles, by boss battle id: the encounter before
// the fight and the scene when the boss falls. Speaker 0 is the commander, 1 the boss.
#pragma once
#include "story/PagedTextTable.h"

namespace lanehop {

struct StoryTexts {
    static constexpr int kBossEventCount = 16;
    static constexpr int kCommander = 0;
    static constexpr int kBoss = 1;

    // Outside 0 … 15: an empty table (logged), so a bad id shows no lines instead of reading past.
    static const PagedTextTable& BossOpningTextJP(int bossBattleID);
    static const PagedTextTable& BossEndingTextJP(int bossBattleID);
};

}  // namespace lanehop
