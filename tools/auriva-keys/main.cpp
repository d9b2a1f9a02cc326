// Shows what the keyboard sends: one line per key read, the byte values in
// decimal ("0 59" for F1). Closing the window ends it.
#include "console/AuCrt.hpp"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Options are answered before the window opens: they need no display.
int options(char** argv) {
    const std::string option = argv[1];
    if (option == "--help" || option == "-h") {
        std::printf(
            "Uso: auriva-keys\n"
            "Mostra o que o teclado envia: uma linha por tecla lida, com os valores dos bytes em\n"
            "decimal (\"0 59\" para F1). Feche a janela para terminar.\n"
            "\n"
            "Opções:\n"
            "  -h, --help   mostra esta ajuda e termina\n"
            "\n"
            "Ambiente: AURIVA_PLATFORM=headless com AURIVA_KEYS lê as teclas de um roteiro.\n"
            "Manual: man auriva-keys\n");
        return 0;
    }
    std::fprintf(stderr, "auriva-keys: %s: %s\nUse auriva-keys --help para ver as opções.\n",
                 option[0] == '-' ? "opção desconhecida" : "argumento não esperado", option.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return options(argv);
    AuCrt::initialize();
    AuCrt::setTitle("auriva-keys");
    std::cout << "Teclas: feche a janela para terminar." << std::endl;
    for (;;) {
        unsigned first = AuCrt::readKeyCode();
        if (first == 0) {
            unsigned code = AuCrt::readKeyCode();
            std::cout << "0 " << code << std::endl;
        } else {
            std::cout << first << std::endl;
        }
    }
}
