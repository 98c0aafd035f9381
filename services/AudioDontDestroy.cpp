/*
 * Settles the object's fate once, in Awake, so the flag must already be set when Awake runs.
 */
#include "services/AudioDontDestroy.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {

void AudioDontDestroy::Awake() {
    if (notDestroyFlg) {
        gameObject().DontDestroyOnLoad();
    } else {
        Destroy(gameObject());
    }
}

}  // namespace lanehop
