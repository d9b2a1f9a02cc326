#include "SpeakingFixture.hpp"

#include "speaking/OpenAddress.hpp"

namespace {
struct Launch {
    std::string program, argument, dir;
    bool operator==(const Launch&) const = default;
};
std::vector<Launch> g_launches;
}  // namespace

class OpenAddressTest : public fixture::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        platform::setLauncher([](const std::string& p, const std::string& a, const std::string& d) {
            g_launches.push_back({p, a, d});
            return true;
        });
        writeIni("[AURIVA]\nPROG.HTM=navegador\nPROG.TXT=editor\nPROG.\xC9XE=nada\n");
    }
    Launch opened(const std::string& text) {
        g_launches.clear();
        OpenAddress::openAddress(text);
        return g_launches.size() == 1 ? g_launches[0] : Launch{"?", "?", "?"};
    }
};

TEST_F(OpenAddressTest, ProgramsAndArgumentsFollowTheAddressAndExtension) {
    const std::string here = platform::currentFolder();
    struct Case {
        std::string text;
        Launch want;
    } cases[] = {
        {"www.exemplo.com.br", {"navegador", "www.exemplo.com.br", here}},
        {"https://exemplo.br", {"navegador", "https://exemplo.br", here}},
        // Capitals are not a web address: the extension rule applies (".//E").
        {"HTTP://EXEMPLO.BR", {"xdg-open", "HTTP://EXEMPLO.BR", ""}},
        {"notas.txt", {"editor", "notas.txt", here}},
        {"jogo.exe", {here + "\\jogo.exe", "", here}},
        {"c:\\jogos\\jogo.exe", {"c:\\jogos\\jogo.exe", "", here}},
        {"foto.jpg", {"xdg-open", "foto.jpg", ""}},
        // No "." at all: the first three characters are the extension.
        {"txtarquivo", {"editor", "txtarquivo", here}},
        // Bytes 224..255 are lowered by 32: .éxe looks for PROG.ÉXE.
        {"a.\xE9xe", {"nada", "a.\xE9xe", here}},
    };
    for (auto& c : cases) EXPECT_EQ(opened(c.text), c.want) << c.text;
}

TEST_F(OpenAddressTest, ShellCharactersReachTheProgramAsOneArgument) {
    const std::string nasty = "www.x.br/;rm -rf ~;$(reboot)|`id`&\"'";
    EXPECT_EQ(opened(nasty), (Launch{"navegador", nasty, platform::currentFolder()}));
}
