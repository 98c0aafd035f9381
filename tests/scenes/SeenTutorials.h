// tests/scenes/SeenTutorials.h — every tutorial page marked as read, so none pauses a battle a test
// plays unless the test asks for it.
#pragma once
#include "core/StoredKeys.h"

namespace lanehop {

inline constexpr int kTutorialCount = 38;  // tutorial ids 0 … 37

inline void MarkEveryTutorialSeen() {
    for (int t = 0; t < kTutorialCount; ++t)
        StoredKey(Key::TrainingTyutorealFlg, t).SetInt(1);
}

}  // namespace lanehop
