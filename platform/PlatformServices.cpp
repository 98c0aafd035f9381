/*
 * Switches on the engine's services with one Install call each, in a fixed sequence, and
 * separately registers the console commands for input and screenshots. Neither function keeps
 * state or a guard of its own, so a repeated call reaches every service again.
 */
#include "platform/PlatformServices.h"

#include "platform/Adverts.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Audio.h"
#include "platform/CameraShake.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics.h"
#include "platform/Screenshot.h"
#include "platform/Tween.h"
#include "platform/UiEvents.h"

namespace lanehop {

void InstallPlatformServices() {
    Font::Install();
    UiEvents::Install();  // installs Input ahead of itself: taps are sampled before they are dispatched
    Physics::Install();
    Animator::Install();
    ParticleSystem::Install();
    CameraShake::Install();
    Tween::Install();
    Adverts::Install();
    Audio::Install();
}

void RegisterPlatformCommands() {
    RegisterInputCommands();
    RegisterScreenshotCommand();
}

}  // namespace lanehop
