/*
 * Keeps console commands in one name-sorted table, which sets the order of Usages.
 */
#include "platform/ConsoleCommands.h"

namespace lanehop {

namespace {
std::map<std::string, ConsoleCommands::Entry, std::less<>>& Table() {
    // Created on first use, so commands may be added during static initialisation.
    static std::map<std::string, ConsoleCommands::Entry, std::less<>> table;
    return table;
}
}  // namespace

void ConsoleContext::Print(const Json& j) const {
    // Indent -1 keeps the output on one line; invalid UTF-8 is replaced instead of throwing.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void ConsoleCommands::Add(std::string name, std::string usage, ConsoleCommand run) {
    // Adding a name again replaces its entry.
    Table()[std::move(name)] = Entry{std::move(usage), std::move(run)};
}

const ConsoleCommands::Entry* ConsoleCommands::Find(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> ConsoleCommands::Usages() {
    std::vector<std::string> out;
    for (auto& [name, e] : Table()) out.push_back(e.usage);
    return out;
}

}  // namespace lanehop
