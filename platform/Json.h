// platform/Json.h — the one JSON type used for operation arguments, results and console output.
#pragma once
#include <nlohmann/json.hpp>

namespace lanehop {
using Json = nlohmann::json;
}
