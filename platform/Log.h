// platform/Log.h — log output to standard error. Standard output belongs to the console.
#pragma once
#include <spdlog/spdlog.h>

#include <string_view>

namespace lanehop {

// Sets up the standard-error logger; level is one of trace, debug, info, warn, error, off.
// Returns false (and keeps the current level) for an unknown level name.
bool InitLog(std::string_view level);

template <typename... Args>
void LogDebug(fmt::format_string<Args...> f, Args&&... args) {
    spdlog::debug(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogInfo(fmt::format_string<Args...> f, Args&&... args) {
    spdlog::info(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogWarn(fmt::format_string<Args...> f, Args&&... args) {
    spdlog::warn(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogError(fmt::format_string<Args...> f, Args&&... args) {
    spdlog::error(f, std::forward<Args>(args)...);
}

// Errors logged since start (or the last reset); tests use it to assert a clean run.
int LoggedErrorCount();
void ResetLoggedErrorCount();

}  // namespace lanehop
