#include "OpenAddress.hpp"

#include "sound/Settings.hpp"
#include "speech/SpeechState.hpp"
#include "platform/Platform.hpp"

namespace OpenAddress {

namespace {

std::string cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The three characters after the first ".", in capitals (bytes 224..255
// lowered by 32, as the original's folding did).
std::string extensionOf(const std::string& text) {
    auto dot = text.find('.');
    std::string ext = dot == std::string::npos ? text.substr(0, 3) : text.substr(dot + 1, 3);
    for (char& ch : ext) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c -= 32;
        else if (c >= 224) c -= 32;
        ch = static_cast<char>(c);
    }
    return ext;
}

}  // namespace

void openAddress(const std::string& given) {
    const std::string text = cut255(given);
    const std::string folder = cut255(platform::currentFolder());
    std::string program, parameter;
    bool document = false;
    if (startsWith(text, "http://") || startsWith(text, "https://") || startsWith(text, "www.")) {
        program = Settings::readIniValue("AURIVA", "PROG.HTM");
        parameter = text;
        // No browser configured: the desktop's opener picks the user's browser.
        if (program.empty()) {
            program = text;
            parameter.clear();
            document = true;
        }
    } else {
        const std::string ext = extensionOf(text);
        if (ext == "EXE" || ext == "COM") {
            bool rooted = (text.size() >= 2 && text[1] == ':') || (!text.empty() && text[0] == '\\');
            if (rooted) {
                program = text;
            } else {
                program = folder;
                if (program.empty() || (program.back() != '\\' && program.back() != '/')) program += '\\';
                program += text;
            }
        } else {
            program = Settings::readIniValue("AURIVA", "PROG." + ext);
            if (program.empty()) {
                program = text;
                document = true;
            } else {
                parameter = text;
            }
        }
    }
    program = cut255(program);
    SpeechState::waitUntilSilent();
    // Never through a shell: the text reaches the program as one argument.
    if (document) platform::openDocument(program);
    else platform::startProgram(program, parameter, folder);
    SpeechState::waitUntilSilent();
}

}  // namespace OpenAddress
