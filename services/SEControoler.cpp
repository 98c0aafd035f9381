/*
 * Sets up and starts the object's audio source in Awake; without a source it does nothing.
 */
#include "services/SEControoler.h"

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/GameObject.h"
#include "services/SoundController.h"

namespace lanehop {

void SEControoler::Awake() {
    if (!audio) audio = gameObject().GetComponent<AudioSource>();
    if (!audio) return;
    if (!GlobalParam::audioFlg) {
        audio->SetEnabled(false);
        return;
    }
    // Multiplies, so the source's own volume still counts: 0.5 with a stored 0.4 plays at 0.2.
    audio->volume *= SoundController::StoredVolume(Key::SEVol);
    audio->Play();
}

}  // namespace lanehop
