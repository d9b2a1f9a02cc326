#include "FreshStart.hpp"
#include "TestFolder.hpp"
#include "sound/Settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testsupport::setEnv;

// Every place AURIVA.INI may be found lies in a scratch folder of the test.
class IniLookup : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::testFolder("ini");
        for (auto d : {"win", "home", "data", "start"}) fs::create_directories(root_ / d);
        setEnv("AURIVA_WINDIR", (root_ / "win").string());
        setEnv("HOME", (root_ / "home").string());
        setEnv("AURIVA_HOME", (root_ / "data").string());
        Settings::setStartFolder((root_ / "start").string() + "\\");
    }

    void ini(const fs::path& folder, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / "AURIVA.INI", std::ios::binary) << text;
    }
    fs::path root_;
};

TEST_F(IniLookup, TheWindowsFolderComesBeforeTheStartFolder) {
    ini(root_ / "start", "[NAVIRA]\r\nTITULO=do inicio\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do inicio");
    ini(root_ / "data", "[NAVIRA]\r\nTITULO=da instalacao\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "da instalacao");
    ini(root_ / "home/.config/auriva", "[NAVIRA]\r\nAUTOR=eu\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "");  // only one file is read
    EXPECT_EQ(Settings::readIniValue("navira", "autor"), "eu");
    ini(root_ / "win", "[NAVIRA]\r\nTITULO=do windows\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do windows");
}

TEST_F(IniLookup, AFolderWithAccentsInItsNameIsFound) {
    const fs::path home = root_ / "jo\xC3\xA3o";
    setEnv("HOME", home.string());
    ini(home / ".config/auriva", "[NAVIRA]\r\nTITULO=p\xC3\xA1gina\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "p\xE1gina");
}

TEST_F(IniLookup, EveryLookupReadsTheFileAgain) {
    ini(root_ / "win", "[AURIVA]\r\nX=1\r\n");
    EXPECT_EQ(Settings::readIniValue("", "X"), "1");  // empty section: AURIVA
    ini(root_ / "win", "[AURIVA]\r\nX=2\r\n");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "X"), "2");
    fs::remove(root_ / "win/AURIVA.INI");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "X"), "");
}

TEST_F(IniLookup, AtStandsForTheProgramsFolder) {
    ini(root_ / "win",
        "[AURIVA]\r\nPGMAURIVA=c:\\orafon\r\n"
        "[T]\r\nalone=@\r\nsub=@\\som\\letras\r\nmail=a@b.com.br\r\ninner=x@\\y\r\ntail=x@\r\n"
        "twice=@@\\\r\nslash=x@/y\r\n");
    const std::pair<const char*, const char*> cases[] = {
        {"alone", "c:\\orafon"},
        {"sub", "c:\\orafon\\som\\letras"},
        {"mail", "a@b.com.br"},
        {"inner", "xc:\\orafon\\y"},
        {"tail", "x@"},
        {"twice", "c:\\orafonc:\\orafon\\"},
        {"slash", "x@/y"},
    };
    for (auto& [key, want] : cases) EXPECT_EQ(Settings::readIniValue("T", key), want) << key;
}

TEST_F(IniLookup, TheStartFolderStandsInForAMissingProgramsFolder) {
    const std::string start = (root_ / "start").string();
    for (const char* programs : {"", "PGMAURIVA=\r\n", "PGMAURIVA=@\\pgm\r\n"}) {
        ini(root_ / "win", std::string("[AURIVA]\r\n") + programs + "[T]\r\nk=@\\som\r\n");
        EXPECT_EQ(Settings::readIniValue("T", "k"), start + "\\som") << programs;
    }
    // The folder put in is not examined again.
    ini(root_ / "win", "[AURIVA]\r\nPGMAURIVA=c:\\a@\\b\r\n[T]\r\nk=@\r\n");
    EXPECT_EQ(Settings::readIniValue("T", "k"), "c:\\a@\\b");
}

TEST_F(IniLookup, BeforeTheStartFolderIsRecordedAtHasNothingToStandFor) {
    Settings::setStartFolder("");
    ini(root_ / "win", "[T]\r\nk=@\\som\r\n");
    EXPECT_EQ(Settings::readIniValue("T", "k"), "\\som");
}

TEST_F(IniLookup, OddFilesGiveValuesOrNothing) {
    std::string text = "k=before any section\r\n[T]\r\n";
    text += "long=" + std::string(5000, 'v') + "\r\n";
    text += std::string("bin=\x01\x02\xFF\xFE", 9) + "\r\n";
    text += "dup=first\r\ndup=second\r\nnoequals\r\n=novalue\r\n";
    text += std::string("\0\0\0", 3) + "\r\n[T\r\nafter=broken header\r\n";
    ini(root_ / "win", text);
    EXPECT_EQ(Settings::readIniValue("T", "k"), "");
    EXPECT_EQ(Settings::readIniValue("T", "long"), std::string(254, 'v'));
    EXPECT_EQ(Settings::readIniValue("T", "dup"), "first");
    EXPECT_EQ(Settings::readIniValue("T", "noequals"), "");
    EXPECT_EQ(Settings::readIniValue("T", "missing"), "");
    EXPECT_EQ(Settings::readIniValue("", "k"), "");
    EXPECT_FALSE(Settings::readIniValue("T", "bin").empty());
}
