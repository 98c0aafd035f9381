/*
 * Converts calendar fields to a count of seconds and back with integer arithmetic alone, so no
 * time zone or daylight-saving change enters the sums. Adding seconds goes through that count,
 * which carries overflow into minutes, days and years. The present moment comes from the system's
 * local clock unless a test has stored a time, which then advances with unscaled game time.
 */
#include "platform/DateTime.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/Time.h"

namespace lanehop {

namespace {
std::optional<DateTime> g_fixed;
double g_fixedAtUnscaled = 0;

// Days from civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of one. 1970-01-01 becomes year
    // 1969, day 306, and the result is 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}
}  // namespace

DateTime DateTime::Now() {
    if (g_fixed) return g_fixed->AddSeconds(std::int64_t(Time::unscaledTime - g_fixedAtUnscaled));
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DateTime::SetNowForTests(const DateTime& t) {
    g_fixed = t;
    g_fixedAtUnscaled = Time::unscaledTime;
}
void DateTime::ClearNowForTests() { g_fixed.reset(); }

std::int64_t DateTime::ToUnixSeconds() const {
    return DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromUnixSeconds(std::int64_t s) {
    // Rounds down, not towards zero, so the remainder stays within 0 to 86399: -1 gives day -1 and
    // remainder 86399, which is 1969/12/31 23:59:59.
    std::int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    std::int64_t rem = s - days * 86400;
    // civil_from_days
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days come out before the division by 365: the last day of an era, 146096, becomes
    // 145999 and yields year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime out;
    out.year = int(y + (m <= 2));
    out.month = int(m);
    out.day = int(d);
    out.hour = int(rem / 3600);
    out.minute = int(rem % 3600 / 60);
    out.second = int(rem % 60);
    return out;
}

std::string DateTime::ToString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

bool DateTime::TryParse(const std::string& text, DateTime& out) {
    DateTime t;
    char s1 = 0, s2 = 0;
    int consumed = 0;
    // %n adds nothing to the count of 8; it records where matching stopped, so trailing text is
    // caught below.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d %d:%d:%d%n", &t.year, &s1, &t.month, &s2, &t.day, &t.hour,
                    &t.minute, &t.second, &consumed) != 8)
        return false;
    if (size_t(consumed) != text.size() || s1 != s2 || (s1 != '/' && s1 != '-')) return false;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 60)
        return false;
    if (t.year < 1 || t.year > 9999) return false;
    out = t;
    return true;
}

}  // namespace lanehop
