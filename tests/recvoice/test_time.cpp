/*
 * Checks spoken times, dates and weekdays by the recordings they play. The fixture writes the
 * recordings and points the speech code at them; TimeSpeech then fills the sound log, which
 * played() turns into names. A blank joins recordings that share one sound and a | separates
 * sounds. The last test compares speech taken from the clock with the same date passed in by hand.
 */
#include "NamedRecordings.hpp"
#include "console/AuCrt.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/TimeSpeech.hpp"

namespace {

class Time : public NamedRecordings {
protected:
    void SetUp() override {
        NamedRecordings::SetUp();
        DiphoneVoice::setLettersDirectory(letters);
        // The letters folder is held both here and by DiphoneVoice, and the two must name the same
        // temporary folder.
        SpeechState::state().lettersDirectory = letters;
        record({"_zero", "_um", "_uma", "_dois", "_duas", "_cinco", "_oito", "_nove", "_doze", "_quinze",
                "_vinte", "_trinta", "_noventa", "_e", "_mil", "_hora", "_horas", "_minuto", "_minutos",
                "_Domingo", "_Segunda", "_Terca", "_Quarta", "_Quinta", "_Sexta", "_Sabado", "_Janeiro",
                "_Setembr", "_Dezembr", "_primeir", "_de"});
    }
};

}  // namespace

TEST_F(Time, Hours) {
    // Hours are feminine (_uma, _duas) and minutes masculine (_um). Hours 0 and 1 take the
    // singular _hora, and zero minutes are left out.
    struct Case { std::uint16_t h, m; const char* played; } cases[] = {
        {0, 0, "_zero | _hora"},
        {1, 1, "_uma | _hora | _um | _minuto"},
        {2, 30, "_duas | _horas | _trinta | _minutos"},
        {21, 5, "_vinte _e _uma | _horas | _cinco | _minutos"},
        {12, 0, "_doze | _horas"},
    };
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        TimeSpeech::speakTime(c.h, c.m);
        EXPECT_EQ(played(), c.played) << c.h << ":" << c.m;
    }
}

TEST_F(Time, Dates) {
    // Day 1 is the ordinal _primeir, other days are plain numbers. 1999 is spoken by its last two
    // digits, while 2008 is _dois _mil, _e, _oito. For 2100 the sound ends at _e; the fixture has
    // no recording for a hundred.
    struct Case { std::uint16_t d, mo, y; const char* played; } cases[] = {
        {1, 1, 2008, "_Terca | _primeir | _de | _Janeiro | _de | _dois _mil | _e | _oito"},
        {15, 9, 2000, "_Sexta | _quinze | _de | _Setembr | _de | _dois _mil"},
        {31, 12, 1999, "_Sexta | _trinta _e _um | _de | _Dezembr | _de | _noventa _e _nove"},
        {1, 1, 2100, "_Sexta | _primeir | _de | _Janeiro | _de | _dois _mil | _e"},
    };
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        TimeSpeech::speakDate(c.d, c.mo, c.y);
        EXPECT_EQ(played(), c.played) << c.d << "/" << c.mo << "/" << c.y;
    }
}

TEST_F(Time, WeekdaysAcrossTheCalendar) {
    // Sunday is 0, so Tuesday 1 January 2008 gives 2. 1 March 1900 guards the century rule: 1900
    // had no 29 February, and counting one would give 5 instead of 4.
    struct Case { int d, mo, y, weekday; } cases[] = {
        {1, 1, 2008, 2}, {15, 9, 2000, 5}, {29, 2, 2000, 2}, {1, 3, 1900, 4}, {18, 12, 2026, 5}, {1, 1, 2100, 5},
    };
    for (auto& c : cases) EXPECT_EQ(TimeSpeech::weekdayOf(c.d, c.mo, c.y), c.weekday) << c.d << "/" << c.mo << "/" << c.y;
}

TEST_F(Time, TodayAndNowComeFromTheClock) {
    std::uint16_t y, mo, d, wd, h, mi, s, cs;
    // speakToday reads the clock itself, so these parts passed to speakDate must play the same
    // recordings, and the clock's own weekday must match weekdayOf.
    AuCrt::getDateParts(y, mo, d, wd);
    AuCrt::getTimeParts(h, mi, s, cs);
    TimeSpeech::speakToday();
    const std::string today = played();
    platform::headless::clearSoundLog();
    TimeSpeech::speakDate(d, mo, y);
    EXPECT_EQ(played(), today);
    EXPECT_EQ(TimeSpeech::weekdayOf(d, mo, y), wd);
    platform::headless::clearSoundLog();
    TimeSpeech::speakCurrentTime();
    // The words depend on the hour of the run, so the test asks only that something was played.
    EXPECT_FALSE(played().empty());
}
