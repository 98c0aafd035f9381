// platform/Easing.h — the common easing curves, by name, over tweeny's equations.
#pragma once
#include <string_view>

namespace lanehop {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in 0..1 (t is clamped). 0 maps to 0 and 1 to 1; back and elastic overshoot between.
float Evaluate(Ease ease, float t);

// Names as authored: "linear", "inQuad", "outBounce", "inOutSine" … (case does not matter; "Ease."
// in front is accepted). False for an unknown name, out left as it was.
bool ParseEase(std::string_view name, Ease& out);
std::string_view EaseName(Ease ease);

}  // namespace lanehop
