/*
 * Runs text commands against the engine. A line is split into JSON words, the first word or two
 * pick a registered command, and the remaining words reach its handler as typed arguments together
 * with a context for output, frames and errors. A handler reports failure by returning false with
 * a message in the context, which is kept as the console's error; a script stops there. The
 * built-in commands must be registered before a line can use them, and they act on the one shared
 * engine and settings store, so each command sees what earlier ones left behind.
 */
#include "app/Console.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "platform/ConsoleCommands.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

// Keeps whole numbers and fractions apart, because commands test for the type: "5" becomes an
// integer, while "5.0" and "5e0" become doubles, which "frames" refuses. False means the word is
// no number or does not fit; the caller decides whether that is an error.
bool ReadNumber(const std::string& w, Json& out) {
    if (w.empty()) return false;
    size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (i >= w.size()) return false;
    bool digits = false, dot = false, exp = false;
    for (; i < w.size(); ++i) {
        char c = w[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot && !exp) {
            dot = true;
        } else if ((c == 'e' || c == 'E') && digits && !exp) {
            exp = true;
            // A sign is accepted only directly after the exponent letter, so "1e-3" passes and
            // "1-3" does not.
            if (i + 1 < w.size() && (w[i + 1] == '-' || w[i + 1] == '+')) ++i;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    if (!dot && !exp) {
        // strtoll reports overflow through errno and does not clear it on success, so a stale
        // ERANGE would reject a good number.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(w.c_str(), &end, 10);
        if (errno == ERANGE) return false;
        out = std::int64_t(v);
        return true;
    }
    out = std::strtod(w.c_str(), nullptr);
    // An exponent too large for a double, as in "1e999", comes back as infinity and is refused
    // here.
    return std::isfinite(out.get<double>());
}

// Tiny negative values would print as "-0.000"; -0.0004 gives "0.000", so a dump does not change
// with the sign of a rounding error.
std::string Round3(double v) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << v;
    std::string t = s.str();
    return t == "-0.000" ? "0.000" : t;
}

Json DescribeObject(const GameObject& go) {
    Json o;
    o["name"] = go.name;
    std::string path = go.name;
    // Each ancestor's name goes in front, so the path reads from the root down, as in
    // "Root/Arm/Hand".
    for (const Transform* p = go.transform().parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    o["path"] = path;
    if (go.tag != "Untagged") o["tag"] = go.tag;
    Vector3 pos = go.transform().position();
    // Going through text and back keeps the coordinates JSON numbers while cutting them to three
    // decimals: 1.23456 is written as 1.235.
    o["position"] = {std::stod(Round3(pos.x)), std::stod(Round3(pos.y)), std::stod(Round3(pos.z))};
    Json comps = Json::array();
    for (auto& c : go.components()) {
        if (!c->isActiveAndEnabled()) continue;
        Json d;
        d["type"] = std::string(c->TypeName());
        // The component adds its own fields to the object that already carries its type.
        c->Describe(d);
        comps.push_back(std::move(d));
    }
    o["components"] = std::move(comps);
    return o;
}

// Checks the exact count and, on a mismatch, leaves the usage text as the error, so a handler can
// return the result directly.
bool WantArgs(const std::vector<Json>& a, size_t n, const char* usage, ConsoleContext& ctx) {
    if (a.size() == n) return true;
    ctx.error = std::string("usage: ") + usage;
    return false;
}

}  // namespace

// Words end at blanks. Quoted words stay strings whatever they hold, so "12" in quotes is text and
// a bare 12 is a number. On failure the words read so far remain in the list, and only the error
// is meaningful.
bool TokenizeCommand(const std::string& line, std::vector<Json>& words, std::string& error) {
    words.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n) break;
        // A hash starts a comment only as the first thing on a line; after a word it is ordinary
        // text.
        if (line[i] == '#' && words.empty()) break;
        size_t start = i;
        if (line[i] == '"') {
            // The scan steps over a backslash and the character after it together, so an escaped
            // quote does not end the string. The quotes stay in the slice because the JSON parser
            // decodes the escapes.
            ++i;
            while (i < n && line[i] != '"') i += (line[i] == '\\' && i + 1 < n) ? 2 : 1;
            if (i >= n) {
                error = "unterminated string";
                return false;
            }
            ++i;
            if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "text after a closing quote";
                return false;
            }
            Json j = Json::parse(line.substr(start, i - start), nullptr, false);
            if (j.is_discarded()) {
                error = "bad string " + line.substr(start, i - start);
                return false;
            }
            words.push_back(std::move(j));
            continue;
        }
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        std::string w = line.substr(start, i - start);
        // The word has already been cut at the first blank, so inline JSON must be written without
        // any: [1,2] is one word, but [1, 2] fails on "[1,".
        if (w[0] == '[' || w[0] == '{') {
            Json j = Json::parse(w, nullptr, false);
            if (j.is_discarded()) {
                error = "bad JSON " + w;
                return false;
            }
            words.push_back(std::move(j));
        } else if (w == "true" || w == "false") {
            words.push_back(w == "true");
        } else {
            // A word that begins like a number must be one: "12abc" and "-3x" are errors instead
            // of silently turning into strings. A lone "-" or "-x" is still a plain word.
            Json num;
            if (ReadNumber(w, num))
                words.push_back(std::move(num));
            else if ((w[0] >= '0' && w[0] <= '9') || ((w[0] == '-' || w[0] == '+') && w.size() > 1 && isdigit(w[1]))) {
                error = "bad number " + w;
                return false;
            } else
                words.push_back(w);
        }
    }
    return true;
}

void RunFrames(long frames, double frameDt) {
    Engine& e = Engine::Get();
    for (long i = 0; i < frames; ++i) e.Frame(frameDt);
}

Console::Console(std::ostream& out, double frameDt) : out_(out), frameDt_(frameDt) {}

bool Console::RunLine(const std::string& line) {
    std::vector<Json> words;
    error_.clear();
    if (!TokenizeCommand(line, words, error_)) return false;
    if (words.empty()) return true;
    if (!words[0].is_string()) {
        error_ = "a command starts with its name";
        return false;
    }
    std::string name = words[0].get<std::string>();
    size_t skip = 1;
    const ConsoleCommands::Entry* entry = nullptr;
    // The two-word name is tried first, so "dump scene" reaches its own command, while "dump" with
    // an unknown second word falls back to "dump" and receives that word as an argument.
    if (words.size() >= 2 && words[1].is_string()) {
        entry = ConsoleCommands::Find(name + " " + words[1].get<std::string>());
        if (entry) skip = 2;
    }
    if (!entry) entry = ConsoleCommands::Find(name);
    if (!entry) {
        error_ = "unknown command \"" + name + "\"";
        return false;
    }
    std::vector<Json> args(words.begin() + long(skip), words.end());
    // The context is new for every line, so its error starts empty, and its frame callback uses
    // this console's frame length.
    ConsoleContext ctx{out_, {}, frameDt_, [this](long f) { RunFrames(f, frameDt_); }};
    bool ok = entry->run(args, ctx);
    out_.flush();
    // A handler may fail without giving a reason; the stored error is still never empty then.
    if (!ok) error_ = ctx.error.empty() ? "failed" : ctx.error;
    return ok;
}

// Stops at the first failing line and returns 1, so later commands don't run on a state the script
// did not expect. Blank and comment lines succeed and are counted, which keeps the reported line
// number true to the file.
int Console::RunScript(std::istream& in, const std::string& name) {
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!RunLine(line)) {
            std::cerr << name << ":" << lineNo << ": " << error_ << std::endl;
            return 1;
        }
    }
    return 0;
}

void Console::RegisterBuiltins() {
    ConsoleCommands::Add("scene", "scene NAME", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        // Asking for 99 words instead of 1 makes WantArgs produce the usage error even when there
        // is one word but of the wrong type. The handlers below do the same.
        if (a.size() != 1 || !a[0].is_string()) return WantArgs(a, 99, "scene NAME", ctx);
        std::string name = a[0].get<std::string>();
        if (!Engine::Get().HasScene(name)) {
            ctx.error = "no scene named \"" + name + "\"";
            return false;
        }
        Engine::Get().LoadScene(name);
        ctx.runFrames(1);  // the load happens at the start of the next frame
        return true;
    });
    ConsoleCommands::Add("frames", "frames N", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 1 || !a[0].is_number_integer() || a[0].get<std::int64_t>() < 0)
            return WantArgs(a, 99, "frames N (N a whole number, 0 or more)", ctx);
        ctx.runFrames(long(a[0].get<std::int64_t>()));
        return true;
    });
    ConsoleCommands::Add("seconds", "seconds S", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 1 || !a[0].is_number() || a[0].get<double>() < 0)
            return WantArgs(a, 99, "seconds S (S 0 or more)", ctx);
        // Part of a frame counts as a whole one: at 1/30 s, 0.05 s is 1.5 frames and runs 2. The
        // small subtraction keeps a quotient that rounding left just above 3 from becoming 4.
        ctx.runFrames(long(std::ceil(a[0].get<double>() / ctx.frameDt - 1e-9)));
        return true;
    });
    ConsoleCommands::Add("call", "call Holder.Operation [args...]", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.empty() || !a[0].is_string()) return WantArgs(a, 99, "call Holder.Operation [args...]", ctx);
        std::string target = a[0].get<std::string>();
        // The split is at the first dot, so any later dots belong to the operation's name; both
        // sides must be non-empty.
        size_t dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
            ctx.error = "call wants Holder.Operation, got \"" + target + "\"";
            return false;
        }
        std::string holder = target.substr(0, dot), op = target.substr(dot + 1);
        Json args = Json::array();
        for (size_t i = 1; i < a.size(); ++i) args.push_back(a[i]);
        Json result;
        std::string error;
        // A component found in the engine takes precedence over static operations of the same
        // name. If it refuses the operation, the static ones are not tried.
        if (Component* c = Engine::Get().FindComponentByTypeName(holder)) {
            if (!c->CallOperation(op, args, result, error)) {
                ctx.error = target + ": " + error;
                return false;
            }
        } else if (const Operations* ops = StaticOperations::Find(holder)) {
            const OpFn* fn = ops->Find(op);
            if (!fn) {
                ctx.error = holder + " has no operation \"" + op + "\"";
                return false;
            }
            OpCall call{args, result, error};
            // Static operations have no component to work on, hence the null instance.
            if (!(*fn)(nullptr, call)) {
                ctx.error = target + ": " + error;
                return false;
            }
        } else {
            ctx.error = "no active " + holder + " and no operations of that name";
            return false;
        }
        ctx.Print(result);
        return true;
    });
    ConsoleCommands::Add("set", "set KEY int|float|string VALUE", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        const char* usage = "set KEY int|float|string VALUE";
        if (a.size() != 3 || !a[0].is_string() || !a[1].is_string()) return WantArgs(a, 99, usage, ctx);
        std::string key = a[0].get<std::string>(), type = a[1].get<std::string>();
        const Json& v = a[2];
        if (type == "int" && v.is_number_integer()) {
            std::int64_t x = v.get<std::int64_t>();
            // Checked before the cast, which would otherwise change the value: 2147483648 is
            // refused.
            if (x < INT32_MIN || x > INT32_MAX) {
                ctx.error = "int value out of 32-bit range";
                return false;
            }
            StoredSettings::SetInt(key, int(x));
        } else if (type == "float" && v.is_number()) {
            StoredSettings::SetFloat(key, v.get<float>());
        } else if (type == "string") {
            // Values that are not strings are stored as their JSON text, so [1,2] is kept as
            // "[1,2]". A bare 007 has already been read as the number 7; quote it to keep the
            // zeros.
            StoredSettings::SetString(key, v.is_string() ? v.get<std::string>() : v.dump());
        } else {
            ctx.error = std::string("usage: ") + usage + " (value must match the type)";
            return false;
        }
        return true;
    });
    ConsoleCommands::Add("delete", "delete KEY", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 1 || !a[0].is_string()) return WantArgs(a, 99, "delete KEY", ctx);
        StoredSettings::DeleteKey(a[0].get<std::string>());
        return true;
    });
    ConsoleCommands::Add("reset-store", "reset-store", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (!WantArgs(a, 0, "reset-store", ctx)) return false;
        StoredSettings::DeleteAll();
        return true;
    });
    ConsoleCommands::Add("dump settings", "dump settings", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (!WantArgs(a, 0, "dump settings", ctx)) return false;
        Json o = Json::object();
        for (auto& [key, value] : StoredSettings::Store().All())
            std::visit([&](auto& v) { o[key] = v; }, value);
        ctx.Print(o);
        return true;
    });
    ConsoleCommands::Add("dump scene", "dump scene", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (!WantArgs(a, 0, "dump scene", ctx)) return false;
        Json o;
        o["scene"] = Engine::Get().activeScene();
        Json list = Json::array();
        for (auto& go : Engine::Get().objects())
            if (go->activeInHierarchy() && !go->destroyed()) list.push_back(DescribeObject(*go));
        o["objects"] = std::move(list);
        ctx.Print(o);
        return true;
    });
    // Reached only when no two-word dump command matched, so it always fails and lists the
    // choices.
    ConsoleCommands::Add("dump", "dump settings|scene|global", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        ctx.error = "dump what? " + std::string(a.empty() ? "" : a[0].dump()) + " (known: ";
        bool first = true;
        // The list is built from the registered usages at the time of the call, so dump commands
        // added elsewhere show up too. The text compared here must stay equal to this command's
        // own usage, or it would list itself.
        for (auto& u : ConsoleCommands::Usages())
            if (u.rfind("dump ", 0) == 0 && u != "dump settings|scene|global") {
                ctx.error += (first ? "" : ", ") + u.substr(5);
                first = false;
            }
        ctx.error += ")";
        return false;
    });
}

}  // namespace lanehop
