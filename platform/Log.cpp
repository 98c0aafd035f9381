/*
 * Sends log lines to standard error and counts those at error level or above. One logger, built on
 * first use, feeds both sinks and becomes spdlog's default, so lines logged through spdlog
 * directly are counted too.
 */
#include "platform/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <mutex>

namespace lanehop {

namespace {
std::atomic<int> g_errors{0};

class ErrorCounter final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level >= spdlog::level::err) ++g_errors;
    }
    void flush_() override {}
};
}  // namespace

spdlog::logger& detail::Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        auto counter = std::make_shared<ErrorCounter>();
        auto l = std::make_shared<spdlog::logger>("lanehop", spdlog::sinks_init_list{err, counter});
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        spdlog::set_default_logger(l);
        return l;
    }();
    return *logger;
}

bool InitLog(std::string_view level) {
    // Must run before set_level below, which reaches only registered loggers; building ours
    // registers it.
    detail::Logger();
    auto lvl = spdlog::level::from_str(std::string(level));
    // from_str answers off for a name it does not know, so off counts only when spelled out.
    if (lvl == spdlog::level::off && level != "off") return false;
    spdlog::set_level(lvl);
    return true;
}

int LoggedErrorCount() { return g_errors.load(); }
void ResetLoggedErrorCount() { g_errors = 0; }

}  // namespace lanehop
