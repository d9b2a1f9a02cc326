#include "pagegen/PageBody.hpp"

#include "pagegen/PageState.hpp"
#include "pagegen/PageSummary.hpp"
#include "pagegen/inMsg.hpp"

#include <string>
#include <string_view>

namespace PageBody {

namespace {

using PageState::page;

constexpr std::size_t kMaxLabel = 999;

// The page cannot be written on: say so and stop converting.
void diskError() {
    auto& p = page();
    inMsg::showMessage("IMERRDSK", 1);
    p.pageFile.close();
    p.output.close();
}

// Lists, quotations, rules and anchors: a failed write ends the program.
void writeChecked(std::string_view text) {
    auto& out = page().output;
    out.writeLine(text);
    if (out.failed()) PageState::fatalIoError(out.name(), out.error());
}

std::string trimControls(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return std::string(text.substr(a, b - a));
}

// "{address label" or "$file label"; without a label on the line, the next
// line of the page is the label.
void splitTarget(std::string_view rest, char closing, std::string& target, std::string& label) {
    std::string text = trimControls(rest.substr(1));
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        target = text.substr(0, blank);
        label = text.substr(blank + 1, kMaxLabel);
    } else {
        target = text;
        label = "???";
        if (!page().pageFile.atEnd()) label = page().pageFile.readLine();
    }
    if (!label.empty() && label.back() == closing) label.pop_back();
}

void convertLine(std::string_view text) {
    auto& out = page().output;
    if (!text.empty() && text[0] == '.') {
        std::string line = "<li>";
        line += text.substr(1);
        writeChecked(line);
    } else if (text == ">>") {
        writeChecked("<blockquote>");
    } else if (text == "<<") {
        writeChecked("</blockquote>");
    } else if (!text.empty() && text[0] == '#') {
        std::string line = "<A NAME=\"";
        line += text.substr(1);
        line += "\">";
        writeChecked(line);
    } else if (!text.empty() && text[0] == '$') {
        std::string file, label;
        splitTarget(text, '$', file, label);
        PageSummary::noteImage(label);
        std::string line = "<CENTER><IMG SRC=\"" + file + "\"";
        if (!label.empty()) line += " ALT=\"" + label + "\"";
        line += "></CENTER>";
        out.writeLine(line);
    } else if (!text.empty() && text[0] == '{') {
        std::string address, label;
        splitTarget(text, '}', address, label);
        PageSummary::noteLink(label);
        out.writeLine("<A HREF=\"" + address + "\">" + label + "</A>");
    } else if (!text.empty() && text[0] == '*') {
        PageSummary::noteTopic();
        PageState::writeTopic(std::string(text));
    } else if (text.substr(0, 5) == "-----") {
        writeChecked("<hr>");
    } else {
        out.writeLine(text);
    }
}

}  // namespace

void convertBody() {
    auto& p = page();
    auto& out = p.output;
    PageState::writePageHead();
    bool previousEmpty = true;
    while (!p.pageFile.atEnd()) {
        std::string line = p.pageFile.readLine();
        if (line.empty()) {
            out.writeLine(previousEmpty ? "<br>" : "<p>");
            previousEmpty = true;
        } else {
            previousEmpty = false;
            std::size_t start = 0;
            if (line[0] == ' ') {
                out.writeLine("<br>");
                start = 1;
                while (start < line.size() && line[start] == ' ') {
                    out.write("&nbsp;");
                    if (out.failed()) return diskError();
                    ++start;
                }
            }
            convertLine(std::string_view(line).substr(start));
        }
        // Links and images included: a page with a hole in it is not a page.
        if (out.failed()) return diskError();
    }
    PageState::writeSignature();
    p.pageFile.close();
    // What is still buffered reaches the disk only now; losing it must not pass in silence.
    if (!out.close()) inMsg::showMessage("IMERRDSK", 1);
}

}  // namespace PageBody
