// In the child of a fork, before it runs navira: the headless run in `dir`
// (keys.txt in, screen.txt, sound.txt and stderr.txt out, ini/ as the settings
// folder, home/ as HOME, a fixed clock) and an alarm, so that a run that hangs
// fails instead of blocking the suite.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline void prepareNaviraChild(const std::filesystem::path& dir, const std::string& dataFolder) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("AURIVA_PLATFORM", "headless", 1);
    ::setenv("AURIVA_KEYS", (dir / "keys.txt").c_str(), 1);
    ::setenv("AURIVA_SCREEN", (dir / "screen.txt").c_str(), 1);
    ::setenv("AURIVA_SOUNDLOG", (dir / "sound.txt").c_str(), 1);
    ::setenv("AURIVA_WINDIR", (dir / "ini").c_str(), 1);
    ::setenv("AURIVA_HOME", dataFolder.c_str(), 1);
    ::setenv("AURIVA_CLOCK", "2026-03-02T10:00:00", 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::alarm(300);
}

}  // namespace testsupport
