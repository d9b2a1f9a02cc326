// A small installation written by the test: settings, letter and message
// recordings of distinct lengths, an empty rule file (every letter is then
// spoken from its recording) and an empty voice database.
#pragma once

#include "TestFolder.hpp"
#include "WaveBytes.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "console/AuCrt.hpp"
#include "speaking/SpeechStartup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

namespace fs = std::filesystem;

inline void writeWav(const fs::path& p, std::size_t samples, std::uint8_t value = 0x90) {
    std::ofstream(p, std::ios::binary) << testwave::waveBytes(std::string(samples, char(value)));
}

// Lengths that tell the recordings apart in the sound log.
inline std::size_t charLength(int code) { return 1000 + code; }

inline const std::vector<std::string>& messageNames() {
    static const std::vector<std::string> names = {
        "_zero", "_MENOS", "_DEL", "_FALACI", "_FALDLG", "_VELOC", "_APFCPO", "_APICPO", "_CPOAPA",
        "_um", "_uma", "_dois", "_duas", "_tres", "_quatro", "_cinco", "_seis", "_sete", "_oito",
        "_nove", "_dez", "_cem", "_cento", "_oitocen", "_mil", "_e", "_vinte", "_trinta",
        "_quarent", "_cinquen", "_sessent", "_doze", "_duzento", "_trezent", "_quatroc",
        "_quinhen", "_seiscen", "dtmf_1", "dtmf_2", "dtmf_3", "_FON65", "_FON97"};
    return names;
}
inline std::size_t messageLength(const std::string& name) {
    const auto& n = messageNames();
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return 300 + 10 * i;
    return 0;
}

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::testFolder("speak");
        fs::create_directories(root / "win");
        fs::create_directories(root / "letras");
        fs::create_directories(root / "difones");
        fs::create_directories(root / "msg");
        for (int c = 32; c < 256; ++c) writeWav(root / "letras" / ("_" + std::to_string(c) + ".wav"), charLength(c));
        for (auto& n : messageNames()) writeWav(root / "letras" / (n + ".wav"), messageLength(n));
        writeWav(root / "msg" / "SINAL.wav", 4444);
        std::ofstream(root / "difones" / "regras.rgr") << "";
        std::ofstream(root / "difones" / "portug.exc") << "";
        std::ofstream(root / "difones" / "VOZ.IND") << "";
        std::ofstream(root / "difones" / "VOZ.DIF") << "";
        ::setenv("AURIVA_WINDIR", (root / "win").c_str(), 1);
        writeIni("");
    }
    // The settings: the test's extra lines come after the defaults, so they win
    // only where a key is new; give whole sections to replace defaults.
    void writeIni(const std::string& extra, bool withDefaults = true) {
        std::ofstream ini(root / "win" / "AURIVA.INI", std::ios::binary);
        ini << extra << "\n";
        if (withDefaults) {
            ini << "[TRADUTOR]\nDIRLETRAS=" << (root / "letras").string() << "\\\n"
                << "DIRDIFONES=" << (root / "difones").string() << "\n"
                << "[SINTETIZADOR]\n";
            for (int s = 1; s <= 5; ++s) ini << "DIFONES" << s << "=VOZ\n";
        }
    }

    // Sound log lines of the blocks written (tones and beeps left out).
    static std::vector<std::size_t> blockSizes() {
        std::vector<std::size_t> out;
        for (auto& line : platform::headless::soundLog()) {
            if (line.rfind("tone", 0) == 0 || line == "beep") continue;
            out.push_back(std::stoul(line.substr(line.rfind(' ') + 1)));
        }
        return out;
    }

    fs::path root;
};

// The installation with speech started as the program starts it.
class Started : public Installation {
protected:
    void SetUp() override;
};

}  // namespace fixture

inline void fixture::Started::SetUp() {
    Installation::SetUp();
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(3, "");
    platform::headless::clearSoundLog();
}
