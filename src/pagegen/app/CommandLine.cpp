/*
 * Decides from the first argument alone whether the program ends at once or goes on to make a
 * page. The handler prints the answer to an option itself and returns 0 for help or version, or 1
 * after a line on the error stream for any other word with a leading dash. With no result, main
 * goes on to start the console and speech.
 */
#include "CommandLine.hpp"

#include "pagegen/PageGenerator.hpp"

#include <cstdio>
#include <string>

namespace CommandLine {

namespace {

void help() {
    std::printf(
        "Uso: navira [PÁGINA]\n"
        "     navira --help | -h | --version\n"
        "Gera uma página HTML a partir de uma descrição de página (.PAG), falando cada passo.\n"
        "Sem PÁGINA, o nome é perguntado. Um nome que começa com - é dado como ./-nome\n"
        "(ou depois de --).\n"
        "\n"
        "Opções:\n"
        "  -h, --help   mostra esta ajuda e termina\n"
        "  --version    mostra a versão e termina\n"
        "\n"
        "Configurações: AURIVA.INI, procurado em $AURIVA_WINDIR, em $XDG_CONFIG_HOME/auriva\n"
        "(~/.config/auriva) e na pasta de dados da instalação.\n"
        "Ambiente: AURIVA_WINDIR, XDG_CONFIG_HOME, AURIVA_HOME, AURIVA_PLATFORM=headless.\n"
        "Saída: 0 quando a página foi escrita ou a resposta foi vazia; 1 em caso de erro informado.\n"
        "Manual: man navira\n");
}

}  // namespace

std::optional<int> handle(int& argc, char**& argv) {
    // An empty argument has its terminating zero at [0] and so counts as a page name; a lone "-"
    // is refused as an unknown option.
    if (argc < 2 || argv[1][0] != '-') return std::nullopt;
    const std::string option = argv[1];
    if (option == "--") {
        // The page name, whatever it begins with, follows.
        argv[1] = argv[0];
        // With the program name moved up one place, "navira -- -x" and argc 3 become "navira -x"
        // and argc 2.
        --argc;
        ++argv;
        return std::nullopt;
    }
    if (option == "--help" || option == "-h") {
        help();
        return 0;
    }
    if (option == "--version") {
        std::printf("navira %s\n", PageGenerator::kVersion);
        return 0;
    }
    std::fprintf(stderr, "navira: opção desconhecida: %s\nUse navira --help para ver as opções; uma página cujo nome "
                         "começa com - é dada como ./%s\n",
                 option.c_str(), option.c_str());
    return 1;
}

}  // namespace CommandLine
