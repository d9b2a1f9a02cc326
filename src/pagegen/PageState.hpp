// The page being made: its two open files, the template path and the six
// fields shared by the dialogue, the header reader and the body converter;
// where the converted page is written; the a-z folding every comparison
// uses; and the template merging that wraps the converted body.
#pragma once

#include "platform/host/HostFiles.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PageState {

// A text file read once and handed out line by line. LF and CR LF end a
// line; a last line without a line end is still a line.
class PageFile {
public:
    // False when the file does not exist, is a folder or cannot be read.
    bool open(const std::string& name);
    void close();
    bool isOpen() const { return open_; }
    bool atEnd() const { return !open_ || pos_ >= text_.size(); }
    // Without its line end; "" at the end. Valid until the file is closed.
    std::string_view readLine();

private:
    std::string text_;
    std::size_t pos_ = 0;
    bool open_ = false;
};

// Where the converted page goes. Text is given in Windows-1252, a line at a
// time or in pieces, each line ended by endLine(). A failure is pinned to the
// first byte that was lost, and the kind of writing that byte belonged to says
// what the failure means. After a failure nothing more is written.
class PageWriter {
public:
    enum class Encoding { Utf8, Windows1252 };
    // Body: text, paragraphs, links and images (a disk error ends the
    // conversion). Checked: lists, quotations, rules, anchors and the
    // template's sections (a failure there is fatal).
    enum class Kind : std::uint8_t { Body, Checked };

    virtual ~PageWriter() = default;
    // The page's encoding, chosen before its first byte.
    virtual void setEncoding(Encoding e) = 0;
    // The kind of everything written from now on.
    virtual void setKind(Kind k) = 0;
    virtual void write(std::string_view text) = 0;
    virtual void endLine() = 0;
    void writeLine(std::string_view text) { write(text); endLine(); }
    virtual bool failed() const = 0;
    virtual int error() const = 0;  // errno of the first failure
    virtual Kind failedKind() const = 0;
    // Sends what is held back to its place; false when that failed.
    virtual bool flush() = 0;
    // Everything written is the page now; false when that failed (a page it
    // would replace then stays as it was).
    virtual bool close() = 0;
    // Drops the page.
    virtual void discard() = 0;
    virtual const std::string& name() const = 0;  // as shown to the user
};

// The HTML page on disk, in the page's encoding; lines end with CR LF.
// Output is buffered, so a failure may be found bytes after its write.
class OutputFile final : public PageWriter {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // hostName is already a host path. False (error() set) when it cannot be
    // created. An existing page stays as it was until close() succeeds.
    bool create(const std::string& hostName);
    bool isOpen() const { return file_.isOpen(); }
    void setEncoding(Encoding e) override { encoding_ = e; }
    void setKind(Kind k) override;
    void write(std::string_view text) override;
    void endLine() override;
    bool failed() const override { return error_ != 0; }
    int error() const override { return error_; }
    Kind failedKind() const override { return failedKind_; }
    bool flush() override;
    // Writes what is buffered and puts the page in place.
    bool close() override;
    // A new file goes, an old page stays.
    void discard() override;
    const std::string& name() const override { return name_; }
    // The file the page replaces or is written into, when there is one.
    const std::optional<platform::FileStamp>& target() const { return target_; }

private:
    void fail(int error, std::size_t firstUnwritten);
    void room(std::size_t bytes) {
        if (kBuffer - used_ < bytes) flush();
    }
    // Bytes as they stand, flushing as the buffer fills; false once writing failed.
    bool copy(const char* p, std::size_t n);

    static constexpr std::size_t kBuffer = 1 << 16;
    platform::ReplacingFile file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    // Where each kind begins in the buffer; kindAtStart_ holds at offset 0.
    std::vector<std::pair<std::size_t, Kind>> marks_;
    Kind kind_ = Kind::Body, kindAtStart_ = Kind::Body, failedKind_ = Kind::Body;
    std::string name_;
    std::optional<platform::FileStamp> target_;
    Encoding encoding_ = Encoding::Utf8;
    int error_ = 0;
};

// The template as read at its last check, split into the sections asked for.
struct TemplateCopy {
    std::string path;      // as the page state names it
    std::string hostPath;  // where it was found
    platform::FileStamp stamp;
    std::string text;
    bool wasUtf8 = true;
    bool loaded = false;
    struct Section {
        std::string marker;  // upperAscii of it
        std::size_t begin = 0, end = 0;
        bool found = false;
    };
    std::vector<Section> sections;
};

struct Page {
    PageFile pageFile;
    OutputFile output;  // the page on disk, as the dialogue creates it
    // Where the conversion writes instead of the output file, when set.
    PageWriter* writeTo = nullptr;
    PageWriter& writer() { return writeTo ? *writeTo : output; }
    std::string templatePath;
    std::string title, heading, topic, author, email, logo;
    // The page takes its template's encoding, learnt at the first section request.
    bool encodingChosen = false;
    TemplateCopy templ;
    std::string scratch;  // a template line with its placeholders filled
    // A failure was reported to the user: the run ends with exit code 1.
    bool failureReported = false;
    bool outputFailureReported = false;
};
Page& page();
// Back to program start: no files open (an open output is closed), empty fields.
void reset();

// a-z become A-Z; every other byte, accented letters included, stays.
std::string upperAscii(std::string_view text);

// Copies the section that follows the marker line, placeholders filled.
// False when the output failed with a disk error (reported, output dropped):
// the conversion ends.
bool mergeTemplateSection(const std::string& templatePath, const std::string& marker);
bool writePageHead();
bool writeTopic(std::string_view line);  // line still holds its "*"
bool writeSignature();

// The six placeholders replaced once each, in their order; each one
// replaced is told as a filled field.
void fillPlaceholdersInPlace(std::string& line);

// After writing: when the page's writer has failed, ends what the failure
// ends. A byte of checked writing lost ends the program (fatalIoError); any
// other failure ends the conversion: IMERRDSK, the page dropped and the page
// file closed. Told once, as a failure. True when the writer has failed (the
// conversion must end).
bool endOnWriteFailure();

// A file name as the user will find it on this system (Windows-1252).
std::string displayName(const std::string& name);

// Names the I/O error in one line, on the screen, aloud and on the error
// stream, drops the page and ends the program with exit code 1. fileName as shown.
[[noreturn]] void fatalIoError(const std::string& fileName, int error);
std::string describeIoError(int error);

// Markers and placeholders, Windows-1252.
extern const char* const kHeadMarker;
extern const char* const kTopicMarker;
extern const char* const kSignatureMarker;
extern const char* const kEndMarker;

}  // namespace PageState
