#include "pagegen/PageState.hpp"

#include "pagegen/PageSummary.hpp"
#include "pagegen/inMsg.hpp"
#include "platform/ModuleState.hpp"
#include "platform/Platform.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

namespace PageState {

const char* const kHeadMarker = "<<<CABE\xC7" "ALHO>>>";
const char* const kTopicMarker = "<<<T\xD3PICO>>>";
const char* const kSignatureMarker = "<<<ASSINATURA>>>";
const char* const kEndMarker = "<<<FIM>>>";

namespace {

// A line of text starting at pos, without its LF or CR LF; pos moves past it.
std::string nextLine(const std::string& text, std::size_t& pos) {
    std::size_t end = text.find('\n', pos);
    std::size_t stop = end == std::string::npos ? text.size() : end;
    std::size_t cut = stop > pos && text[stop - 1] == '\r' ? stop - 1 : stop;
    std::string line = text.substr(pos, cut - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    return line;
}

struct State {
    Page page;
};

State& state() { return platform::moduleState<State>(reset); }

bool hasHighBytes(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- page file

bool PageFile::open(const std::string& name) {
    close();
    auto text = platform::readTextFile(name);
    if (!text) return false;
    text_ = std::move(*text);
    open_ = true;
    return true;
}

void PageFile::close() {
    text_.clear();
    text_.shrink_to_fit();
    pos_ = 0;
    open_ = false;
}

std::string PageFile::readLine() {
    if (atEnd()) return {};
    return nextLine(text_, pos_);
}

// ---------------------------------------------------------------- output file

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

bool OutputFile::create(const std::string& hostName) {
    if (file_) close();
    error_ = 0;
    name_ = platform::utf8ToCp1252(hostName);
    errno = 0;
    file_ = std::fopen(hostName.c_str(), "wb");
    if (!file_) {
        error_ = errno ? errno : EIO;
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void OutputFile::put(const char* bytes, std::size_t count) {
    // After a failure nothing more is written: the error state is what the
    // converter checks, and a later success must not hide it.
    if (!file_ || error_ || count == 0) return;
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) error_ = errno ? errno : EIO;
}

void OutputFile::write(std::string_view text) {
    PageSummary::noteWritten(text);
    if (encoding_ == Encoding::Utf8 && hasHighBytes(text)) {
        std::string converted = platform::cp1252ToUtf8(std::string(text));
        put(converted.data(), converted.size());
    } else {
        put(text.data(), text.size());
    }
}

void OutputFile::endLine() { put("\r\n", 2); }

bool OutputFile::close() {
    if (!file_) return !failed();
    errno = 0;
    if (std::fflush(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    file_ = nullptr;
    return !failed();
}

// ---------------------------------------------------------------- page state

// The State lives to the very end: exit paths still read the page.
Page& page() { return state().page; }

void reset() { platform::renewState<State>(); }

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string fillPlaceholders(std::string line) {
    PageSummary::noteTemplateLine(line);
    Page& p = page();
    const std::pair<const char*, const std::string*> table[] = {
        {"[T\xCDTULO]", &p.title},      {"[CABE\xC7" "ALHO]", &p.heading},
        {"[T\xD3PICO]", &p.topic},      {"[EMAIL]", &p.email},
        {"[AUTOR]", &p.author},         {"[LOGOTIPO]", &p.logo},
    };
    for (auto& [placeholder, value] : table) {
        std::size_t at = line.find(placeholder);
        if (at != std::string::npos) line.replace(at, std::strlen(placeholder), *value);
    }
    return line;
}

std::string displayName(const std::string& name) {
    return platform::utf8ToCp1252(platform::hostPath(name));
}

void mergeTemplateSection(const std::string& templatePath, const std::string& marker) {
    Page& p = page();
    bool wasUtf8 = true;
    auto text = platform::readTextFile(templatePath, &wasUtf8);
    if (!p.encodingChosen) {
        // A missing or pure ASCII template gives UTF-8.
        p.output.setEncoding(text && !wasUtf8 ? OutputFile::Encoding::Windows1252
                                              : OutputFile::Encoding::Utf8);
        p.encodingChosen = true;
    }
    if (!text) {
        inMsg::showMessage("INMODNAO", 1);
        SpeechOutput::writeLineAndSpeak(displayName(templatePath));
        return;
    }
    const std::string wanted = upperAscii(marker), end = upperAscii(kEndMarker);
    std::size_t pos = 0;
    bool found = false;
    while (pos < text->size())
        if (upperAscii(nextLine(*text, pos)) == wanted) {
            found = true;
            break;
        }
    if (!found) {
        inMsg::showMessage("IMARQDAN", 1);
        return;
    }
    while (pos < text->size()) {
        std::string line = nextLine(*text, pos);
        // The line as written in the template ends the section, not what a field put into it.
        if (upperAscii(line) == end) break;
        p.output.writeLine(fillPlaceholders(std::move(line)));
        if (p.output.failed()) fatalIoError(p.output.name(), p.output.error());
    }
}

void writePageHead() { mergeTemplateSection(page().templatePath, kHeadMarker); }

void writeTopic(const std::string& line) {
    page().topic = line.empty() ? std::string() : line.substr(1);
    mergeTemplateSection(page().templatePath, kTopicMarker);
}

void writeSignature() { mergeTemplateSection(page().templatePath, kSignatureMarker); }

// ---------------------------------------------------------------- fatal errors

std::string describeIoError(int error) {
    const char* what = nullptr;
    switch (error) {
    case ENOSPC: what = "disco cheio"; break;
#ifdef EDQUOT
    case EDQUOT: what = "cota de disco esgotada"; break;
#endif
    case EACCES:
    case EPERM: what = "acesso negado"; break;
    case EROFS: what = "disco somente para leitura"; break;
    case EIO: what = "falha do dispositivo"; break;
    case EFBIG: what = "arquivo grande demais"; break;
    case ENOENT: what = "arquivo ou pasta inexistente"; break;
    case EISDIR: what = "o nome \xE9 de uma pasta"; break;
    default: break;
    }
    std::string text = what ? what : platform::utf8ToCp1252(std::strerror(error));
    return text + " (c\xF3" "digo " + std::to_string(error) + ")";
}

void fatalIoError(const std::string& fileName, int error) {
    std::string line = "Erro fatal de entrada e sa\xED" "da em " + fileName + ": " +
                       describeIoError(error);
    std::string utf8 = platform::cp1252ToUtf8(line) + "\n";
    std::fputs(utf8.c_str(), stderr);
    std::fflush(stderr);
    SpeechOutput::writeLineAndSpeak(line);
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    std::exit(1);
}

}  // namespace PageState
