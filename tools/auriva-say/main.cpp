// auriva-say: hear or inspect the program's voices from the command line.
#include "SayCommands.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {
const std::vector<say::Command>& commands() {
    static const std::vector<say::Command> all = [] {
        std::vector<say::Command> list;
        for (auto part : {say::recvoiceCommands, say::speakCommands, say::ttsCommands, say::ttsEngineCommands,
                          say::configCommands, say::latencyCommands, say::voicesCommands})
            for (const say::Command& c : part()) list.push_back(c);
        return list;
    }();
    return all;
}

void usage(std::FILE* out = stderr) {
    std::fprintf(out, "Uso: auriva-say [OPÇÃO] TEXTO...\n");
    for (auto& c : commands())
        std::fprintf(out, "  auriva-say %s\n", c.usage);
}

// These only write text or a file: they run on the headless backend unless
// one is named, so that they need no display and open no window.
bool writesOnly(const std::string& option) {
    static const std::set<std::string> quiet = {"--phonetic", "--phonetic-file", "--words", "--units", "--units-file",
                                                "--tts-normalize", "--tts-phonemes", "--wav", "--config", "--version"};
    return quiet.count(option) > 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 1 : 0;
    }
    if (writesOnly(args[0])) ::setenv("AURIVA_PLATFORM", "headless", 0);
    bool isOption = args[0].rfind("--", 0) == 0;
    for (auto& c : commands()) {
        if (isOption ? std::strcmp(c.option, args[0].c_str()) == 0 : c.option[0] == 0) {
            std::vector<std::string> rest(args.begin() + (isOption ? 1 : 0), args.end());
            return c.run(rest);
        }
    }
    if (!isOption) {
        std::fprintf(stderr, "auriva-say: falar um texto ainda não está disponível nesta versão.\n");
        return 1;
    }
    std::fprintf(stderr, "auriva-say: opção desconhecida: %s\n", args[0].c_str());
    usage();
    return 1;
}
