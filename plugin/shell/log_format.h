// How the diagnostic log writes its lines and time stamps.
#pragma once

#include <ctime>
#include <string>

namespace scribova {

// The text of one line as written: "N: text\r\n".
std::string FormatLogLine(int lineNumber, const std::string& text);

// Local date and time as the log prints them; when the local time cannot be
// had the date fields are 0 and the time fields -1.
struct LogTimestamp {
    int day = 0, month = 0, year = 0;
    int hours = -1, minutes = -1, seconds = -1;
};
LogTimestamp CurrentLogTimestamp();
// The fields of a broken-down local time; null gives the "cannot be had" form.
LogTimestamp TimestampOf(const std::tm* local);
// "LOG STARTED: 3/3/2024 , TIME: 9:5:7" for what "LOG STARTED" or "LOG STOPPED".
std::string FormatLogStamp(const char* what, const LogTimestamp& stamp);

}  // namespace scribova
