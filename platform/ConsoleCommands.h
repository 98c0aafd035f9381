// platform/ConsoleCommands.h — the automation console's command table. The console itself lives in
// app/; any layer may add the commands it can serve (input adds tap/drag/key, the renderer screenshot).
#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"

namespace lanehop {

struct ConsoleContext {
    std::ostream& out;   // one JSON line per output, nothing else
    std::string error;   // set with a reason when a command fails
    double frameDt;      // seconds of one headless frame
    std::function<void(long frames)> runFrames;
    void Print(const Json& j) const;
};

// Returns false (and sets ctx.error) when the command failed; the script then ends with status 1.
using ConsoleCommand = std::function<bool(const std::vector<Json>& args, ConsoleContext& ctx)>;

class ConsoleCommands {
public:
    struct Entry {
        std::string usage;
        ConsoleCommand run;
    };
    // name is the first word; "dump X" forms are added as "dump X".
    static void Add(std::string name, std::string usage, ConsoleCommand run);
    static const Entry* Find(std::string_view name);
    static std::vector<std::string> Usages();
};

}  // namespace lanehop
