/*
 * Eases a progress value through one constant table that ties each enum value to its authored name
 * and a tweeny function. Evaluation and naming use the enum value directly as an index, while
 * parsing searches the names and returns the enum value stored in the row. The rows must therefore
 * stay in the order in which Ease declares its values.
 */
#include "platform/Easing.h"

#include <tweeny/easing.h>

#include <array>
#include <cctype>

namespace lanehop {

namespace {

using E = tweeny::easing;

struct Entry {
    Ease ease;
    std::string_view name;
    float (*fn)(float);
};

// Gives each tweeny curve the same plain signature, so its address fits in the table. Running from
// 0 to 1 makes the result the eased fraction itself.
template <typename Curve>
float Run(float t) {
    return Curve::template run<float>(t, 0.0f, 1.0f);
}

constexpr std::array kCurves{
    Entry{Ease::Linear, "linear", &Run<E::linearEasing>},
    Entry{Ease::InQuad, "inQuad", &Run<E::quadraticInEasing>},
    Entry{Ease::OutQuad, "outQuad", &Run<E::quadraticOutEasing>},
    Entry{Ease::InOutQuad, "inOutQuad", &Run<E::quadraticInOutEasing>},
    Entry{Ease::InCubic, "inCubic", &Run<E::cubicInEasing>},
    Entry{Ease::OutCubic, "outCubic", &Run<E::cubicOutEasing>},
    Entry{Ease::InOutCubic, "inOutCubic", &Run<E::cubicInOutEasing>},
    Entry{Ease::InQuart, "inQuart", &Run<E::quarticInEasing>},
    Entry{Ease::OutQuart, "outQuart", &Run<E::quarticOutEasing>},
    Entry{Ease::InOutQuart, "inOutQuart", &Run<E::quarticInOutEasing>},
    Entry{Ease::InQuint, "inQuint", &Run<E::quinticInEasing>},
    Entry{Ease::OutQuint, "outQuint", &Run<E::quinticOutEasing>},
    Entry{Ease::InOutQuint, "inOutQuint", &Run<E::quinticInOutEasing>},
    Entry{Ease::InSine, "inSine", &Run<E::sinusoidalInEasing>},
    Entry{Ease::OutSine, "outSine", &Run<E::sinusoidalOutEasing>},
    Entry{Ease::InOutSine, "inOutSine", &Run<E::sinusoidalInOutEasing>},
    Entry{Ease::InExpo, "inExpo", &Run<E::exponentialInEasing>},
    Entry{Ease::OutExpo, "outExpo", &Run<E::exponentialOutEasing>},
    Entry{Ease::InOutExpo, "inOutExpo", &Run<E::exponentialInOutEasing>},
    Entry{Ease::InCirc, "inCirc", &Run<E::circularInEasing>},
    Entry{Ease::OutCirc, "outCirc", &Run<E::circularOutEasing>},
    Entry{Ease::InOutCirc, "inOutCirc", &Run<E::circularInOutEasing>},
    Entry{Ease::InBack, "inBack", &Run<E::backInEasing>},
    Entry{Ease::OutBack, "outBack", &Run<E::backOutEasing>},
    Entry{Ease::InOutBack, "inOutBack", &Run<E::backInOutEasing>},
    Entry{Ease::InElastic, "inElastic", &Run<E::elasticInEasing>},
    Entry{Ease::OutElastic, "outElastic", &Run<E::elasticOutEasing>},
    Entry{Ease::InOutElastic, "inOutElastic", &Run<E::elasticInOutEasing>},
    Entry{Ease::InBounce, "inBounce", &Run<E::bounceInEasing>},
    Entry{Ease::OutBounce, "outBounce", &Run<E::bounceOutEasing>},
    Entry{Ease::InOutBounce, "inOutBounce", &Run<E::bounceInOutEasing>},
};

// Lengths are compared first, which keeps the index within both views. The casts matter because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Written as a negation because NaN fails every ordered comparison; t <= 0 would let it
    // through. Both ends return here, so they are exact whatever rounding a curve has.
    if (!(t > 0)) return 0;  // NaN too
    if (t >= 1) return 1;
    auto i = static_cast<size_t>(ease);
    // An enum value with no row, such as one cast from a stray integer, eases linearly; a negative
    // one becomes a huge index and lands here too.
    if (i >= kCurves.size()) return t;
    return kCurves[i].fn(t);
}

bool ParseEase(std::string_view name, Ease& out) {
    // Something must follow the prefix for it to be removed: "ease.InQuad" is looked up as
    // "InQuad", while "Ease." alone stays whole and matches no row.
    if (name.size() > 5 && SameName(name.substr(0, 5), "Ease.")) name.remove_prefix(5);
    for (const Entry& e : kCurves)
        if (SameName(e.name, name)) {
            out = e.ease;
            return true;
        }
    return false;
}

std::string_view EaseName(Ease ease) {
    auto i = static_cast<size_t>(ease);
    // The fallback name agrees with the linear result Evaluate gives for such a value. The view
    // refers to a string literal, so it never expires.
    return i < kCurves.size() ? kCurves[i].name : "linear";
}

}  // namespace lanehop
