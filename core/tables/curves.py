#!/usr/bin/env python3
"""Authoring script for the balance tables: writes every CSV of this folder from the curves below.

The CSVs are the source the build compiles; this script is how they were made. Retune a constant here,
run `python3 core/tables/curves.py` from the repository root, then rebuild and run the table tests
(`test_core --gtest_filter='Tables*'`). Hand edits to a CSV are lost when the script runs again.
"""
import csv
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
AREAS = 100


def write(name, header, rows):
    assert all(len(r) == len(header) for r in rows), name
    with open(os.path.join(HERE, name), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        for r in rows:
            w.writerow([int(v) for v in r])


def geo(anchors, a):
    """Piecewise geometric interpolation through (area, value) anchors: a steady percentage rise."""
    for (a0, v0), (a1, v1) in zip(anchors, anchors[1:]):
        if a0 <= a <= a1:
            t = (a - a0) / (a1 - a0)
            return v0 * (v1 / v0) ** t
    raise ValueError(a)


def lin(anchors, a):
    for (a0, v0), (a1, v1) in zip(anchors, anchors[1:]):
        if a0 <= a <= a1:
            return v0 + (v1 - v0) * (a - a0) / (a1 - a0)
    raise ValueError(a)


# ---------------------------------------------------------------------------------------------
# Enemies. Rows 0 … 26 fight in waves, 27 … 29 are minions, 30 … 38 boss bodies.
# Fields: hp%, atk%, speed, stance, interval, stop, kind, shotSpeed, muzzle, life, range, ahead,
#         aura, auraPower, knockBack, exp%, aim, recover, bias, hitEff, atkSound, deathSound, counts
E = {}
def enemy(i, *v):
    # the move pattern of every enemy is the row of its own ID
    assert len(v) == 23, i
    E[i] = [i, v[0], v[1], i] + list(v[2:])

# (an enemy's attack % grows with the first area of its window, up to half again by area 99: the late
# areas hit harder; the walker 0 and the heavy 18 are fixed rows)
#      hp   atk  spd st int stop kind shot  muz  life range ahd aura ap kb   exp  aim rc bias hit as ds cnt
enemy(0, 30, 60, 125, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 30, 25, 0, 0, 0, 0, 0, 38, 20)  # weakest walker
enemy(1, 25, 55, 165, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 35, 25, 0, 0, 0, 0, 0, 38, 20)  # quick walker
enemy(2, 60, 80, 110, 1, 150, 0, 0, 0, 0, 0, 300, 0, -1, 0, 40, 50, 0, 0, 400, 0, 20, 38, 30)  # brawler
enemy(3, 45, 70, 130, 1, 200, 45, 1, 2500, 150, 300, 4500, 0, -1, 0, 30, 40, 0, 0, 300, 1, 21, 38, 25)  # rifleman
enemy(4, 40, 60, 130, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 30, 35, 0, 0, 200, 0, 0, 38, 20)  # weaver
enemy(5, 55, 110, 150, 1, 120, 0, 0, 0, 0, 0, 300, 0, -1, 0, 45, 50, 0, 1, 800, 0, 20, 38, 30)  # charger
enemy(6, 35, 70, 120, 2, 250, 40, 2, 2000, 300, 400, 5000, 0, -1, 0, 20, 40, 0, 0, 1000, 1, 21, 39, 25)  # bat
enemy(7, 40, 75, 100, 2, 220, 40, 3, 2200, 350, 400, 5000, 0, -1, 0, 20, 45, 0, 0, 1200, 1, 21, 39, 25)  # looper
enemy(8, 50, 85, 140, 2, 200, 35, 2, 2400, 300, 400, 4500, 0, -1, 0, 20, 55, 0, 0, 1400, 1, 21, 39, 25)  # hornet
enemy(9, 75, 80, 100, 1, 250, 50, 1, 2000, 150, 300, 6000, 0, -1, 0, 30, 60, 0, 0, 1500, 1, 21, 38, 30)  # gunner
enemy(10, 70, 135, 90, 1, 350, 60, 10, 3500, 200, 300, 7000, 0, -1, 0, 30, 70, 0, 0, 2000, 1, 22, 38, 30)  # sniper
enemy(11, 90, 105, 100, 1, 300, 50, 12, 2200, 200, 350, 6000, 0, -1, 0, 30, 75, 0, 0, 2200, 1, 21, 38, 30)  # spreader
enemy(12, 150, 100, 90, 1, 200, 0, 0, 0, 0, 0, 350, 0, -1, 0, 50, 110, 0, 1, 2500, 2, 20, 36, 50)  # shield bearer
enemy(13, 120, 130, 100, 1, 300, 55, 4, 1800, 250, 400, 6500, 0, -1, 0, 40, 100, 0, 1, 2600, 1, 22, 36, 40)  # mortar
enemy(14, 80, 120, 150, 2, 220, 45, 9, 2600, 250, 350, 6000, 0, -1, 0, 25, 90, 3, 0, 2800, 1, 21, 39, 30)  # scatter flyer
enemy(15, 100, 145, 135, 1, 150, 0, 0, 0, 0, 0, 300, 0, -1, 0, 45, 95, 0, 1, 3000, 0, 20, 38, 35)  # raider
enemy(16, 110, 165, 110, 1, 280, 55, 5, 2000, 300, 350, 6500, 0, -1, 0, 40, 115, 0, 1, 3200, 1, 22, 36, 40)  # grenadier
enemy(17, 130, 180, 100, 1, 260, 60, 7, 1500, 300, 500, 7000, 0, 2, 20, 40, 130, 0, 1, 3400, 1, 23, 36, 45)  # homing caster
enemy(18, 1000, 225, 100, 1, 0, 50, 0, 0, 0, 0, 3500, 0, -1, 0, 70, 1000, 0, 2, 0, 0, 28, 36, 250)  # heavy
enemy(19, 1200, 270, 90, 1, 300, 60, 8, 0, 350, 200, 6000, 0, -1, 0, 70, 1100, 0, 2, 5000, 2, 24, 36, 250)  # laser heavy
enemy(20, 1500, 255, 80, 1, 350, 65, 4, 1600, 400, 400, 7000, 0, -1, 0, 80, 1300, 0, 2, 6000, 2, 22, 36, 300)  # siege heavy
enemy(21, 400, 170, 120, 1, 250, 50, 6, 0, 200, 0, 5000, 0, -1, 0, 50, 400, 0, 1, 4000, 2, 23, 37, 80)  # summoner
enemy(22, 500, 200, 110, 1, 220, 55, 11, 1800, 300, 500, 6500, 0, -1, 0, 50, 450, 0, 1, 4200, 1, 23, 37, 90)  # warlock
enemy(23, 650, 225, 100, 1, 260, 60, 8, 0, 350, 250, 6500, 0, -1, 0, 60, 550, 0, 2, 4500, 2, 24, 37, 100)  # sentinel
enemy(24, 200, 120, 140, 2, 250, 40, 3, 2400, 250, 400, 5500, 0, 0, 30, 40, 170, 0, 1, 3500, 1, 21, 39, 50)  # aura drone
enemy(25, 180, 165, 150, 1, 200, 50, 9, 2800, 250, 350, 6000, 0, -1, 0, 40, 160, 0, 1, 3600, 1, 26, 38, 45)  # howler
enemy(26, 240, 195, 130, 1, 220, 55, 11, 2000, 300, 500, 6500, 0, 1, 25, 40, 200, 0, 1, 3800, 1, 27, 38, 55)  # shrieker
enemy(27, 20, 50, 170, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 30, 0, 0, 0, 0, 0, 0, 38, 10)  # swarm minion
enemy(28, 35, 60, 150, 1, 150, 0, 0, 0, 0, 0, 300, 0, -1, 0, 30, 0, 0, 0, 0, 0, 20, 38, 10)  # biter minion
enemy(29, 45, 70, 120, 2, 220, 40, 2, 2200, 250, 350, 5000, 0, -1, 0, 25, 0, 0, 0, 0, 1, 21, 39, 10)  # spitter minion
# Boss bodies: hp% is of the boss area's HP base; attacks come from the boss's patterns.
#       hp    atk spd st int stop kind shot muz life range ahd aura ap kb  exp  aim rc bias hit as ds cnt
enemy(30, 3000, 155, 130, 1, 0, 75, 0, 0, 850, 300, 0, 0, -1, 0, 0, 3000, 10, 2, 0, 0, 25, 37, 0)
enemy(31, 4200, 200, 125, 1, 0, 75, 0, 0, 900, 300, 0, 0, -1, 0, 0, 3200, 10, 2, 0, 0, 25, 37, 0)
enemy(32, 5000, 210, 120, 1, 0, 80, 0, 0, 950, 300, 0, 0, -1, 0, 0, 3400, 10, 3, 0, 0, 25, 37, 0)
enemy(33, 9000, 220, 115, 1, 0, 80, 0, 0, 900, 300, 0, 0, 2, 30, 0, 3600, 10, 3, 0, 0, 25, 37, 0)
enemy(34, 7000, 230, 140, 1, 0, 75, 0, 0, 850, 300, 0, 0, -1, 0, 0, 3800, 10, 2, 0, 0, 25, 37, 0)
enemy(35, 10000, 240, 130, 1, 0, 80, 0, 0, 1000, 300, 0, 0, -1, 0, 0, 4000, 10, 3, 0, 0, 25, 37, 0)
enemy(36, 10500, 250, 135, 1, 0, 85, 0, 0, 1100, 300, 0, 0, 0, 40, 0, 4500, 10, 3, 0, 0, 25, 37, 0)
enemy(37, 14000, 200, 140, 1, 0, 80, 0, 0, 1000, 300, 0, 0, -1, 0, 0, 3000, 10, 3, 0, 0, 25, 37, 0)
enemy(38, 30000, 260, 145, 1, 0, 85, 0, 0, 1200, 300, 0, 0, 1, 40, 0, 5000, 10, 3, 0, 0, 25, 37, 0)

ENEMY_HEADER = ["id", "hpPar", "atkPar", "moveID", "moveSpeed", "attackStance", "attackInterval",
                "stopDistance", "attackKind", "shotSpeedX100", "muzzleHeightX100", "shotLifeX100",
                "attackRangeX100", "spawnAhead", "auraID", "auraPower", "knockBackX100", "expPar",
                "aimOffset", "knockRecover", "spawnBias", "hitEffect", "attackSound", "deathSound",
                "countsAsKill"]

# Move patterns: up to three (type, speed %, duration x100 s, chance %) entries; chances add to 100.
M = {
    0: [(1, 100, 10000, 100)],
    1: [(1, 100, 250, 75), (2, 150, 35, 25)],
    2: [(11, 100, 400, 70), (1, 100, 150, 30)],
    3: [(11, 100, 300, 60), (2, 120, 60, 40)],
    4: [(5, 100, 400, 100)],
    5: [(7, 100, 600, 60), (11, 120, 300, 40)],
    6: [(9, 100, 300, 60), (11, 100, 300, 40)],
    7: [(10, 100, 400, 35), (11, 100, 300, 65)],  # a long loop carries it off the lane
    8: [(8, 100, 300, 50), (11, 100, 300, 50)],
    9: [(11, 100, 400, 70), (2, 100, 80, 30)],
    10: [(11, 100, 500, 80), (13, 100, 100, 20)],
    11: [(11, 100, 400, 70), (3, 100, 150, 30)],
    12: [(11, 100, 500, 80), (1, 100, 200, 20)],
    13: [(11, 100, 400, 75), (12, 80, 100, 25)],
    14: [(5, 100, 250, 40), (11, 100, 300, 60)],
    15: [(6, 100, 400, 50), (11, 130, 300, 50)],
    16: [(11, 100, 400, 70), (2, 100, 80, 30)],
    17: [(11, 100, 450, 80), (12, 60, 100, 20)],
    18: [(11, 100, 500, 80), (1, 100, 200, 20)],
    19: [(11, 100, 500, 80), (3, 100, 150, 20)],
    20: [(11, 100, 500, 85), (12, 50, 150, 15)],
    21: [(11, 100, 400, 70), (12, 80, 120, 30)],
    22: [(11, 100, 400, 70), (2, 120, 80, 30)],
    23: [(11, 100, 500, 80), (13, 100, 100, 20)],
    24: [(9, 100, 300, 50), (11, 100, 300, 50)],
    25: [(11, 100, 350, 60), (7, 100, 400, 40)],
    26: [(11, 100, 400, 65), (8, 100, 300, 35)],
    27: [(6, 100, 10000, 100)],
    28: [(11, 100, 300, 70), (1, 120, 200, 30)],
    29: [(9, 100, 300, 40), (11, 100, 300, 60)],
    30: [(14, 300, 200, 50), (13, 100, 150, 15), (10, 170, 100, 35)],
    31: [(14, 250, 200, 55), (12, 80, 150, 15), (3, 150, 150, 30)],
    32: [(14, 280, 250, 60), (5, 120, 200, 40)],
    33: [(14, 200, 250, 60), (13, 100, 150, 20), (2, 150, 80, 20)],
    34: [(14, 320, 200, 50), (10, 150, 150, 30), (9, 120, 150, 20)],
    35: [(14, 260, 250, 60), (3, 150, 150, 25), (12, 80, 100, 15)],
    36: [(14, 300, 200, 55), (8, 150, 150, 25), (13, 100, 100, 20)],
    37: [(14, 280, 200, 50), (10, 170, 150, 30), (13, 100, 150, 20)],
    38: [(14, 320, 200, 50), (10, 180, 150, 25), (8, 160, 150, 25)],
}

# Bosses: three attack patterns (kind, distance, template, shot speed x100, multiplier x100, delay x100),
# pattern chances, minions (id, chance) x 3, spawn interval, attempts, body, area, music, max minions.
BOSS_BODY = [30, 31, 32, 33, 34, 35, 36, 37, 30, 31, 32, 33, 34, 35, 36, 38]
BOSS_AREA = [17, 31, 45, 59, 73, 86, 99, 0, 12, 24, 36, 48, 60, 72, 85, 99]
BOSS_MUSIC = [6, 7, 8, 6, 7, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10]
BOSS_NORMAL = {
    # boss 0 fights on area 17: minions 3 at 35 %, 9 at 65 %; every 10 s two attempts; at most 3
    0: [(0, 6, -1, -1, 0, 40), (10, 50, 0, 5000, 50, 90), 55, (7, 60, 1, 3000, 25, 140), 30,
        [(3, 35), (9, 65), (2, 0)], 10, 2, 3],
    1: [(0, 7, -1, -1, 10, 50), (12, 55, 0, 4000, 40, 100), 50, (8, 70, 2, 0, 60, 200), 35,
        [(27, 50), (28, 30), (6, 20)], 10, 2, 4],
    2: [(0, 8, -1, -1, 20, 60), (9, 55, 1, 3500, 30, 90), 50, (11, 60, 2, 2500, 40, 150), 40,
        [(28, 40), (29, 40), (8, 20)], 9, 2, 4],
    3: [(12, 55, 0, 3000, 30, 80), (8, 60, 1, 0, 50, 200), 45, (6, 50, 0, 0, 0, 200), 35,
        [(27, 60), (29, 30), (12, 10)], 12, 3, 5],
    4: [(10, 60, 0, 4500, 40, 80), (11, 55, 1, 3000, 35, 100), 50, (8, 70, 2, 0, 70, 220), 40,
        [(29, 50), (14, 30), (24, 20)], 9, 2, 4],
    5: [(0, 8, -1, -1, 40, 60), (12, 60, 1, 3500, 45, 110), 50, (8, 75, 2, 0, 80, 220), 45,
        [(27, 0), (28, 0), (29, 0)], 10, 0, 0],   # fights alone
    6: [(0, 9, -1, -1, 50, 60), (7, 65, 1, 3500, 50, 120), 45, (8, 80, 2, 0, 100, 240), 50,
        [(27, 40), (28, 30), (29, 30)], 8, 3, 5],
    7: [(10, 60, 0, 4500, 40, 80), (8, 70, 2, 0, 70, 200), 40, (11, 60, 1, 3500, 60, 150), 45,
        [(27, 50), (28, 25), (29, 25)], 8, 2, 4],
}


def boss_row(b):
    base = BOSS_NORMAL[b if b < 8 else b - 8]
    p0, p1, c1, p2, c2, minions, interval, attempts, maxMinions = base
    row = list(p0) + [0] + list(p1) + [c1] + list(p2) + [c2]
    for mid, par in minions:
        row += [mid, par]
    row += [interval, attempts, BOSS_BODY[b], BOSS_AREA[b], BOSS_MUSIC[b], maxMinions]
    if b >= 8:
        # the inferno rematches hit harder and call one more minion at a time
        for col in (4, 11, 18):
            row[col] = row[col] + 20
        if maxMinions > 0:
            row[32] = maxMinions + 1
        else:
            # only the normal game's proud boss fights alone; her rematch brings a swarm
            row[21:29] = [27, 40, 28, 30, 29, 30, 10, 2]
            row[32] = 3
    return row


# ---------------------------------------------------------------------------------------------
# Areas. Telling rows (0, 12, 99) anchor every curve; between them values rise geometrically.
HP = [(0, 50), (12, 127), (99, 9713)]
ATK = [(0, 10), (12, 25), (99, 493)]
KILL_EXP = [(0, 5), (12, 9), (99, 120)]
UNREAD2 = [(0, 5), (12, 7), (99, 37)]
DROP = [(0, 28), (12, 39), (99, 9)]
REF_DPS = [(0, 25), (12, 63), (99, 4856)]
TOUGH = [(0, 195), (12, 980), (99, 10005)]
# the inferno's enemies and their numbers climb most between areas 12 and 45, while she fits the inferno's
# gear and upgrades; from there to the end they rise slowly, about as her level does
HP_INF = [(0, 16000), (12, 23000), (45, 58000), (99, 78500)]
# inferno attack climbs fast after area 12, where the inferno's armour twins start to arrive
ATK_INF = [(0, 500), (12, 850), (24, 2500), (99, 3175)]
# the inferno pays her levels slowly until its last stretch (its kills pay far more than the normal
# game's, and every level adds 5 % to her attack and HP)
KILL_EXP_INF = [(0, 200), (12, 263), (80, 340), (99, 783)]
# fewer inferno drops in its middle: every drop is gems for the workshop and a roll at a better rarity
DROP_INF = [(0, 24), (12, 24), (45, 10), (99, 15)]
REF_DPS_INF = [(0, 3895), (12, 5089), (99, 16780)]
TOUGH_INF = [(0, 3875), (12, 5125), (45, 7400), (99, 8090)]
INFERNO_BOSS = {0: 7, 12: 8, 24: 9, 36: 10, 48: 11, 60: 12, 72: 13, 85: 14, 99: 15}

# When each wave enemy joins the areas (first, last).
WINDOW = {0: (0, 99), 1: (1, 99), 2: (3, 60), 3: (5, 70), 4: (2, 50), 5: (8, 99), 6: (10, 75),
          7: (15, 90), 8: (20, 99), 9: (0, 99), 10: (25, 99), 11: (30, 99), 12: (18, 99), 13: (35, 99),
          14: (40, 99), 15: (45, 99), 16: (50, 99), 17: (55, 99), 18: (60, 99), 19: (70, 99), 20: (80, 99),
          21: (28, 99), 22: (48, 99), 23: (66, 99), 24: (38, 99), 25: (52, 99), 26: (62, 99)}
FILLERS = (0, 1)  # cheap walkers close the gap to the area's exact toughness
# Enemies an area sends, all waves together: a wave's time is mostly the walk in of its bodies, so the
# late areas grow in toughness through tougher enemies rather than more of them.
HEADS = [(1, 7), (12, 28), (30, 31), (60, 36), (99, 38)]
HEADS_INF = [(0, 60), (99, 80)]


def walkers(rest):
    """30 x + 25 y = rest with x, y >= 0, as even as it goes; None when no such pair exists."""
    pair = None
    for y in range(0, rest // 25 + 1):
        if (rest - 25 * y) % 30 == 0:
            x = (rest - 25 * y) // 30
            if pair is None or abs(x - y) < abs(pair[0] - pair[1]):
                pair = (x, y)
    return pair


def group_row(a, target, present_at, heads):
    """Counts per enemy ID for one area: exactly `target` toughness in about `heads` enemies. Every
    enemy whose window holds `present_at` comes at least once, newer ones a little more often; when
    the head count is low for the toughness the share tilts towards the tougher enemies (fewer bodies
    walking in make shorter waves), and walkers 0 and 1 close the last gap to the exact toughness."""
    present = [e for e, (lo, hi) in WINDOW.items() if lo <= present_at <= hi and e not in FILLERS]
    age = {e: 1.0 + 0.04 * (present_at - WINDOW[e][0]) ** 0.5 for e in present}

    def fill(tilt):
        want = {e: age[e] * E[e][1] ** tilt for e in present}
        total = sum(want.values())
        counts = {e: max(1, int((target - 150) * want[e] / total / E[e][1])) for e in present}
        rest = target - sum(counts[e] * E[e][1] for e in present)
        while rest < 100 and not walkers(rest):
            big = max((e for e in present if counts[e] > 0), key=lambda e: (counts[e] > 1, E[e][1]))
            counts[big] -= 1
            rest += E[big][1]
        # top up with the enemy furthest below its share until only a walkers' gap is left
        while True:
            fits = [e for e in present if E[e][1] <= rest - 100]
            if not fits or rest < 200:
                break
            e = min(fits, key=lambda e: counts[e] * E[e][1] / want[e])
            counts[e] += 1
            rest -= E[e][1]
        return counts, rest

    best = None
    for step in range(0, 31):
        counts, rest = fill(step / 10)
        n = sum(counts.values()) + rest // 28
        if best is None or abs(n - heads) < best[0]:
            best = (abs(n - heads), counts, rest)
    _, chosen, rest = best
    counts = [0] * 30
    for e, n in chosen.items():
        counts[e] = n
    pair = walkers(rest)
    assert pair, (a, rest)
    counts[0], counts[1] = pair
    assert sum(counts[e] * E[e][1] for e in range(30)) == target
    return counts


def round5(v):
    return int(5 * round(v / 5))


AREA_HEADER = ["waves", "clearExp", "unused2", "zero", "areaID", "enemyHP", "killExp", "groupSize",
               "enemyATK", "music0", "music1", "music2", "dropPar", "skyClass", "infernoBoss",
               "musicInferno", "enemyHPInferno", "enemyATKInferno", "wavesInferno", "killExpInferno",
               "groupSizeInferno", "dropParInferno", "refDps", "toughness", "refDpsInferno",
               "toughnessInferno"]


def build_areas():
    areas, groups, groups_inf = [], [], []
    for a in range(AREAS):
        tough = TOUGH[0][1] if a == 0 else round5(geo(TOUGH, a))
        tough_inf = round5(geo(TOUGH_INF, a))
        if a == 0:
            g = [0] * 30
            g[0], g[9] = 4, 1
        else:
            g = group_row(a, tough, a, round(lin(HEADS, a)))
        gi = group_row(a, tough_inf, 40 + a // 3, round(lin(HEADS_INF, a)))
        groups.append(g)
        groups_inf.append(gi)
        waves = 2 if a <= 12 else 2 + round(5 * (a - 12) / 87)
        waves_inf = 3 if a <= 12 else 3 + round(2 * (a - 12) / 87)
        music0 = a // 20
        music1 = a // 4 if a < 12 else 3 + (a - 12) * 5 // 87
        music2 = a * 5 // 12 if a < 12 else 5 + (a - 12) * 4 // 87
        boss = INFERNO_BOSS.get(a, -1)
        music_inf = 10 if boss >= 0 else 6 + a % 4
        sky = 6 if a >= 90 else (a // 6) % 6
        row = [waves, max(5, 10 * a - 5), round(geo(UNREAD2, a)), 0, a, round(geo(HP, a)),
               round(geo(KILL_EXP, a)), 1 if a < 6 else 2, round(geo(ATK, a)), music0, music1, music2,
               round(lin(DROP, a)), sky, boss, music_inf, round5(geo(HP_INF, a)), round5(geo(ATK_INF, a)),
               waves_inf, round(geo(KILL_EXP_INF, a)), 2, round(lin(DROP_INF, a)), round(geo(REF_DPS, a)),
               sum(g[e] * E[e][1] for e in range(30)), round(geo(REF_DPS_INF, a)),
               sum(gi[e] * E[e][1] for e in range(30))]
        areas.append(row)
    return areas, groups, groups_inf


# ---------------------------------------------------------------------------------------------
# Items. Kinds 0 … 12 main weapons, 13 … 24 sub weapons, 25 … 37 armour; 38 … 75 their stronger twins.
# A weapon's "score" (attack growth x projectiles / interval) rises from kind to kind so newer kinds are
# worth keeping and keep up with the enemies; attack base is twice the growth, as on the first gun.
# (The first column of MAIN and SUB is only the kind's place in the line; the score comes from the growth.)
# The step grows along the line (GROWTH_FIRST for the second kind, GROWTH_LAST for the last): an area's
# enemies together rise about 8 % an area, and late in the road her level and the item levels add less
# to that than early on, so the late kinds must carry more of it.
GROWTH_FIRST = 1.28
GROWTH_LAST = 1.6


def kind_growth(k, kinds):
    """Score of kind k relative to the first kind of a line of `kinds` kinds."""
    g = 1.0
    for j in range(1, k + 1):
        g *= GROWTH_FIRST + (GROWTH_LAST - GROWTH_FIRST) * (j - 1) / (kinds - 2)
    return g


ARMOUR_GROWTH = 1.16
#       name                  interval reload mag range shots kb spread delay tpl mode multi crit sound shield biasA biasS
# (biasS is 0: nine fire-rate upgrades already halve the interval, and a bias would compound on every one.
# Every range is at least 65 and the many-pellet guns spread at most 0.8: the shooters hold 35 … 75 ahead
# of her, damage falls off fast beyond a gun's range, and the equip list compares damage per second
# alone, so a gun that cannot reach them or misses with most pellets would be put on and stall.)
MAIN = [
    (12.5, 20, 250, 60, 90, 1, 100, 0, 0, 0, 0, 0, 5, 17, 20, 0, 0),     # マンハンター
    (13.25, 10, 220, 90, 80, 1, 50, 40, 0, 0, 0, 0, 3, 17, 10, 0, 0),   # クイックビー
    (14.0, 45, 250, 45, 100, 3, 80, 10, 6, 0, 0, 0, 6, 12, 20, 10, 0),   # ウッドペッカー
    (14.75, 8, 400, 150, 85, 1, 60, 60, 0, 0, 0, 0, 3, 12, 15, 0, 0),   # タイラント
    (15.5, 60, 300, 8, 70, 6, 200, 60, 0, 0, 1, 0, 4, 21, 30, 15, 0),   # ストライカー
    (16.25, 7, 230, 100, 80, 1, 50, 50, 0, 0, 0, 0, 3, 17, 10, 0, 0),   # クリスバレット
    (17.0, 80, 350, 6, 110, 1, 300, 0, 0, 2, 0, 0, 5, 22, 80, 20, 0),    # グレネードランチャー
    (17.75, 25, 150, 15, 95, 1, 150, 0, 0, 0, 0, 0, 12, 17, 25, 10, 0),  # ガバメント
    (18.5, 6, 500, 200, 100, 1, 50, 50, 0, 0, 0, 0, 3, 12, 15, 0, 0),   # バレッジM2
    (19.25, 35, 180, 8, 110, 1, 200, 0, 0, 1, 0, 0, 15, 21, 40, 20, 0),  # ディーグル
    (20.0, 70, 200, 2, 65, 8, 300, 80, 0, 0, 1, 0, 5, 21, 30, 25, 0),   # ソードオフ
    (20.75, 12, 250, 60, 100, 2, 80, 20, 3, 0, 0, 0, 6, 17, 20, 10, 0),  # ヴァルキリー
    (21.5, 40, 220, 6, 120, 1, 250, 0, 0, 1, 0, 0, 20, 22, 50, 30, 0),  # マグナム
]
#       score charge range shots kb spread delay kind mode multi crit sound shield biasA biasS
# (ranges of at least 75 and spreads of at most 0.8, as for the main weapons, but for the fixed first kind)
SUB = [
    (24, 250, 54, 12, 300, 100, 0, 0, 1, 0, 1, 19, 50, 0, 0),     # ミンチメーカー: twelve free projectiles
    (25, 200, 75, 5, 150, 30, 8, 0, 0, 0, 3, 19, 40, 10, 0),      # レッドアサルト
    (26, 150, 90, 1, 200, 0, 0, 1, 0, 10, 8, 20, 60, 0, 10),      # タクティカルアーム
    (27, 300, 80, 1, 400, 0, 0, 2, 0, 0, 5, 23, 150, 20, 0),      # タンクキラー
    (28, 350, 75, 6, 300, 80, 0, 2, 1, 0, 4, 23, 80, 15, 0),     # ビッグマウス
    (29, 250, 80, 3, 150, 50, 10, 3, 0, 0, 5, 20, 50, 0, 15),     # コマンドライン
    (30, 100, 80, 1, 150, 0, 0, 1, 0, 10, 25, 20, 40, 10, 10),    # ライトアサシン
    (31, 400, 150, 1, 500, 0, 0, 1, 0, 15, 10, 23, 120, 25, 0),   # ロングキャノン
    (32, 300, 90, 4, 300, 40, 10, 2, 0, 0, 5, 23, 90, 15, 5),     # ロケットスター
    (33, 150, 75, 8, 150, 80, 0, 0, 1, 0, 4, 19, 40, 0, 20),     # クイックブラスター
    (34, 350, 100, 10, 150, 80, 5, 3, 0, 0, 6, 20, 60, 10, 10),   # ホットショット
    (35, 300, 80, 16, 200, 80, 0, 0, 1, 0, 3, 19, 100, 20, 0),   # ガーディアン
]
# armour: HP growth rises ARMOUR_GROWTH per kind; ability sets cycle 0 … 3
ARMOUR_KINDS = 13


# The twins are the inferno's finds. Every twin between the first (a keepsake) and the last outclasses
# the whole normal line of its category as the normal game drops it, rising TWIN_STEP + TWIN_RISE over
# the line from the best normal kind at the end of the normal game. They are finished weapons: their
# attack (or HP) comes from the base, with the kind's own growth per item level on top, so the
# inferno's high item levels add little; otherwise those levels alone (21 … 63 against 22 at the end of
# the normal game) would carry her through the inferno. The last twin keeps the kind's own base and
# growth; the generation bonus alone makes it 2.3 x (sub weapons 2.4 x, armour 2.54 x) its kind, and it
# closes the road.
TWIN_STEP = 0.05  # the first inferno twin over the best normal kind
TWIN_RISE = 0.25


def item_value(base, up, level, area):
    """An item's attack (or HP) before rarity and bonus, as item generation makes it."""
    return base / 100 + up / 100 * level / (area * 0.005 + 2.5)


def twin_columns(i, rows):
    """(base, growth) of the twin of kind i."""
    first = 0 if i < 13 else 13 if i < 25 else 25
    n = len(MAIN) if i < 13 else len(SUB) if i < 25 else ARMOUR_KINDS
    k = i - first
    bc, gc = (16, 17) if i >= 25 else (0, 1)
    base, growth = rows[i][bc], rows[i][gc]
    if k == 0:
        return round(base * 1.6), round(growth * 1.6)  # the first twin is a keepsake
    if k == n - 1:
        return base, growth
    bonus = 1 + twin_bonus(i) / 100
    best = rows[first + n - 1]
    # where the twins drop: armour early in the inferno (item level about 26), guns all through it (40)
    level, area = (26, 12) if i >= 25 else (40, 45)
    # the best normal kind as the normal game's last areas drop it (item level 22)
    best_value = item_value(best[bc], best[gc], 22, 99)
    per_use = (lambda r: r[9] / r[2]) if i < 13 else (lambda r: r[9] / r[3]) if i < 25 else (lambda r: 1)
    target = best_value * per_use(best) / per_use(rows[i]) * (1 + TWIN_STEP + TWIN_RISE * k / (n - 2))
    twin_base = 100 * (target / bonus - growth / 100 * level / (area * 0.005 + 2.5))
    return max(base, round(twin_base)), growth


def twin_bonus(i):
    return 130 if i < 13 else 140 if i < 25 else 130 + 2 * (i - 25)


def item_score(row, mission):
    """What the equip list compares, for an item dropped at `mission` (difficulty 2, or the inferno from
    mission 100): damage per second of a main weapon, damage of a charge per second of charging for a
    sub weapon, HP for armour, generation bonus in."""
    level = (mission - 100) * 0.425 + 21 if mission >= 100 else mission / 5 + 3
    area = mission - 100 if mission >= 100 else mission
    bonus = 1 + row[20] / 100
    cols = (16, 17) if row[8] == 2 else (0, 1)
    value = item_value(row[cols[0]], row[cols[1]], level, area) * bonus
    if row[8] == 0:
        return value * row[9] / row[2]
    if row[8] == 1:
        return value * row[9] / row[3]
    return value


def base_rows():
    rows = []
    for k, m in enumerate(MAIN):
        score, interval, reload, mag, rng, shots, kb, spread, delay, tpl, mode, multi, crit, snd, shield, ba, bs = m
        up = round(12.5 * kind_growth(k, len(MAIN)) * interval / shots) if k else 250
        rows.append([2 * up, up, interval, reload, mag, rng, -1, k, 0, shots, kb, spread, delay, tpl, mode,
                     multi, 0, 0, 0, crit, 0, snd, shield, ba, bs])
    for j, s in enumerate(SUB):
        score, charge, rng, shots, kb, spread, delay, kind, mode, multi, crit, snd, shield, ba, bs = s
        up = round(24 * kind_growth(j, len(SUB)) * charge / shots) if j else 500
        rows.append([2 * up, up, 0, charge, 0, rng, -1, 13 + j, 1, shots, kb, spread, delay, kind, mode,
                     multi, 0, 0, 0, crit, 0, snd, shield, ba, bs])
    for j in range(ARMOUR_KINDS):
        up = round(2500 * ARMOUR_GROWTH**j / 10) * 10
        rows.append([0, 0, 0, 0, 0, 0, j % 4, 25 + j, 2, 0, 0, 0, 0, 0, 0, 0, 2 * up, up, 0, 0, 0, -1, 0, 0, 0])
    return rows


def item_rows():
    rows = base_rows()
    # the stronger twins: base and growth of twin_columns, plus the generation bonus of column 20
    for i in range(38):
        r = list(rows[i])
        cols = (16, 17) if i >= 25 else (0, 1)
        r[cols[0]], r[cols[1]] = twin_columns(i, rows)
        r[20] = twin_bonus(i)
        rows.append(r)
    return rows


ITEM_HEADER = ["atk", "atkUp", "attackSpeedX100", "reloadX100", "bulletNum", "distance", "abirtySet",
               "icon", "category", "shotNum", "knockBackX100", "spreadX100", "shotDelayX100", "bulletKind",
               "fireMode", "multiHitX100", "hp", "hpUp", "specialDrop", "critical", "bonusPar", "shotSound",
               "shieldBreak", "kyoukaAtkBias", "kyoukaSpeedBias"]

DROP_HEADER = ["itemID", "firstMission", "baseWeight", "growth", "cap", "fadeMission", "fadeRate"]


def drop_rows():
    """Each category is a sequence of 26 kinds (13 or 12 base kinds, then their twins); a kind enters at
    its mission, grows to its cap, and starts fading 4 missions after the first later kind that beats it
    enters. The base kinds enter evenly over missions 0 … 92 (the normal game); the gun twins do the same
    over the inferno (missions 100 … 192), so the inferno has new guns to find all the way, and the last
    one drops only in the inferno's last four areas (196 on); the armour twins come at 100, 102, … 124 (the last
    armour twin enters at 124)."""
    rows = [None] * 76
    items = item_rows()
    for ids in (list(range(0, 13)), list(range(13, 25)), list(range(25, 38))):
        n = len(ids)
        entries = [round(k * 92 / (n - 1)) for k in range(n)]
        twins = [i + 38 for i in ids]
        if ids[0] == 25:
            entries += [100 + 2 * k for k in range(n)]
        else:
            # the last gun twin, 2.3 x the best normal gun, is the find of the inferno's last areas
            entries += [100 + round(k * 92 / (n - 2)) for k in range(n - 1)] + [196]
        seq = ids + twins
        for pos, item in enumerate(seq):
            twin = pos >= n
            first = entries[pos]
            # each compared where it enters the drop lists
            score = item_score(items[item], first)
            better = [q for q in range(pos + 1, len(seq)) if item_score(items[seq[q]], entries[q]) > score]
            fade = entries[better[0]] + 4 if better else 10000
            if twin:
                rows[item] = [item, first, 0, 58, 700, fade, 58 if fade < 10000 else 0]
            else:
                rows[item] = [item, first, 100 if pos == 0 else 20, 83, 1000, fade, 77]
    return rows


ABIRTY = [
    [(0, 5, 25, 25), (1, 15, 80, 30), (8, 10, 30, 30), (2, 5, 20, 15)],
    [(6, 10, 40, 25), (7, 10, 35, 25), (18, 5, 30, 15), (5, 10, 35, 35)],
    [(13, 20, 70, 40), (20, 20, 70, 30), (11, 5, 15, 15), (12, 2, 10, 15)],
    [(22, 10, 30, 35), (17, 20, 100, 20), (21, 5, 20, 20), (23, 50, 250, 25)],
]

PARK = [(80, 65, 90), (60, 30, 100), (20, 8, 80), (1, 1, 85), (20, 13, 100), (20, 10, 100), (30, 18, 80),
        (25, 15, 100), (25, 18, 100), (25, 0, 0), (25, 15, 100), (15, 9, 90), (20, 13, 100), (60, 45, 100),
        (30, 20, 100), (40, 20, 100), (8, 4, 85), (60, 30, 90), (25, 12, 90), (3, 1, 50), (50, 30, 100),
        (6, 6, 100), (25, 15, 90), (150, 90, 100), (50, 25, 90), (15, 7, 90)]
NEG_PARK = [(-15, -5, 100), (-15, -5, 100), (-10, -2, 100), (-100, -10, 0), (-10, -2, 100), (-15, -5, 100),
            (-15, -5, 100), (-10, -2, 100), (-10, -2, 100), (0, 0, 0), (-10, -2, 100), (-10, -2, 100),
            (-10, -2, 100), (0, 0, 0), (-10, -2, 100), (-15, -4, 100), (-6, -2, 100), (0, 0, 0),
            (-15, -4, 100), (0, 0, 0), (-18, -4, 100), (0, 0, 0), (-10, -2, 0)]

GIFT = [(1, 1, 1, 7), (100, 1, 5, 5), (5, 1, 4, 1), (3, 1, 6, 3), (42, 1, 86, 4), (3, 1, 4, 2), (3, 1, 3, 3),
        (20, 1, 20, 5), (2, 1, 6, 2)]


def main():
    areas, groups, groups_inf = build_areas()
    write("AreaData.csv", AREA_HEADER, areas)
    write("GiftMissionDatas.csv", ["firstTarget", "coinsPerStep", "targetStep", "stepCount"], GIFT)
    write("EnemyDatas.csv", ENEMY_HEADER, [E[i] for i in range(39)])
    move_rows = []
    for i in range(39):
        entries = M[i] + [(-1, 0, 0, 0)] * (3 - len(M[i]))
        move_rows.append([v for e in entries for v in e])
    write("EnemyMoveDatas.csv", [f"{f}{k}" for k in range(3) for f in ("type", "speedPar", "durationX100",
                                                                       "chance")], move_rows)
    group_header = [f"enemy{c}" for c in range(30)]
    write("EnemyGroopeDatas.csv", group_header, groups)
    write("EnemyGroopeDatas_inferno.csv", group_header, groups_inf)
    boss_header = []
    for p in range(3):
        boss_header += [f"p{p}Kind", f"p{p}Distance", f"p{p}Template", f"p{p}ShotSpeedX100",
                        f"p{p}BairituX100", f"p{p}DelayX100"]
        boss_header += ["unused6" if p == 0 else f"p{p}Chance"]
    boss_header += ["minion1", "minion1Par", "minion2", "minion2Par", "minion3", "minion3Par",
                    "minionInterval", "minionAttempts", "bodyEnemyID", "area", "music", "maxMinions"]
    write("BossDatas.csv", boss_header, [boss_row(b) for b in range(16)])
    write("ItemDatas.csv", ITEM_HEADER, item_rows())
    write("ItemDropPar.csv", DROP_HEADER, drop_rows())
    write("AbirtyData.csv", [f"{f}{k}" for k in range(4) for f in ("abirtyID", "min", "maxExclusive",
                                                                    "weight")],
          [[v for e in s for v in e] for s in ABIRTY])
    write("ParkDatas.csv", ["abirtyID", "parkID", "base", "stepPerRearty", "weight"],
          [[i, i, b, s, w] for i, (b, s, w) in enumerate(PARK)])
    write("NegtiveParkDatas.csv", ["abirtyID", "lowest", "upperExclusive", "weight"],
          [[i, lo, hi, w] for i, (lo, hi, w) in enumerate(NEG_PARK)])


if __name__ == "__main__":
    main()
