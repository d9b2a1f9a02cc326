// navira [PAGE]: makes an HTML page from a page description, speaking every step.
#include "console/AuCrt.hpp"
#include "pagegen/PageGenerator.hpp"
#include "speaking/SpeechStartup.hpp"

int main(int argc, char** argv) {
    AuCrt::initialize();
    SpeechStartup::initialize();
    PageGenerator::runPageGenerator(argc, argv);
}
