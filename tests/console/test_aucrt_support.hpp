// What the console tests share: a settings file of their own, a window, and
// scripted keys delivered the way a waiting program receives them.
#pragma once

#include "TestFolder.hpp"
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace aucrt_test {

// A private Windows folder holding `ini` as AURIVA.INI, so that no settings
// file of the machine or the installation takes part.
inline std::string useSettings(const std::string& ini) {
    const auto dir = testsupport::testFolder("aucrt");
    std::ofstream(dir / "AURIVA.INI", std::ios::binary) << ini;
    ::setenv("AURIVA_WINDIR", dir.c_str(), 1);
    return dir.string();
}

// The console tests' fixture (each test starts from a fresh program and
// environment, and its folder goes by itself).
class ConsoleTest : public ::testing::Test {};

// The window, created with these settings.
inline void openConsole(const std::string& ini = "") {
    useSettings(ini);
    AuCrt::ensureWindow();
    AuCrt::pumpAllMessages();
}

inline bool modifierHeld() {
    return platform::keyDown(platform::VK_SHIFT) || platform::keyDown(platform::VK_CONTROL) ||
           platform::keyDown(platform::VK_MENU);
}

// Delivers every line of the script and lets the window procedure handle it,
// without reading the queue.
inline void deliver(const std::string& script) {
    platform::headless::addScript(script);
    for (int guard = 0; guard < 100000; ++guard) {
        AuCrt::pumpAllMessages();
        if (platform::headless::scriptLinesLeft() == 0 && !modifierHeld()) break;
        platform::waitMessage();
    }
    AuCrt::pumpAllMessages();
}

// Every byte waiting in the key queue, removed.
inline std::vector<int> drainKeys() {
    std::vector<int> out;
    while (AuCrt::keyWaiting()) out.push_back(AuCrt::readKeyCode());
    return out;
}

inline std::vector<int> keysOf(const std::string& script) {
    deliver(script);
    return drainKeys();
}

inline std::string row(int r) {
    std::string s;
    for (int c = 1; c <= AuCrt::screenColumns; ++c) s += AuCrt::charAt(c, r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Draw-log lines of one kind ("text", "copy", "fill", "stretch", ...).
inline std::vector<std::string> drawn(const std::string& kind) {
    std::vector<std::string> out;
    for (auto& line : platform::headless::drawLog())
        if (line.rfind(kind + " ", 0) == 0) out.push_back(line);
    return out;
}

inline std::vector<std::string> tones() {
    std::vector<std::string> out;
    for (auto& line : platform::headless::soundLog())
        if (line.rfind("tone ", 0) == 0) out.push_back(line);
    return out;
}

}  // namespace aucrt_test
