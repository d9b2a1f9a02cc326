/*
 * Speaks times and dates by alternating recorded messages with numbers from NumberWords. The order
 * of the calls is the order of the spoken sentence, and the current-time and today functions only
 * fetch the clock values and pass them on.
 */
#include "TimeSpeech.hpp"

#include "NumberWords.hpp"
#include "console/AuCrt.hpp"
#include "speech/SpeechState.hpp"

#include <string>

namespace TimeSpeech {

namespace {

const char* const weekdays[7] = {"Domingo", "Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado"};
const char* const months[13] = {"",      "Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",    "Junho",
                                "Julho", "Agosto",  "Setembro",  "Outubro", "Novembro", "Dezembro"};

// feminine affects only a final "um" or "dois", as hours need and minutes and days do not.
void sayNumber(int value, bool feminine) {
    NumberWords::playNumberWords(NumberWords::numberToWords(value), feminine);
}

}  // namespace

// Returns 0 for Sunday to 6 for Saturday, and 0 for an impossible month. January and February
// count with the year before, so a leap day takes effect only from March. For 1 January 2000: 1999
// + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a Saturday.
int weekdayOf(int day, int month, int year) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return 0;
    if (month < 3) year -= 1;
    return ((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7 + 7) % 7;
}

void speakTime(std::uint16_t hours, std::uint16_t minutes) {
    sayNumber(hours, true);  // a hora: uma, duas
    SpeechState::playMessage(hours < 2 ? "_hora" : "_horas");
    if (minutes != 0) {
        sayNumber(minutes, false);
        SpeechState::playMessage(minutes < 2 ? "_minuto" : "_minutos");
    }
}

void speakCurrentTime() {
    std::uint16_t h, m, s, hundredths;
    AuCrt::getTimeParts(h, m, s, hundredths);
    speakTime(h, m);
}

void speakDate(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
    SpeechState::playMessage(std::string("_") + weekdays[weekdayOf(day, month, year)]);
    if (day == 1) SpeechState::playMessage("_primeir");
    else sayNumber(day, false);
    SpeechState::playMessage("_de");
    // An impossible month has no name to say.
    if (month >= 1 && month <= 12) SpeechState::playMessage("_" + std::string(months[month]).substr(0, 7));
    SpeechState::playMessage("_de");
    // 2024 is spoken as 2000, "_e" and 24, while 1999 is spoken by its last two digits alone.
    if (year >= 2000) sayNumber(2000, false);
    if (year > 2000) SpeechState::playMessage("_e");
    if (year % 100 != 0) sayNumber(year % 100, false);
}

void speakToday() {
    // weekday is fetched but not passed on, since speakDate works it out from the date.
    std::uint16_t year, month, day, weekday;
    AuCrt::getDateParts(year, month, day, weekday);
    speakDate(day, month, year);
}

}  // namespace TimeSpeech
