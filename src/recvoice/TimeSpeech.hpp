// The time and the date, always spoken from recordings.
#pragma once

#include <cstdint>

namespace TimeSpeech {

void speakTime(std::uint16_t hours, std::uint16_t minutes);
void speakCurrentTime();
// Speaks the weekday, the day, the month and the year.
void speakDate(std::uint16_t day, std::uint16_t month, std::uint16_t year);
void speakToday();

// 0 for Sunday to 6 for Saturday (Gregorian calendar).
int weekdayOf(int day, int month, int year);

}  // namespace TimeSpeech
