// Values read from the installation's registry file.
#include "EngineFixture.hpp"

#include "platform/desktop/Platform.hpp"
#include "tts/minireg.hpp"

using namespace enginetest;

namespace {

// Checks how registry values are read back by path from a text in the .reg export format: strings
// first, then raw values by type, then the file the installation ships. The first two tests hand
// this text to registry() before any lookup, while the last points AURIVA_REGISTRY at the real
// file. Doubled backslashes and escaped quotes belong to the file format, so the expected texts
// hold them single and bare. The empty default under VAZIA tells a value that is present but empty
// from one that is absent.
constexpr const char* kFixture =
    "Windows Registry Editor Version 5.00\r\n"
    "; a comment\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\NV1]\r\n"
    "@=\"c:\\\\orafon\\\\mbrola\\\\nv1\"\r\n"
    "\"Nome\"=\"voz \\\"nova\\\"\"\r\n"
    "\"Versao\"=dword:0000002a\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\VAZIA]\r\n"
    "@=\"\"\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Outra]\r\n"
    "@=\"c:\\\\outra\"\r\n";

class Registry : public EngineTest {};

TEST_F(Registry, StringsByPathWithTheDefaultValueAfterTheLastBackslash) {
    registry(kFixture);
    struct Case {
        const char* path;
        bool ok;
        const char* text;
    } cases[] = {
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\", true, "c:\\orafon\\mbrola\\nv1"},
        {"software\\tcts\\mbrola\\DATABASES\\nv1\\", true, "c:\\orafon\\mbrola\\nv1"},  // names ignore case
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\nome", true, "voz \"nova\""},
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\VAZIA\\", true, ""},
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", false, ""},     // no such key
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\Falta", false, ""},  // no such value
        {"SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\Versao", false, ""}, // a number, not text
        {"SOFTWARE\\TCTS\\Mbrola\\databases", false, ""},            // key "SOFTWARE\TCTS\Mbrola" has no values
        {"semBarra", false, ""},
        {"SOFTWARE\\Outra\\", true, "c:\\outra"},
    };
    for (const auto& c : cases) {
        // Starts non-empty so that a failed read has to clear it to pass.
        std::string text = "left over";
        // The last backslash parts key from value name: "...\NV1\nome" reads "Nome" in NV1, and a
        // path ending in a backslash leaves an empty name, the "@" value.
        EXPECT_EQ(minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, c.path, text), c.ok) << c.path;
        EXPECT_EQ(text, c.ok ? c.text : "") << c.path;
    }
}

TEST_F(Registry, NumbersByTypeAndNoFileMeansNoKeys) {
    registry(kFixture);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(minireg::RegReadValue(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\Versao",
                                      platform::REG_DWORD, data));
    // The lowest byte comes first, so dword:0000002a reads as 2a 00 00 00.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x2a, 0, 0, 0}));
    // Text values carry their final zero.
    ASSERT_TRUE(minireg::RegReadValue(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Outra\\", platform::REG_SZ, data));
    // "c:\outra" has 8 characters, and the final zero makes 9.
    EXPECT_EQ(data.size(), 9u);
    EXPECT_EQ(data.back(), 0);

    // The same path was read just above, so the failure below can only come from the file being
    // gone.
    fs::remove(dir / "registro.txt");
    std::string text;
    EXPECT_FALSE(minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Outra\\", text));
}

TEST_F(Registry, TheShippedFileNamesTheVoiceInTheDataFolder) {
    setEnv("AURIVA_REGISTRY", REGISTRY_FILE);
    std::string text;
    ASSERT_TRUE(minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\TCTS\\Mbrola\\databases\\NV1\\", text));
    EXPECT_EQ(fs::weakly_canonical(platform::hostPath(text)), fs::weakly_canonical(voiceFile()));
    // No entry for the old voice name: its folder default is the one that leads to the data files.
    EXPECT_FALSE(minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", text));
}

}  // namespace
