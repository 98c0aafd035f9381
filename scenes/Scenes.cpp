#include "scenes/Scenes.h"

#include "platform/Engine.h"
#include "scenes/DropTemplates.h"
#include "scenes/EnemyTemplates.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameScene.h"

namespace lanehop {

void RegisterScenes() {
    Engine& e = Engine::Get();
    RegisterActorTemplates();
    RegisterFloatUnitTemplates();
    RegisterDropTemplates();
    // Each scene starts from one root object named after it; the scene's contents hang below it.
    for (const char* name : {"Home", "Main", "Opning", "Ending"}) {
        e.RegisterScene(name, [name] { Engine::Get().CreateObject(std::string(name) + "Root"); });
    }
    e.RegisterScene("Game", BuildGameScene);
}

}  // namespace lanehop
