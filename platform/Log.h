// platform/Log.h — log output to standard error. Standard output belongs to the console.
#pragma once
#include <spdlog/spdlog.h>

#include <string_view>

namespace lanehop {

// Sets up the standard-error logger; level is one of trace, debug, info, warn, error, off.
// Returns false (and keeps the current level) for an unknown level name.
bool InitLog(std::string_view level);

namespace detail {
// The standard-error logger, made on first use so nothing ever logs to standard output.
spdlog::logger& Logger();
}  // namespace detail

template <typename... Args>
void LogDebug(fmt::format_string<Args...> f, Args&&... args) {
    detail::Logger().debug(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogInfo(fmt::format_string<Args...> f, Args&&... args) {
    detail::Logger().info(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogWarn(fmt::format_string<Args...> f, Args&&... args) {
    detail::Logger().warn(f, std::forward<Args>(args)...);
}
template <typename... Args>
void LogError(fmt::format_string<Args...> f, Args&&... args) {
    detail::Logger().error(f, std::forward<Args>(args)...);
}

// Errors logged since start (or the last reset); tests use it to assert a clean run.
int LoggedErrorCount();
void ResetLoggedErrorCount();

}  // namespace lanehop
