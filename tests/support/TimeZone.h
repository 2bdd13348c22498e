#pragma once
// A local time zone for one scope (POSIX TZ rules, so no zone files are
// needed), and local calendar times in it.
#include "support/EnvVar.h"

#include <ctime>
#include <optional>
#include <string>

namespace support {

// Vietnam's time: UTC+7, no daylight saving.
inline constexpr const char* kVietnamTime = "ICT-7";
// Central Europe, with summer time from the last Sunday of March to the last of October.
inline constexpr const char* kCentralEuropeTime = "CET-1CEST,M3.5.0,M10.5.0/3";

class TimeZone {
public:
    explicit TimeZone(const char* tz) : env_(std::in_place, "TZ", std::string(tz)) { tzset(); }
    ~TimeZone() {
        env_.reset();
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<EnvVar> env_;
};

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace support
