// platform/PlatformServices.h — puts the engine's services (input, UI events, fonts, physics,
// animation, tweens, adverts) into the frame, in the order the frame needs them.
#pragma once

namespace lanehop {

// Idempotent; call again after Engine::Reset().
void InstallPlatformServices();

// Console commands that the platform layer serves itself (tap, drag, key).
void RegisterPlatformCommands();

}  // namespace lanehop
