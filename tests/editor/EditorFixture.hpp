/*
 * Gives console tests a started program with a blank screen and an empty sound log, which they
 * drive with queued key scripts and check through screen rows and the sizes of sound blocks.
 */
#pragma once

#include "SpeakingFixture.hpp"

#include "console/AuCrt.hpp"
#include "speaking/SpeechStartup.hpp"

namespace fixture {

constexpr std::size_t kClick = 256, kBeep = 512;

class Console : public Started {
protected:
    void SetUp() override {
        Started::SetUp();
        AuCrt::clearScreen();
        platform::headless::clearSoundLog();
    }
    static void keys(const std::string& script) { platform::headless::addScript(script); }
    static void put(int column, int row, const std::string& text) {
        AuCrt::moveCursor(column, row);
        AuCrt::writeText(text);
    }
    static std::string row(int r) {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += AuCrt::charAt(c, r);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: an empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static std::size_t count(const std::vector<std::size_t>& v, std::size_t x) {
        return static_cast<std::size_t>(std::count(v.begin(), v.end(), x));
    }
};

}  // namespace fixture
