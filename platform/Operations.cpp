/*
 * Keeps the named tables of static operations and the shared empty argument list.
 */
#include "platform/Operations.h"

namespace lanehop {

const Json& NoArgs() {
    static const Json* none = new Json(Json::array());  // never freed: calls may run during static teardown
    return *none;
}

std::vector<std::string> Operations::Names() const {
    std::vector<std::string> out;
    for (auto& [name, fn] : table_)
        out.push_back(name);
    return out;
}

namespace {
// Built on first call, so registration from another file's static initialiser finds it ready. Map
// nodes do not move, so references handed out by Holder survive later insertions.
std::map<std::string, Operations, std::less<>>& Holders() {
    static std::map<std::string, Operations, std::less<>> holders;
    return holders;
}
}  // namespace

Operations& StaticOperations::Holder(std::string_view holder) {
    auto& h = Holders();
    auto it = h.find(holder);
    if (it == h.end()) it = h.emplace(std::string(holder), Operations{}).first;
    return it->second;
}

const Operations* StaticOperations::Find(std::string_view holder) {
    auto& h = Holders();
    auto it = h.find(holder);
    return it == h.end() ? nullptr : &it->second;
}

}  // namespace lanehop
