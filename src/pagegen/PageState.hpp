// The page being made: its two open files, the template path and the six
// fields shared by the dialogue, the header reader and the body converter;
// the a-z folding every comparison uses; and the template merging that
// wraps the converted body.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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
    std::string readLine();  // without its line end; "" at the end

private:
    std::string text_;
    std::size_t pos_ = 0;
    bool open_ = false;
};

// The HTML page. Text is given in Windows-1252 and goes to the file in the
// page's encoding; lines end with CR LF. A failed write leaves the file in
// its error state, which the callers check where the page's rules say.
class OutputFile {
public:
    enum class Encoding { Utf8, Windows1252 };

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // hostName is already a host path. False (error() set) when it cannot be created.
    bool create(const std::string& hostName);
    bool isOpen() const { return file_ != nullptr; }
    void setEncoding(Encoding e) { encoding_ = e; }
    Encoding encoding() const { return encoding_; }
    void write(std::string_view text);
    void endLine();
    void writeLine(std::string_view text) { write(text); endLine(); }
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }  // errno of the first failure
    // Writes what is buffered and closes; false when that failed.
    bool close();
    const std::string& name() const { return name_; }  // as shown to the user

private:
    void put(const char* bytes, std::size_t count);

    std::FILE* file_ = nullptr;
    std::string name_;
    Encoding encoding_ = Encoding::Utf8;
    int error_ = 0;
};

struct Page {
    PageFile pageFile;
    OutputFile output;
    std::string templatePath;
    std::string title, heading, topic, author, email, logo;
    // The page takes its template's encoding, learnt at the first section request.
    bool encodingChosen = false;
};
Page& page();
// Back to program start: no files open (an open output is closed), empty fields.
void reset();

// a-z become A-Z; every other byte, accented letters included, stays.
std::string upperAscii(std::string_view text);

// Copies the section that follows the marker line, placeholders filled.
void mergeTemplateSection(const std::string& templatePath, const std::string& marker);
void writePageHead();
void writeTopic(const std::string& line);  // line still holds its "*"
void writeSignature();

// The six placeholders replaced once each, in their order.
std::string fillPlaceholders(std::string line);

// A file name as the user will find it on this system (Windows-1252).
std::string displayName(const std::string& name);

// Names the I/O error in one line, on the screen, aloud and on the error
// stream, and ends the program with a non-zero code. fileName as shown.
[[noreturn]] void fatalIoError(const std::string& fileName, int error);
std::string describeIoError(int error);

// Markers and placeholders, Windows-1252.
extern const char* const kHeadMarker;
extern const char* const kTopicMarker;
extern const char* const kSignatureMarker;
extern const char* const kEndMarker;

}  // namespace PageState
