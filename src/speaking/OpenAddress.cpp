#include "OpenAddress.hpp"

#include "sound/Settings.hpp"
#include "speech/SpeechState.hpp"
#include "platform/desktop/Platform.hpp"

namespace OpenAddress {

namespace {

std::string cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// a-z in capitals, bytes 224..255 lowered by 32, as the settings keys are written.
std::string foldExtension(std::string ext) {
    for (char& ch : ext) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c -= 32;
        else if (c >= 224) c -= 32;
        ch = static_cast<char>(c);
    }
    return ext;
}

// The key of the program for a document: the three characters after the
// first "." (the first three characters when there is none).
std::string extensionOf(const std::string& text) {
    auto dot = text.find('.');
    return foldExtension(dot == std::string::npos ? text.substr(0, 3) : text.substr(dot + 1, 3));
}

// Only a name whose last extension is .exe or .com is run: "prog.exe.txt"
// is a document, whatever its first extension says.
bool isProgramName(const std::string& text) {
    auto base = text.find_last_of("/\\");
    auto dot = text.rfind('.');
    if (dot == std::string::npos || (base != std::string::npos && dot < base)) return false;
    const std::string ext = foldExtension(text.substr(dot + 1));
    return ext == "EXE" || ext == "COM";
}

// A text beginning with "-" would be taken for an option.
std::string asArgument(const std::string& text) { return startsWith(text, "-") ? "./" + text : text; }

}  // namespace

void openAddress(const std::string& given) {
    const std::string text = cut255(given);
    const std::string folder = cut255(platform::currentFolder());
    std::string program, parameter;
    bool document = false;
    if (startsWith(text, "http://") || startsWith(text, "https://") || startsWith(text, "www.")) {
        program = Settings::readIniValue("AURIVA", "PROG.HTM");
        parameter = text;
        // No browser configured: the desktop's opener picks the user's browser,
        // and it takes "www.x" for a file unless it is told it is the web.
        if (program.empty()) {
            program = startsWith(text, "www.") ? "http://" + text : text;
            parameter.clear();
            document = true;
        }
    } else if (isProgramName(text)) {
        bool rooted = (text.size() >= 2 && text[1] == ':') || startsWith(text, "\\") || startsWith(text, "/");
        if (rooted) {
            program = text;
        } else {
            program = folder;
            if (program.empty() || (program.back() != '\\' && program.back() != '/')) program += '\\';
            program += text;
        }
    } else {
        program = Settings::readIniValue("AURIVA", "PROG." + extensionOf(text));
        if (program.empty()) {
            program = asArgument(text);
            document = true;
        } else {
            parameter = asArgument(text);
        }
    }
    program = cut255(program);
    SpeechState::waitUntilSilent();
    // Never through a shell: the text reaches the program as one argument.
    bool started = document ? platform::openDocument(program) : platform::startProgram(program, parameter, folder);
    SpeechState::waitUntilSilent();
    // Nothing opened must not pass in silence.
    if (!started) SpeechState::playErrorBeep();
}

}  // namespace OpenAddress
