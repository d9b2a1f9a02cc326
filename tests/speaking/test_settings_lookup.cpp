/*
 * Checks which AURIVA.INI Settings::readIniValue() reads and how it expands "@" in the values it
 * returns. Each test sets the start folder and writes its own settings, then reads single keys
 * back.
 */
#include "SpeakingFixture.hpp"

#include "sound/Settings.hpp"

class SettingsLookup : public fixture::Installation {};

TEST_F(SettingsLookup, WindowsFolderFirstThenTheStartFolder) {
    fixture::fs::create_directories(root / "start");
    std::ofstream(root / "start" / "AURIVA.INI") << "[NAVIRA]\nTITULO=do inicio\n";
    Settings::setStartFolder((root / "start").string() + "\\");
    writeIni("[NAVIRA]\nTITULO=do windows\n");
    // Both files hold the key with different values, so the answer tells which file was read.
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do windows");
    fixture::fs::remove(root / "win" / "AURIVA.INI");
    // Without one in the Windows folder (nor in the installation's), the start folder's.
    ::setenv("AURIVA_HOME", (root / "none").c_str(), 1);
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do inicio");
}

TEST_F(SettingsLookup, AtSignsExpandToTheProgramsFolder) {
    Settings::setStartFolder("c:\\inicio");
    // An "@" is replaced by the PGMAURIVA value only when a backslash follows or the value ends
    // there. So "a@b" stays whole, and in "x@\y@z" only the first one changes.
    writeIni("[AURIVA]\nPGMAURIVA=c:\\orafon\nSOM=@\\som\\letras\nSO=@\nMAIL=a@b\nDOIS=x@\\y@z\n[NAVIRA]\nDIR=@\\som\n", false);
    // An empty section name reads from [AURIVA].
    EXPECT_EQ(Settings::readIniValue("", "SOM"), "c:\\orafon\\som\\letras");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "SO"), "c:\\orafon");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "MAIL"), "a@b");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "DOIS"), "xc:\\orafon\\y@z");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "DIR"), "c:\\orafon\\som");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "NENHUMA"), "");
    // If PGMAURIVA is empty or itself begins with "@", the start folder takes its place.
    for (const char* programs : {"", "@qualquer"}) {
        writeIni(std::string("[AURIVA]\nPGMAURIVA=") + programs + "\nSO=@\n", false);
        EXPECT_EQ(Settings::readIniValue("AURIVA", "SO"), "c:\\inicio") << programs;
    }
}
