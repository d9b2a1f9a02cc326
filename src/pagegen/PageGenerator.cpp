#include "pagegen/PageGenerator.hpp"

#include "console/AuCrt.hpp"
#include "console/KeyCodes.hpp"
#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "pagegen/PageSummary.hpp"
#include "pagegen/inMsg.hpp"
#include "platform/host/HostFiles.hpp"
#include "platform/desktop/Platform.hpp"
#include "speaking/LineEditor.hpp"
#include "sound/Settings.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <cerrno>
#include <string>

namespace PageGenerator {

namespace {

using PageState::page;

const char* const kBuiltInTemplate = "\\orafon\\modelo.mdl";

void endLine() { AuCrt::writeText("\r\n"); }

// Arguments arrive in the desktop's UTF-8; names inside the program are Windows-1252.
std::string argumentName(const char* arg) {
    std::string raw = arg;
    return platform::isValidUtf8(raw) ? platform::utf8ToCp1252(raw) : raw;
}

std::string pageNameFromEditor() {
    std::string answer = Settings::readIniValue("NAVIRA", "ARQPAG");
    inMsg::showMessage("INNOMARQ", 1);
    LineEditor::editLine(answer, AuCrt::cursorColumn(), AuCrt::cursorRow(), 250, 80, true);
    // The editor leaves the cursor at the start of its field; the next prompt
    // goes below the name instead of over it.
    endLine();
    if (answer.size() >= 4 && PageState::upperAscii(answer.substr(answer.size() - 4)) == ".PAG")
        answer.resize(answer.size() - 4);
    if (answer.empty()) finishProgram();
    return answer + ".PAG";
}

// Creating the page over the page description or the template would destroy
// what the user wrote.
bool isUserSource(const std::string& hostName, const std::string& pageName) {
    for (const std::string& source : {pageName, Settings::readIniValue("NAVIRA", "MODELO"),
                                      std::string(kBuiltInTemplate)}) {
        if (source.empty()) continue;
        if (platform::sameFile(hostName, platform::hostPath(source))) return true;
    }
    return false;
}

// The page would be written over this template.
bool isTheTarget(const std::string& templatePath) {
    const auto& target = page().output.target();
    if (!target) return false;
    auto templ = platform::fileStamp(platform::hostPath(templatePath));
    return templ && templ->sameFile(*target);
}

[[noreturn]] void cannotCreate() {
    page().output.discard();
    inMsg::showMessage("INERRCRI", 1);
    page().failureReported = true;
    finishProgram();
}

}  // namespace

void setUpFiles(int argc, char** argv) {
    auto& p = page();
    AuCrt::clearScreen();
    AuCrt::setTitle("NAVIRA");
    SpeechStartup::startSpeech(0, Settings::readIniValue("NAVIRA", "DIRNAVIRA"));
    SpeechState::playMessage("INICIAL");
    inMsg::showMessage("ININIC", 0);
    AuCrt::writeText(kVersion);
    SpeechState::spellText(kVersion);
    endLine();
    endLine();

    std::string pageName = argc > 1 ? argumentName(argv[1]) : pageNameFromEditor();

    if (!p.pageFile.open(pageName)) {
        inMsg::showMessage("INARQNAO", 1);
        p.failureReported = true;
        finishProgram();
    }
    p.pageFile.close();

    inMsg::showMessage("INNOMHTM", 1);
    std::string htmlName;
    LineEditor::readLine(htmlName);
    if (htmlName.empty()) {
        htmlName = pageName.substr(0, pageName.size() >= 4 ? pageName.size() - 4 : 0) + ".htm";
        inMsg::showMessage("IMASSUME", 0);
        // Said as it will be created, so the user can find it again.
        SpeechOutput::writeLineAndSpeak(PageState::displayName(htmlName));
    }
    PageSummary::noteHtmlName(htmlName);

    std::string hostHtml = platform::hostPath(htmlName);
    if (isUserSource(hostHtml, pageName) || !p.output.create(hostHtml)) cannotCreate();

    errno = 0;
    if (!p.pageFile.open(pageName))
        PageState::fatalIoError(PageState::displayName(pageName), errno ? errno : EIO);

    p.templatePath = Settings::readIniValue("NAVIRA", "MODELO");
    if (p.templatePath.empty()) p.templatePath = kBuiltInTemplate;

    inMsg::showMessage("INPADRAO", 0);
    std::uint8_t key = LineEditor::readKeySpoken();
    // A special key leaves its code in the queue, where it would silence
    // everything said until the end; it is no answer, so it goes.
    if (key == KeyCodes::kExtended && AuCrt::keyWaiting()) AuCrt::readKeyCode();
    AuCrt::writeChar(static_cast<char>(key));
    endLine();
    if (key == 'N' || key == 'n') {
        inMsg::showMessage("INNOMMOD", 1);
        std::string answer;
        LineEditor::readLine(answer);
        if (!answer.empty()) p.templatePath = answer;
    }
    if (isTheTarget(p.templatePath)) cannotCreate();
}

void finishProgram() {
    endLine();
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
    SpeechState::playMessage("SAIDA");
    inMsg::showMessage("INFIM", 1);
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    AuCrt::closeConsole(page().failureReported ? 1 : 0);
}

void runPageGenerator(int argc, char** argv) {
    PageSummary::listen();
    setUpFiles(argc, argv);
    PageHeader::readPageHeader();
    PageBody::convertBody();
    PageSummary::tellSummary();
    finishProgram();
}

}  // namespace PageGenerator
