/*
 * Routes what the combat actors ask for either to the pool manager held by the setting or, by
 * operation name, to objects the setting refers to. A null setting or an empty reference is an
 * accepted case: the request then falls back, logs or returns. Shots go round in a circle:
 * ShotObjBuild hands one out, ReturnToPool takes it back, and a false from the latter leaves the
 * object to the caller.
 */
#include "actors/BattleLinks.h"

#include <string>

#include "actors/SohtObjScript.h"
#include "battle/GenericPool.h"
#include "battle/PoolManerger.h"
#include "core/SettingManerger.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

SohtObjScript* BattleLinks::ShotObjBuild(SettingManerger* setting, const Vector3& position, int type) {
    // The pool is tried first; a miss at any of the three steps falls through to building a copy
    // from a template, so the result can still be null and must be checked.
    if (PoolManerger* pools = setting ? setting->Pool.get() : nullptr)
        if (PoolableObject* pooled = pools->ShotObjBuild(position, type))
            if (auto* shot = pooled->gameObject().GetComponent<SohtObjScript>()) return shot;
    std::string name = "PlayerShot" + std::to_string(type);
    if (!Engine::Get().HasTemplate(name)) {
        LogWarn("no heroine's shot of kind {}; kind 0 used", type);
        name = "PlayerShot0";
        if (!Engine::Get().HasTemplate(name)) return nullptr;
    }
    GameObject* go = Instantiate(name, position, QuaternionIdentity());
    return go ? go->GetComponent<SohtObjScript>() : nullptr;
}

bool BattleLinks::ReturnToPool(GameObject& go) {
    // The first component offering the operation decides the result; later ones are not asked.
    for (auto& c : go.components())
        if (c->Ops().Find("ReturnToPool")) {
            std::string error;
            return go.SendMessage("ReturnToPool", NoArgs(), error);
        }
    return false;
}

void BattleLinks::InstangeObj0(SettingManerger* setting, const Vector3& p, int id) {
    if (PoolManerger* pools = setting ? setting->Pool.get() : nullptr)
        pools->InstangeObj0(p, id);
    else if (setting)
        LogDebug("InstangeObj0: nobody in this scene takes it");
}

void BattleLinks::InstangeObj2(SettingManerger* setting, const Vector3& p) {
    if (PoolManerger* pools = setting ? setting->Pool.get() : nullptr)
        pools->InstangeObj2(p, QuaternionIdentity());
    else if (setting)
        LogDebug("InstangeObj2: nobody in this scene takes it");
}

GameObject* BattleLinks::InstangeObj4(SettingManerger* /*setting*/, const Vector3& /*p*/) {
    return nullptr;
}

void BattleLinks::Call(Object* target, std::string_view op, const Json& args) {
    if (!target) {
        LogDebug("{}: nobody in this scene takes it", op);
        return;
    }
    CallOperationOn(target, op, args);
}

void BattleLinks::GameView(SettingManerger* setting, std::string_view op, const Json& args) {
    Call(setting ? setting->gameView.object() : nullptr, op, args);
}

void BattleLinks::SoundPlay(SettingManerger* setting, int audioNum) {
    // Being static, the same Json is handed to KeptArgs on each call instead of a new one being
    // built.
    static Json args;
    Call(setting ? setting->soundController.object() : nullptr, "SoundPlay", KeptArgs(args, audioNum));
}

void BattleLinks::ShotSoundPlay(SettingManerger* setting, int audioNum) {
    static Json args;
    Call(setting ? setting->soundController.object() : nullptr, "ShotSoundPlay", KeptArgs(args, audioNum));
}

}  // namespace lanehop
