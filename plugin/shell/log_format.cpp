/*
 * Formats numbered log lines and stamps taken from the local time.
 */
#include "plugin/shell/log_format.h"

#include <cstdio>

namespace scribova {

std::string FormatLogLine(int lineNumber, const std::string& text) {
    return std::to_string(lineNumber) + ": " + text + "\r\n";
}

LogTimestamp TimestampOf(const std::tm* local) {
    LogTimestamp stamp;
    if (local == nullptr) return stamp;
    stamp.day = local->tm_mday;
    // struct tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 124 give 3/2024.
    stamp.month = local->tm_mon + 1;
    stamp.year = local->tm_year + 1900;
    stamp.hours = local->tm_hour;
    stamp.minutes = local->tm_min;
    stamp.seconds = local->tm_sec;
    return stamp;
}

LogTimestamp CurrentLogTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the clock or the conversion fails, the result has the 0 and -1 fields instead of garbage.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return TimestampOf(nullptr);
    return TimestampOf(&local);
}

std::string FormatLogStamp(const char* what, const LogTimestamp& s) {
    char text[96];
    // The fields are not zero-padded, so 9:05:07 prints as 9:5:7.
    std::snprintf(text, sizeof text, "%s: %d/%d/%d , TIME: %d:%d:%d", what, s.day, s.month, s.year, s.hours,
                  s.minutes, s.seconds);
    return text;
}

}  // namespace scribova
