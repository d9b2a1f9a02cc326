/*
 * Reads the page description line by line, buffers and encodes the HTML page, and copies template
 * sections into it with their placeholders filled. All of it shares the one Page behind page(). A
 * write error may show up long after the write that caused it, so the buffer remembers which kind
 * of writing each stretch holds; callers ask endOnWriteFailure() after writing, and it drops the
 * page or ends the program by that kind. The first section request fixes the encoding, so it has
 * to come before other writing.
 */
#include "pagegen/PageState.hpp"

#include "pagegen/PageEvents.hpp"
#include "pagegen/inMsg.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>

namespace PageState {

const char* const kHeadMarker = "<<<CABE\xC7" "ALHO>>>";
const char* const kTopicMarker = "<<<T\xD3PICO>>>";
const char* const kSignatureMarker = "<<<ASSINATURA>>>";
const char* const kEndMarker = "<<<FIM>>>";

namespace {

// A line of text starting at pos, without its LF or CR LF; pos moves past it.
std::string_view nextLine(std::string_view text, std::size_t& pos) {
    std::size_t end = text.find('\n', pos);
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    // The stop > pos test keeps an empty line at offset 0 from reading before the text. For
    // "ab\r\n" at pos 0, stop is 3, cut is 2 and pos becomes 4.
    std::size_t cut = stop > pos && text[stop - 1] == '\r' ? stop - 1 : stop;
    std::string_view line = text.substr(pos, cut - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return line;
}

struct State {
    Page page;
};

State& state() { return platform::moduleState<State>(reset); }

// UTF-8 of the Windows-1252 bytes 0x80..0xFF: length, then the bytes.
struct Utf8Table {
    unsigned char bytes[128][4];
    Utf8Table() {
        for (int c = 0x80; c <= 0xFF; ++c) {
            std::string u = platform::cp1252ToUtf8(std::string(1, static_cast<char>(c)));
            unsigned char* b = bytes[c - 0x80];
            b[0] = static_cast<unsigned char>(u.size());
            // A Windows-1252 character needs at most three UTF-8 bytes, so a row of four holds
            // them and their count: 0xE9 gives 2, C3, A9 and 0x80 gives 3, E2, 82, AC.
            for (std::size_t k = 0; k < u.size() && k < 3; ++k) b[k + 1] = static_cast<unsigned char>(u[k]);
        }
    }
};
const Utf8Table& utf8Table() {
    static const Utf8Table table;
    return table;
}

// The line, folded as upperAscii folds it, is exactly the marker (already folded).
bool isMarker(std::string_view line, std::string_view upperMarker) {
    // Folding never changes the length, so unequal sizes settle it. The whole line must match: a
    // trailing blank or a lower-case accented letter makes it ordinary text.
    if (line.size() != upperMarker.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperMarker[i]) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- page file

bool PageFile::open(const std::string& name) {
    // Closing first means a failed open leaves no text of the earlier file behind.
    close();
    auto file = platform::readFileBytes(platform::hostPath(name));
    if (!file) return false;
    text_ = platform::decodeText(std::move(file->bytes));
    open_ = true;
    return true;
}

void PageFile::close() {
    text_.clear();
    text_.shrink_to_fit();
    pos_ = 0;
    open_ = false;
}

std::string_view PageFile::readLine() {
    if (atEnd()) return {};
    return nextLine(text_, pos_);
}

// ---------------------------------------------------------------- output file

bool OutputFile::create(const std::string& hostName) {
    if (isOpen()) discard();
    error_ = 0;
    used_ = 0;
    marks_.clear();
    kind_ = kindAtStart_ = failedKind_ = Kind::Body;
    name_ = platform::utf8ToCp1252(hostName);
    // Taken before the open, while an old page of that name is still untouched. The set-up
    // dialogue compares the template with this stamp to avoid writing over it.
    target_ = platform::fileStamp(hostName);
    if (int e = file_.open(hostName); e != 0) {
        error_ = e;
        return false;
    }
    if (file_.inPlace()) target_ = file_.stamp();
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBuffer);
    return true;
}

void OutputFile::setKind(Kind k) {
    // Only real changes leave a mark, so marks_ grows with the switches between kinds and not with
    // the lines written.
    if (k == kind_) return;
    kind_ = k;
    marks_.emplace_back(used_, k);
}

// Error 0 becomes EIO because failed() tests for a nonzero error_.
void OutputFile::fail(int error, std::size_t firstUnwritten) {
    error_ = error ? error : EIO;
    failedKind_ = kindAtStart_;
    // The last mark at or before the lost byte decides. With Body at the start and marks (100,
    // Checked) and (140, Body), a loss at byte 120 is Checked and one at byte 140 is Body.
    for (auto& [at, k] : marks_) {
        if (at > firstUnwritten) break;
        failedKind_ = k;
    }
    used_ = 0;
    marks_.clear();
}

bool OutputFile::flush() {
    if (error_) return false;
    // Marks made while the buffer is empty sit at offset 0 and stay valid for the bytes to come,
    // so they are kept here.
    if (used_ == 0 || !isOpen()) return true;
    int error = 0;
    std::size_t done = file_.write(buffer_.get(), used_, error);
    if (done < used_) {
        fail(error, done);
        return false;
    }
    used_ = 0;
    marks_.clear();
    // The buffer starts again at offset 0, and the kind in force there is the one last set.
    kindAtStart_ = kind_;
    return true;
}

bool OutputFile::copy(const char* p, std::size_t n) {
    while (n > 0 && !error_) {
        // Flushes only when the buffer is full: with 65530 bytes used, a text of 10 goes in as 6
        // and then 4. If that flush fails, used_ is back at 0, so the copy below stays in bounds,
        // the loop ends after it, and flush() refuses to send those bytes.
        room(1);
        const std::size_t take = std::min(n, kBuffer - used_);
        std::memcpy(buffer_.get() + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
    }
    return !error_;
}

void OutputFile::write(std::string_view text) {
    if (!isOpen() || error_) return;
    const char* p = text.data();
    std::size_t n = text.size();
    if (encoding_ == Encoding::Windows1252) {
        copy(p, n);
        return;
    }
    const Utf8Table& table = utf8Table();
    while (n > 0 && !error_) {
        // The run of ASCII goes as it is.
        std::size_t run = 0;
        // Tests eight bytes at once for a set high bit; memcpy is used because p + run may be
        // unaligned. The byte loop after it finds the exact end: with 20 ASCII bytes before an
        // accent, this loop stops at 16 and the next one at 20.
        for (std::uint64_t w; run + 8 <= n; run += 8) {
            std::memcpy(&w, p + run, 8);
            if (w & 0x8080808080808080ull) break;
        }
        while (run < n && static_cast<unsigned char>(p[run]) < 0x80) ++run;
        if (!copy(p, run)) return;
        p += run;
        n -= run;
        if (n == 0) return;
        const unsigned char* u = table.bytes[static_cast<unsigned char>(*p) - 0x80];
        // Makes room for the whole character, since the memcpy below has no bounds check of its
        // own.
        room(u[0]);
        if (error_) return;
        std::memcpy(buffer_.get() + used_, u + 1, u[0]);
        used_ += u[0];
        ++p;
        --n;
    }
}

void OutputFile::endLine() {
    if (!isOpen() || error_) return;
    room(2);
    if (error_) return;
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
}

bool OutputFile::close() {
    // A second close, or one after discard(), only reports whether writing had failed.
    if (!isOpen()) return !failed();
    if (!flush()) {
        file_.discard();
        return false;
    }
    // Nothing of the page was lost, but it cannot take its place: a disk error too.
    if (int e = file_.commit(); e != 0) {
        error_ = e;
        // Body makes endOnWriteFailure() drop the page and return instead of ending the program.
        failedKind_ = Kind::Body;
        return false;
    }
    return true;
}

// error_ and failedKind_ are left alone, so failed() still answers true after a failed page was
// dropped.
void OutputFile::discard() {
    file_.discard();
    used_ = 0;
    marks_.clear();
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

void fillPlaceholdersInPlace(std::string& line) {
    using PageEvents::Field;
    Page& p = page();
    const std::pair<Field, const std::string*> table[] = {
        {Field::Title, &p.title}, {Field::Heading, &p.heading}, {Field::Topic, &p.topic},
        {Field::Email, &p.email}, {Field::Author, &p.author},   {Field::Logo, &p.logo},
    };
    // A field added to the enum's count without a row here stops the build.
    static_assert(std::size(table) == PageEvents::kFieldCount);
    // Most template lines hold no placeholder at all.
    if (line.find('[') == std::string::npos) return;
    // Each search starts again at the front of the line, so a value can bring in a placeholder for
    // a later row: a title holding [AUTOR] gets the author put into it, while an author holding
    // [EMAIL] keeps it as text.
    for (auto& [field, value] : table) {
        const std::string_view placeholder = PageEvents::placeholder(field);
        std::size_t at = line.find(placeholder);
        if (at == std::string::npos) continue;
        PageEvents::tell({PageEvents::Event::Kind::FieldFilled, *value, field});
        line.replace(at, placeholder.size(), *value);
    }
}

std::string displayName(const std::string& name) {
    return platform::utf8ToCp1252(platform::hostPath(name));
}

namespace {

void tellFailure(PageEvents::Failure failure) {
    PageEvents::tell({PageEvents::Event::Kind::Failure, {}, {}, failure});
}

}  // namespace

bool endOnWriteFailure() {
    Page& p = page();
    PageWriter& out = p.writer();
    if (!out.failed()) return false;
    // Later calls end here with the same answer and no second message. convertLine() ignores the
    // result of writeTopic(), and convertBody() learns of that failure by asking again.
    if (p.outputFailureReported) return true;
    p.outputFailureReported = true;
    if (out.failedKind() == PageWriter::Kind::Checked) {
        // Told before fatalIoError(), which does not return.
        tellFailure(PageEvents::Failure::Fatal);
        fatalIoError(out.name(), out.error());
    }
    out.discard();
    inMsg::showMessage("IMERRDSK", 1);
    p.failureReported = true;
    p.pageFile.close();
    tellFailure(PageEvents::Failure::PageDropped);
    return true;
}

namespace {

// The template as it is now: read again only when it is another file or was
// changed since the last look. False when it cannot be opened or read.
bool currentTemplate(const std::string& templatePath) {
    TemplateCopy& t = page().templ;
    if (t.loaded && t.path == templatePath) {
        // Opened, not just looked at: what cannot be opened any more is missing.
        auto now = platform::readFileStamp(t.hostPath);
        if (now && now->unchanged(t.stamp)) return true;
    }
    // Clears the sections as well: their offsets belong to the old text. If the read below fails,
    // loaded stays false and the next request tries again.
    t = TemplateCopy{};
    t.path = templatePath;
    t.hostPath = platform::hostPath(templatePath);
    auto file = platform::readFileBytes(t.hostPath);
    if (!file) return false;
    t.stamp = file->stamp;
    t.text = platform::decodeText(std::move(file->bytes), &t.wasUtf8);
    t.loaded = true;
    return true;
}

// Searches once per marker and remembers the result, a missing marker included. The reference
// returned points into t.sections, so it holds only until another section is added or the template
// is read again.
const TemplateCopy::Section& findSection(TemplateCopy& t, const std::string& marker) {
    std::string wanted = upperAscii(marker);
    for (auto& s : t.sections)
        if (s.marker == wanted) return s;
    TemplateCopy::Section s;
    s.marker = wanted;
    const std::string end = upperAscii(kEndMarker);
    std::size_t pos = 0;
    while (pos < t.text.size())
        if (isMarker(nextLine(t.text, pos), wanted)) {
            s.found = true;
            break;
        }
    // For a template "<<<TÓPICO>>>", "<hr>", "<<<FIM>>>" with LF line ends, the topic section
    // begins at 13, after the marker line, and ends at 18, where the end marker's line starts.
    // Without an end marker it runs to the end of the text; without its own marker it is empty.
    s.begin = pos;
    // The line as written in the template ends the section, not what a field puts into it.
    while (pos < t.text.size()) {
        std::size_t lineStart = pos;
        if (isMarker(nextLine(t.text, pos), end)) {
            pos = lineStart;
            break;
        }
    }
    s.end = pos;
    t.sections.push_back(std::move(s));
    return t.sections.back();
}

// A notice about the template: what was written before it must have reached the
// page first, or a later failure would be told after the notice.
bool flushBeforeNotice() {
    // The result can be ignored, because endOnWriteFailure() reads the writer's error itself.
    page().writer().flush();
    return !endOnWriteFailure();
}

}  // namespace

// A missing template or section is announced and still returns true: the conversion goes on
// without that section, and failureReported turns the exit code to 1. Only a failed write returns
// false.
bool mergeTemplateSection(const std::string& templatePath, const std::string& marker) {
    Page& p = page();
    PageWriter& out = p.writer();
    bool readable = currentTemplate(templatePath);
    // Decided once, even when the template is unreadable, so a template that changes during the
    // run cannot switch the encoding halfway through the page.
    if (!p.encodingChosen) {
        // A missing or pure ASCII template gives UTF-8.
        out.setEncoding(readable && !p.templ.wasUtf8 ? PageWriter::Encoding::Windows1252
                                                     : PageWriter::Encoding::Utf8);
        p.encodingChosen = true;
    }
    if (!readable) {
        if (!flushBeforeNotice()) return false;
        inMsg::showMessage("INMODNAO", 1);
        SpeechOutput::writeLineAndSpeak(displayName(templatePath));
        p.failureReported = true;
        tellFailure(PageEvents::Failure::TemplateMissing);
        return true;
    }
    const TemplateCopy::Section& s = findSection(p.templ, marker);
    if (!s.found) {
        if (!flushBeforeNotice()) return false;
        inMsg::showMessage("IMARQDAN", 1);
        p.failureReported = true;
        tellFailure(PageEvents::Failure::SectionMissing);
        return true;
    }
    out.setKind(PageWriter::Kind::Checked);
    // This view and s both point into p.templ, so nothing in the loop may reload the template or
    // look up another section.
    std::string_view text = p.templ.text;
    std::string& scratch = p.scratch;
    std::size_t pos = s.begin;
    while (pos < s.end) {
        std::string_view line = nextLine(text.substr(0, s.end), pos);
        if (line.find('[') == std::string_view::npos) {
            out.writeLine(line);
        } else {
            // The page owns this string, so its storage is reused from line to line.
            scratch.assign(line);
            fillPlaceholdersInPlace(scratch);
            out.writeLine(scratch);
            // What a field put in, or a placeholder met twice, stays.
            PageEvents::tellPlaceholdersLeft(scratch);
        }
        if (endOnWriteFailure()) return false;
    }
    return true;
}

bool writePageHead() { return mergeTemplateSection(page().templatePath, kHeadMarker); }

bool writeTopic(std::string_view line) {
    // The topic stays set after this section, so [TÓPICO] in the signature gets the last topic of
    // the page.
    page().topic.assign(line.empty() ? std::string_view() : line.substr(1));
    return mergeTemplateSection(page().templatePath, kTopicMarker);
}

bool writeSignature() { return mergeTemplateSection(page().templatePath, kSignatureMarker); }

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
    // Errors not listed above use the system's own wording, converted to Windows-1252 like the
    // rest of the line.
    std::string text = what ? what : platform::utf8ToCp1252(std::strerror(error));
    // The literal is split because \xF3 would otherwise take the d that follows as another hex
    // digit.
    return text + " (c\xF3" "digo " + std::to_string(error) + ")";
}

void fatalIoError(const std::string& fileName, int error) {
    std::string line = "Erro fatal de entrada e sa\xED" "da em " + fileName + ": " +
                       describeIoError(error);
    // The page it would have replaced stays as it was.
    page().writer().discard();
    // The error stream gets UTF-8, while the screen and the speech get the Windows-1252 line.
    std::string utf8 = platform::cp1252ToUtf8(line) + "\n";
    std::fputs(utf8.c_str(), stderr);
    std::fflush(stderr);
    SpeechOutput::writeLineAndSpeak(line);
    // Speech is shut down only after the message has been spoken to its end.
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    // std::exit() does not unwind the callers, so destructors of their local objects do not run.
    std::exit(1);
}

}  // namespace PageState
