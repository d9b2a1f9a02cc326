// Recordings of 300 samples, each of its own value, so what was played can
// be read back as the list of names, block by block.
#pragma once

#include "RecvoiceFixture.hpp"

class NamedRecordings : public SoundFolder {
protected:
    static constexpr std::size_t length = 300;

    void SetUp() override {
        SoundFolder::SetUp();
        fs::create_directories(dir / "letras");
        letters = path("letras") + "/";
    }
    void record(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            const auto value = std::uint8_t(1 + valueOf.size());
            valueOf[n] = value;
            nameOf[value] = n;
            writeWave("letras/" + n + ".wav", length, value);
        }
    }
    // "_vinte _e _uma | _horas": blocks separated by "|". A run of one value
    // stands for as many recordings as its length holds.
    std::string played() const {
        std::string out;
        for (const auto& block : platform::headless::soundBlocks()) {
            if (!out.empty()) out += " |";
            std::size_t i = 0;
            while (i < block.size()) {
                std::size_t j = i;
                while (j < block.size() && block[j] == block[i]) ++j;
                auto it = nameOf.find(block[i]);
                if (it != nameOf.end())
                    for (std::size_t k = 0; k < (j - i + length - 1) / length; ++k) out += " " + it->second;
                i = j;
            }
        }
        return out.empty() ? out : out.substr(1);
    }
    std::string letters;
    std::map<std::string, std::uint8_t> valueOf;
    std::map<std::uint8_t, std::string> nameOf;
};
