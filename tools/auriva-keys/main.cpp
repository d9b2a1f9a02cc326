// Shows what the keyboard sends: one line per key read, the byte values in
// decimal ("0 59" for F1). Closing the window ends it.
#include "console/AuCrt.hpp"

#include <iostream>

int main() {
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
