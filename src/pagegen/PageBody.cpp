#include "pagegen/PageBody.hpp"

#include "pagegen/PageEvents.hpp"
#include "pagegen/PageState.hpp"

#include <string>
#include <string_view>

namespace PageBody {

namespace {

using PageState::page;
using Kind = PageState::PageWriter::Kind;
using Event = PageEvents::Event;

// Text of the page's own goes into the page as it stands, placeholders too.
void copy(PageState::PageWriter& out, std::string_view text) {
    out.write(text);
    PageEvents::tellPlaceholdersLeft(text);
}

constexpr std::size_t kMaxLabel = 999;

std::string_view trimControls(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return text.substr(a, b - a);
}

// "{address label" or "$file label"; without a label on the line, the next
// line of the page is the label.
void splitTarget(std::string_view rest, char closing, std::string_view& target, std::string_view& label) {
    std::string_view text = trimControls(rest.substr(1));
    std::size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        target = text.substr(0, blank);
        label = text.substr(blank + 1, kMaxLabel);
    } else {
        target = text;
        label = "???";
        if (!page().pageFile.atEnd()) label = page().pageFile.readLine();
    }
    if (!label.empty() && label.back() == closing) label.remove_suffix(1);
}

// Lists, quotations, rules and anchors are checked writing: a failure there is fatal.
void convertLine(std::string_view text) {
    auto& out = page().writer();
    const char first = text.empty() ? '\0' : text[0];
    if (first == '.') {
        out.setKind(Kind::Checked);
        out.write("<li>");
        copy(out, text.substr(1));
        out.endLine();
    } else if (text == ">>") {
        out.setKind(Kind::Checked);
        out.writeLine("<blockquote>");
    } else if (text == "<<") {
        out.setKind(Kind::Checked);
        out.writeLine("</blockquote>");
    } else if (first == '#') {
        out.setKind(Kind::Checked);
        out.write("<A NAME=\"");
        copy(out, text.substr(1));
        out.writeLine("\">");
    } else if (first == '$') {
        std::string_view file, label;
        splitTarget(text, '$', file, label);
        PageEvents::tell({Event::Kind::Image, label});
        out.setKind(Kind::Body);
        out.write("<CENTER><IMG SRC=\"");
        copy(out, file);
        out.write("\"");
        if (!label.empty()) {
            out.write(" ALT=\"");
            copy(out, label);
            out.write("\"");
        }
        out.writeLine("></CENTER>");
    } else if (first == '{') {
        std::string_view address, label;
        splitTarget(text, '}', address, label);
        PageEvents::tell({Event::Kind::Link, label});
        out.setKind(Kind::Body);
        out.write("<A HREF=\"");
        copy(out, address);
        out.write("\">");
        copy(out, label);
        out.writeLine("</A>");
    } else if (first == '*') {
        PageEvents::tell({Event::Kind::Topic});
        PageState::writeTopic(text);
    } else if (text.substr(0, 5) == "-----") {
        out.setKind(Kind::Checked);
        out.writeLine("<hr>");
    } else {
        out.setKind(Kind::Body);
        copy(out, text);
        out.endLine();
    }
}

}  // namespace

void convertBody() {
    auto& p = page();
    auto& out = p.writer();
    if (!PageState::writePageHead()) return;
    bool previousEmpty = true;
    while (!p.pageFile.atEnd()) {
        std::string_view line = p.pageFile.readLine();
        if (line.empty()) {
            out.setKind(Kind::Body);
            out.writeLine(previousEmpty ? "<br>" : "<p>");
            previousEmpty = true;
        } else {
            previousEmpty = false;
            std::size_t start = 0;
            if (line[0] == ' ') {
                out.setKind(Kind::Body);
                out.writeLine("<br>");
                start = 1;
                while (start < line.size() && line[start] == ' ') {
                    out.write("&nbsp;");
                    if (PageState::endOnWriteFailure()) return;
                    ++start;
                }
            }
            convertLine(line.substr(start));
        }
        // Links and images included: a page with a hole in it is not a page.
        if (PageState::endOnWriteFailure()) return;
    }
    if (!PageState::writeSignature()) return;
    p.pageFile.close();
    // What is still buffered reaches the disk only now, and the page takes its
    // place only when all of it did: losing it must not pass in silence.
    if (!out.close()) PageState::endOnWriteFailure();
}

}  // namespace PageBody
