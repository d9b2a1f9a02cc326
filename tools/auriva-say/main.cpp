// auriva-say: hear or inspect the program's voices from the command line.
#include "SayCommands.hpp"

#include <cstdio>
#include <cstring>

namespace {
const std::vector<say::Command>& commands() {
    static const std::vector<say::Command> all = [] {
        std::vector<say::Command> list;
        for (auto part : {say::recvoiceCommands, say::speakCommands, say::ttsCommands, say::ttsEngineCommands,
                          say::voicesCommands})
            for (const say::Command& c : part()) list.push_back(c);
        return list;
    }();
    return all;
}

void usage() {
    std::fprintf(stderr, "Uso: auriva-say [OPÇÃO] TEXTO...\n");
    for (auto& c : commands())
        std::fprintf(stderr, "  auriva-say %s\n", c.usage);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage();
        return args.empty() ? 2 : 0;
    }
    bool isOption = args[0].rfind("--", 0) == 0;
    for (auto& c : commands()) {
        if (isOption ? std::strcmp(c.option, args[0].c_str()) == 0 : c.option[0] == 0) {
            std::vector<std::string> rest(args.begin() + (isOption ? 1 : 0), args.end());
            return c.run(rest);
        }
    }
    if (!isOption) {
        std::fprintf(stderr, "auriva-say: falar um texto ainda não está disponível nesta versão.\n");
        return 2;
    }
    std::fprintf(stderr, "auriva-say: opção desconhecida %s\n", args[0].c_str());
    usage();
    return 2;
}
