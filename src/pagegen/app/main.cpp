// navira [PAGE]: makes an HTML page from a page description, speaking every step.
#include "CommandLine.hpp"
#include "console/AuCrt.hpp"
#include "pagegen/PageGenerator.hpp"
#include "speaking/SpeechStartup.hpp"

int main(int argc, char** argv) {
    if (auto code = CommandLine::handle(argc, argv)) return *code;
    AuCrt::initialize();
    SpeechStartup::initialize();
    PageGenerator::runPageGenerator(argc, argv);
}
