// --config: every setting the program reads, its value and the file it came
// from, so that a helper can see why the program behaves as it does;
// --version. Both only write text: no window, no sound.
#include "SayCommands.hpp"
#include "platform/base/Names.hpp"
#include "platform/desktop/Platform.hpp"
#include "sound/Settings.hpp"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace say {

namespace {

// How the program reads a key: through readIniValue (the start folder behind
// the settings places, "@" expanded) or straight from "AURIVA.INI".
enum class Reader { Lookup, Direct };

struct Key {
    const char* section;
    std::string key;  // Windows-1252, as the program asks for it
    Reader reader;
    const char* fallback;  // what applies when no file has the key
};

// The file readIniValue reads: the settings places' one, else the start folder's.
std::string lookupFile() {
    return platform::settingsFiles::find("AURIVA.INI").empty() ? platform::currentFolder() + "\\AURIVA.INI"
                                                                 : "AURIVA.INI";
}

std::vector<Key> keys() {
    std::vector<Key> k = {
        {"AURIVA", "PGMAURIVA", Reader::Lookup, ""},
        {"AURIVA", "PROG.HTM", Reader::Lookup, ""},
    };
    // A program for each extension the files name.
    for (const std::string& name : platform::profileKeys("AURIVA", lookupFile())) {
        const std::string upper = platform::names::fold(name);
        if (upper.rfind("PROG.", 0) == 0 && upper != "PROG.HTM") k.push_back({"AURIVA", name, Reader::Lookup, ""});
    }
    const Key rest[] = {
        {"NAVIRA", "DIRNAVIRA", Reader::Lookup, ""},
        {"NAVIRA", "ARQPAG", Reader::Lookup, ""},
        {"NAVIRA", "MODELO", Reader::Lookup, "\\orafon\\modelo.mdl"},
        {"NAVIRA", "TITULO", Reader::Lookup, ""},
        {"NAVIRA", "CABE\xC7" "ALHO", Reader::Lookup, ""},
        {"NAVIRA", "EMAIL", Reader::Lookup, ""},
        {"NAVIRA", "AUTOR", Reader::Lookup, ""},
        {"NAVIRA", "LOGOTIPO", Reader::Lookup, "logotipo.gif"},
        {"NAVIRA", "RESUMO", Reader::Lookup, ""},
        {"POSTARA", "ENDERUSUARIO", Reader::Lookup, ""},
        {"POSTARA", "NOMEUSUARIO", Reader::Lookup, ""},
        {"TRADUTOR", "VELOCIDADE", Reader::Lookup, "3"},
        {"TRADUTOR", "SAPI", Reader::Lookup, "N"},
        {"TRADUTOR", "DIRLETRAS", Reader::Direct, "c:\\orafon\\som\\letras\\"},
        {"TRADUTOR", "DIRDIFONES", Reader::Direct, "c:\\orafon\\som\\difones"},
    };
    k.insert(k.end(), std::begin(rest), std::end(rest));
    // Each speed has its own voice and pauses.
    for (int n = 1; n <= 5; ++n) {
        const std::string s = std::to_string(n);
        for (auto [name, fallback] : {std::pair{"DIFONES", ""}, {"CORTEFON", "0"}, {"SOBRAFON", "0"},
                                      {"INTERPAL", "0"}, {"CORTAFALA", "N"}, {"RAPIDINHO", "N"},
                                      {"PAUSAPONTO", "250"}, {"PAUSAVIRG", "150"}, {"PAUSADOISPONTOS", "200"}})
            k.push_back({"SINTETIZADOR", name + s, Reader::Lookup, fallback});
    }
    for (const char* name : {"VOZ", "VELOCIDADE", "TOM", "TIPOSAPI"}) k.push_back({"SERVFALA", name, Reader::Lookup, "0"});
    k.push_back({"ZANFOTTS", "MBROLA_DB", Reader::Lookup, "br4"});
    k.push_back({"ZANFOTTS", "DIR", Reader::Lookup, "\\orafon\\zanfotts\\"});
    k.push_back({"ZANFOTTS", "BASE", Reader::Lookup, "portug"});
    const std::pair<const char*, const char*> video[] = {
        {"TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"CORESFIXAS", "N"}, {"LENTO", "N"}, {"CORFUNDO", "0"}, {"CORLETRA", "15"}, {"AMPLIF", "2"},
        {"FONTE", "Lucida Console"}, {"LARGURALETRA", ""}, {"ALTURALETRA", ""}, {"PESOLETRA", "700"},
        {"CANTOTELA", "SIM"}};
    for (auto [name, fallback] : video) k.push_back({"VIDEO", name, Reader::Direct, fallback});
    k.push_back({"BRAILLE", "MODO", Reader::Direct, "0"});
    return k;
}

// The file as a helper would look for it: without "bin/../" on the way.
std::string plainPath(const std::string& path) {
    std::error_code error;
    const auto plain = std::filesystem::weakly_canonical(path, error);
    return error ? path : plain.string();
}

int config(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "auriva-say: --config não aceita argumentos\n");
        return 1;
    }
    // "@" stands for the folder the program is started in, as in the programs.
    Settings::recordStartFolder();
    for (const Key& k : keys()) {
        std::string value, source;
        if (k.reader == Reader::Lookup) {
            source = Settings::sourceOf(k.section, k.key);
            value = source.empty() ? k.fallback : Settings::readIniValue(k.section, k.key);
        } else {
            source = platform::profileSource(k.section, k.key, "AURIVA.INI");
            value = platform::getProfileString(k.section, k.key, k.fallback, "AURIVA.INI");
        }
        std::printf("[%s] %s=%s\t%s\n", k.section, platform::cp1252ToUtf8(k.key).c_str(),
                    platform::cp1252ToUtf8(value).c_str(), source.empty() ? "padrão" : plainPath(source).c_str());
    }
    return 0;
}

int version(const std::vector<std::string>&) {
    std::printf("auriva-say (navira 1.3)\n");
    return 0;
}

}  // namespace

std::vector<Command> configCommands() {
    return {
        {"--config", "--config            cada configuração lida, seu valor e o arquivo de onde veio", config},
        {"--version", "--version           a versão", version},
    };
}

}  // namespace say
