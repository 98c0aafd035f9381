// app/Console.h — the automation console: reads commands, one per line, and runs them against the
// engine. Standard output carries one JSON line per output and nothing else.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace lanehop {

// Splits a command line into words: integers, floats, true/false, "strings with JSON escapes",
// JSON arrays or records written without spaces, and bare words (kept as strings).
// False with a reason when the line cannot be read.
bool TokenizeCommand(const std::string& line, std::vector<Json>& words, std::string& error);

class Console {
public:
    Console(std::ostream& out, double frameDt);
    // Runs one line ("#" starts a comment). False when the command failed; error() says why.
    bool RunLine(const std::string& line);
    // Runs a whole script; on failure prints "NAME:LINE: reason" to standard error and returns 1.
    int RunScript(std::istream& in, const std::string& name);
    const std::string& error() const { return error_; }

    // The console's own commands (scene, frames, seconds, call, set, delete, reset-store, dump ...).
    static void RegisterBuiltins();

private:
    std::ostream& out_;
    double frameDt_;
    std::string error_;
};

// Runs frames of the given length; the one loop the console and the headless runner share.
void RunFrames(long frames, double frameDt);

}  // namespace lanehop
