/*
 * Adds the console commands through which a script waits for a battle step, sets a global field,
 * fixes the clock and prints the global state. The handlers keep no state of their own: they work
 * on GlobalParam and DateTime. Each checks its arguments before it changes anything, and on
 * failure puts the reason in ctx.error and returns false.
 */
#include "app/GameCommands.h"

#include <cmath>

#include "core/GlobalParam.h"
#include "platform/ConsoleCommands.h"
#include "platform/DateTime.h"
#include "platform/Engine.h"

namespace lanehop {

void RegisterGameCommands() {
    ConsoleCommands::Add("until-step", "until-step STEP SECONDS",
                         [](const std::vector<Json>& a, ConsoleContext& ctx) {
                             if (a.size() != 2 || !(a[0].is_string() || a[0].is_number_integer()) ||
                                 !a[1].is_number() || a[1].get<double>() < 0) {
                                 ctx.error = "usage: until-step STEP SECONDS";
                                 return false;
                             }
                             GlobalParam::STEP step;
                             // A step may be given by name or by number; dump() turns the integer
                             // 3 into "3", so ParseStep gets text either way.
                             std::string name = a[0].is_string() ? a[0].get<std::string>() : a[0].dump();
                             if (!GlobalParam::ParseStep(name, step)) {
                                 ctx.error = "no battle step \"" + name + "\"";
                                 return false;
                             }
                             // Bounded by frames, not game time, so a paused battle (time scale 0) still ends
                             // the wait.
                             long limit = long(std::ceil(a[1].get<double>() / ctx.frameDt));
                             // The step is checked once more than frames are run, so a step
                             // reached by the last frame still counts. With frames of 0.25 s, a
                             // wait of 1.1 s gives ceil(4.4) = 5 frames and up to 6 checks. A wait
                             // of 0 checks once and runs nothing.
                             for (long i = 0; i <= limit; ++i) {
                                 if (GlobalParam::nowStep == step) return true;
                                 if (i < limit) ctx.runFrames(1);
                             }
                             ctx.error = "step " + name + " not reached in " + a[1].dump() + " s (now " +
                                         std::string(GlobalParam::StepName(GlobalParam::nowStep)) + ")";
                             return false;
                         });
    ConsoleCommands::Add("global", "global FIELD VALUE", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 2 || !a[0].is_string()) {
            ctx.error = "usage: global FIELD VALUE";
            return false;
        }
        std::string error;
        // SetField decides which fields and values are accepted; its reason is passed on with the
        // field's name in front.
        if (!GlobalParam::SetField(a[0].get<std::string>(), a[1], error)) {
            ctx.error = "global " + a[0].get<std::string>() + ": " + error;
            return false;
        }
        return true;
    });
    // A script that stores times (a battle's start, an advert's) fixes the clock, so its output is
    // the same on every run; "clock real" gives the machine's clock back.
    ConsoleCommands::Add("clock", "clock \"YYYY/MM/DD HH:MM:SS\" | clock real",
                         [](const std::vector<Json>& a, ConsoleContext& ctx) {
                             std::string text;
                             // The quoted form arrives as one word and the unquoted form as two,
                             // date and time. Joining them with a space gives the same text for
                             // both.
                             for (const Json& j : a)
                                 text += (text.empty() ? "" : " ") +
                                         (j.is_string() ? j.get<std::string>() : j.dump());
                             if (text == "real") {
                                 DateTime::ClearNowForTests();
                                 return true;
                             }
                             DateTime t;
                             // The clock is set only after the text has parsed, so a bad line
                             // leaves it as it was.
                             if (a.empty() || a.size() > 2 || !DateTime::TryParse(text, t)) {
                                 ctx.error = "usage: clock \"YYYY/MM/DD HH:MM:SS\" | clock real";
                                 return false;
                             }
                             DateTime::SetNowForTests(t);
                             return true;
                         });
    ConsoleCommands::Add("dump global", "dump global", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (!a.empty()) {
            ctx.error = "usage: dump global";
            return false;
        }
        ctx.Print(GlobalParam::ToJson());
        return true;
    });
}

}  // namespace lanehop
