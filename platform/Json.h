// platform/Json.h — the one JSON type used for operation arguments, results and console output.
#pragma once
#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

namespace lanehop {
using Json = nlohmann::json;

// No arguments. Made once: every empty JSON array made anew costs a heap allocation.
const Json& NoArgs();

// The arguments of a call made many times a second, written into an array its call site keeps
// (a static Json): the array and its elements are reused, so numbers and flags cost no allocation.
// The operation reads its arguments before it runs, so a call from inside it may refill them.
template <typename... A>
const Json& KeptArgs(Json& kept, A&&... values) {
    constexpr std::size_t n = sizeof...(A);
    if (!kept.is_array() || kept.size() != n) {
        kept = Json::array();
        for (std::size_t i = 0; i < n; ++i)
            kept.push_back(nullptr);
    }
    std::size_t i = 0;
    ((kept[i++] = std::forward<A>(values)), ...);
    return kept;
}

}  // namespace lanehop
