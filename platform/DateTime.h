// platform/DateTime.h — the local date and time, which tests can set.
#pragma once
#include <cstdint>
#include <string>

namespace lanehop {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    // Local time now, or the time a test set.
    static DateTime Now();
    // Fixes Now() to the given time plus the game time that passes after it; Clear returns to the clock.
    static void SetNowForTests(const DateTime& t);
    static void ClearNowForTests();

    std::int64_t ToUnixSeconds() const;  // treated as UTC: only differences matter
    static DateTime FromUnixSeconds(std::int64_t s);
    DateTime AddSeconds(std::int64_t s) const { return FromUnixSeconds(ToUnixSeconds() + s); }

    // "yyyy/MM/dd HH:mm:ss"
    std::string ToString() const;
    // Accepts "yyyy/MM/dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss"; false for anything else.
    static bool TryParse(const std::string& text, DateTime& out);
    bool operator==(const DateTime&) const = default;
};

}  // namespace lanehop
