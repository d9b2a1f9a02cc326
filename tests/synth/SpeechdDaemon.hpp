// A headless Speech Dispatcher of the tests' own: its own configuration
// (libao with the null driver, the espeak-ng module), socket, HOME, log and
// pid file, started for a suite and stopped by its pid.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace speechdtest {

namespace fs = std::filesystem;

class Daemon {
public:
    // Empty `why` when it runs; the address for SPEECHD_ADDRESS then.
    bool start(std::string& why) {
        char dirTemplate[] = "/tmp/auriva-spd-XXXXXX";  // a socket path must stay short
        if (!::mkdtemp(dirTemplate)) return (why = "no temporary folder"), false;
        dir_ = dirTemplate;
        fs::create_directories(dir_ / "conf" / "modules");
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "log");
        std::ofstream(dir_ / "home" / ".libao") << "default_driver=null\n";
        std::ofstream(dir_ / "conf" / "speechd.conf")
            << "AudioOutputMethod \"libao\"\n"
               "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
               "DefaultModule espeak-ng\nDefaultLanguage \"pt-BR\"\nLogLevel 2\n";
        std::ofstream(dir_ / "conf" / "modules" / "espeak-ng.conf") << "\n";
        const pid_t child = ::fork();
        if (child < 0) return (why = "fork failed"), false;
        if (child == 0) {
            const std::string home = (dir_ / "home").string();
            ::setenv("HOME", home.c_str(), 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            const std::string sock = socket(), conf = (dir_ / "conf").string(), log = (dir_ / "log").string(),
                              pid = (dir_ / "pid").string();
            // In the foreground: our child is the daemon, stopped by its pid.
            ::execlp("speech-dispatcher", "speech-dispatcher", "-s", "-t", "60", "-c", "unix_socket", "-S",
                     sock.c_str(), "-C", conf.c_str(), "-L", log.c_str(), "-P", pid.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        pid_ = child;
        // It is ready once its socket exists; a daemon that ends or takes
        // more than ten seconds has failed.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                pid_ = 0;
                return (why = "speech-dispatcher ended at start (status " + std::to_string(status) + ")"), false;
            }
            if (fs::exists(socket())) return true;
            ::usleep(10000);
        }
        why = "speech-dispatcher made no socket in 10 s";
        stop();
        return false;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        dir_.clear();
    }

    std::string socket() const { return (dir_ / "sock").string(); }
    std::string address() const { return "unix_socket:" + socket(); }

private:
    fs::path dir_;
    pid_t pid_ = 0;
};

}  // namespace speechdtest
