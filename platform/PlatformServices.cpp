#include "platform/PlatformServices.h"

#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/UiEvents.h"

namespace lanehop {

void InstallPlatformServices() {
    Font::Install();
    UiEvents::Install();  // installs Input ahead of itself: taps are sampled before they are dispatched
}

void RegisterPlatformCommands() { RegisterInputCommands(); }

}  // namespace lanehop
