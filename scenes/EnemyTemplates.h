// scenes/EnemyTemplates.h — the enemies, bosses, shots and explosions of the battle, as an editor would
// have authored them: hit volumes, muzzles, animation states, and the fields set on the templates.
#pragma once

namespace lanehop {

// Collision layers of the combat actors (shots never hit whoever fired them).
constexpr int kLayerPlayer = 8;
constexpr int kLayerEnemy = 9;
constexpr int kLayerPlayerShot = 10;
constexpr int kLayerEnemyShot = 11;
constexpr int kLayerEnemyAura = 12;

// Names the layers and sets which of them meet. Idempotent.
void SetupActorLayers();
// "Enemy0" … "Enemy38", "Boss0" … "Boss15", "PlayerShot0" … "PlayerShot3", "PlayerBom",
// "EnemyShot0" … "EnemyShot2", "EnemyBom", and the hit sparks "HitEff0" … .
void RegisterActorTemplates();
// How many hit-spark kinds there are: the enemies' kinds, and at least the heroine's own (guard, hit,
// …: kinds 0 to 3). The templates and the scene's pools agree on it.
int HitEffectKinds();

}  // namespace lanehop
