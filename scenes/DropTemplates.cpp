/*
 * Builds dropped items, the treasure box and the things that pop out of it, and registers their
 * recipes with the engine by name. Each recipe fills an empty root with a look, a spark burst from
 * Sparkle and the parts its behaviour needs. The box refers to its contents by template name, so
 * those names must match the ones registered at the end. AddFloatUnitTreasure instead dresses an
 * object that already exists.
 */
#include "scenes/DropTemplates.h"

#include "actors/DestroyObj.h"
#include "actors/DropMaterial.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ParticleSystem.h"
#include "platform/Rigidbody.h"
#include "scenes/Visuals.h"

namespace lanehop {

namespace {

ParticleSystem& Sparkle(GameObject& go, Color color, int count) {
    auto& fx = go.AddComponent<ParticleSystem>();
    // Silent by default, so the owning script can start it; BuildPop turns this back on for its
    // own sparks.
    fx.playOnAwake = false;
    fx.duration = 0.6f;
    fx.bursts.push_back({0, count});
    fx.startLifetime = 0.6f;
    fx.startSpeed = 2.5f;
    fx.startSize = 0.2f;
    fx.startColor = color;
    return fx;
}

void BuildDrop(GameObject& root) {
    AddVisuals(root, "drop");
    auto& drop = root.AddComponent<DropMaterial>();
    drop.particle = Sparkle(root, Color{1, 0.9f, 0.4f, 1}, 16);
    drop.flyTime = 0.6f;  // it leaps to her, then goes
}

void BuildPop(GameObject& root, const char* look, Color color) {
    AddVisuals(root, look);
    root.transform().SetLocalScale(Vector3(0.5f, 0.5f, 0.5f));
    auto& rb = root.AddComponent<Rigidbody>();
    rb.useGravity = true;
    Sparkle(root, color, 8).playOnAwake = true;
}

void BuildTorejyarBox(GameObject& root) {
    AddVisuals(root, "treasure");
    auto& rb = root.AddComponent<Rigidbody>();
    rb.useGravity = true;
    rb.drag = 0.5f;
    auto& box = root.AddComponent<DestroyObj>();
    box.rigitBody = rb;
    box.destroyEff = Sparkle(root, Color{1, 0.85f, 0.3f, 1}, 24);
    // The names at indexes 1 and 3 must stay equal to the template names registered below.
    box.torejyarItem = {"", "TorejyarGem", "", "TorejyarHeal", ""};
    GameObject& open = Engine::Get().CreateObject("OpenTorejyar", &root.transform());
    AddVisuals(open, "drop");
    open.transform().SetLocalPosition(Vector3(0, 0.6f, 0));
    // The opened look starts hidden; the box script holds it through openTorejyarSprite.
    open.SetActive(false);
    box.openTorejyarSprite = open;
}

}  // namespace

void AddFloatUnitTreasure(GameObject& go) {
    go.SetTag("TorejyarBox");
    AddVisuals(go, "treasure");
    // An object that already has a DropMaterial keeps it, with its own particle, rather than
    // getting a second one.
    if (!go.GetComponent<DropMaterial>()) {
        auto& drop = go.AddComponent<DropMaterial>();
        drop.particle = Sparkle(go, Color{1, 0.85f, 0.3f, 1}, 20);
    }
}

void RegisterDropTemplates() {
    Engine& e = Engine::Get();
    e.RegisterTemplate("DropMaterial", BuildDrop);
    e.ReuseInstances("DropMaterial", 16);
    // Instances built ahead are copies of the first, so BuildDrop must depend on nothing that
    // changes between builds.
    e.PrebuildByCopy("DropMaterial");
    e.RegisterTemplate("TorejyarBox", BuildTorejyarBox);
    e.RegisterTemplate("TorejyarGem", [](GameObject& r) { BuildPop(r, "drop", Color{0, 0.75f, 1, 1}); });
    e.RegisterTemplate("TorejyarHeal", [](GameObject& r) { BuildPop(r, "drop", Color{0.4f, 1, 0.5f, 1}); });
}

}  // namespace lanehop
