// Reads one line with the speaking line editor and writes what it returned
// (UTF-8) to the file named on the command line; the Xvfb test types into it.
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "speaking/LineEditor.hpp"
#include "speaking/SpeechStartup.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    std::cout << "Digite:\r\n";
    std::string text;
    LineEditor::readLine(text);
    std::ofstream(argv[1], std::ios::binary) << platform::cp1252ToUtf8(text) << "\n";
    SpeechStartup::endSpeech();
    AuCrt::closeConsole();
}
