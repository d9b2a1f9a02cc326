// auriva-say with the settings choosing a voice: spoken through the
// program's speech start-up, or written to a WAV file.
#include "EngineFixture.hpp"

using namespace enginetest;

namespace {

// The settings text with every line "KEY=..." given a new value.
std::string withValue(std::string ini, const std::string& key, const std::string& value) {
    const std::string start = "\n" + key + "=";
    for (std::size_t at = ini.find(start); at != std::string::npos; at = ini.find(start, at + 1)) {
        const std::size_t from = at + start.size();
        const std::size_t to = ini.find_first_of("\r\n", from);
        ini.replace(from, (to == std::string::npos ? ini.size() : to) - from, value);
    }
    return ini;
}

const std::string kSentence = "Bom dia! O gerador de páginas está pronto para começar.";

class Say : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The shipped settings, with the external synthesizer on and our voice named.
        std::string ini = readFile(dataHome() + "/AURIVA.INI");
        ini = withValue(withValue(withValue(ini, "SAPI", "S"), "TIPOSAPI", "3"), "MBROLA_DB", "nv1");
        writeFile(dir / "AURIVA.INI", ini);
        setEnv("AURIVA_REGISTRY", REGISTRY_FILE);
    }
    int run(const std::string& args, const std::string& env = "") {
        const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" AURIVA_SAY "' " + args + " 2>'" +
                                (dir / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Say, SpeaksThroughTheBuiltInVoice) {
    const fs::path log = dir / "som.txt";
    ASSERT_EQ(run("'" + kSentence + "'", "AURIVA_SOUNDLOG='" + log.string() + "'"), 0) << readFile(dir / "err.txt");
    std::istringstream lines(readFile(log));
    std::string line;
    std::uint32_t total = 0, count = 0;
    while (std::getline(lines, line)) {
        auto b = blocks({line});
        ASSERT_EQ(b.size(), 1u) << line;
        EXPECT_EQ(b[0].format, "16000 16 1");
        total += b[0].bytes;
        ++count;
    }
    EXPECT_GE(count, 4u);
    EXPECT_GT(total, 2 * 32000u);  // the sentence lasts seconds
}

TEST_F(Say, WritesTheSpeechToAWaveFile) {
    ASSERT_EQ(run("--wav fala.wav '" + kSentence + "'"), 0) << readFile(dir / "err.txt");
    const std::string bytes = readFile(dir / "fala.wav");
    ASSERT_GT(bytes.size(), 44u + 2 * 32000u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(le32(bytes, 24), 16000u);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
    // Speech, not silence: a fair share of loud samples.
    std::size_t loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        if (std::abs(static_cast<std::int16_t>(le16(bytes, i))) > 1000) ++loud;
    EXPECT_GT(loud, (bytes.size() - 44) / 2 / 10);
}

// The recorded voice goes to the file as the device would get it: 8-bit
// samples at 11025 Hz, with the pause after the comma kept as silence.
TEST_F(Say, WritesTheRecordedVoiceWithItsPauses) {
    writeFile(dir / "AURIVA.INI", withValue(readFile(dir / "AURIVA.INI"), "SAPI", "N"));
    ASSERT_EQ(run("--wav fala.wav 'Bom dia, tudo bem'"), 0) << readFile(dir / "err.txt");
    const std::string bytes = readFile(dir / "fala.wav");
    ASSERT_GT(bytes.size(), 44u + 11025u);
    EXPECT_EQ(le32(bytes, 24), 11025u);
    EXPECT_EQ(le16(bytes, 34), 8);
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
    std::size_t run = 0, longest = 0, loud = 0;
    for (std::size_t i = 44; i < bytes.size(); ++i) {
        const int v = static_cast<unsigned char>(bytes[i]);
        run = v == 128 ? run + 1 : 0;
        longest = std::max(longest, run);
        loud += std::abs(v - 128) > 20;
    }
    EXPECT_GE(longest, 11025u * 150 / 1000);  // the comma's pause at speed 3 (PAUSAVIRG3)
    EXPECT_GT(loud, 11025u / 10);
}

TEST_F(Say, RefusesAVoiceThatPlaysItsOwnSound) {
    writeFile(dir / "AURIVA.INI", withValue(readFile(dir / "AURIVA.INI"), "TIPOSAPI", "5"));
    EXPECT_EQ(run("--wav fala.wav 'Bom dia'"), 1);
    EXPECT_FALSE(fs::exists(dir / "fala.wav"));
    EXPECT_NE(readFile(dir / "err.txt").find("Speech Dispatcher"), std::string::npos);
}

TEST_F(Say, AFileThatCannotBeCreatedIsReported) {
    EXPECT_EQ(run("--wav nao/existe/fala.wav 'Bom dia'"), 1);
    EXPECT_NE(readFile(dir / "err.txt").find("nao/existe/fala.wav"), std::string::npos);
}

}  // namespace
