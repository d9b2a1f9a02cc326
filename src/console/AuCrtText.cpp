// The standard streams bound to the window, line input, clipboard, clock
// and the end-of-program handler.
#include "AuBraille.hpp"
#include "AuCrtInternal.hpp"
#include "platform/host/HostFiles.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace AuCrt {

using detail::state;

namespace {

constexpr std::size_t kStreamBuffer = 128;

// Output: collected in 128 bytes, handed to the window when full and on
// every flush; each hand-over also lets the window handle its messages.
class ConsoleOutput final : public std::streambuf {
public:
    ConsoleOutput() { setp(buffer_, buffer_ + kStreamBuffer); }

protected:
    int_type overflow(int_type ch) override {
        transfer();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override {
        transfer();
        return 0;
    }

private:
    void transfer() {
        auto n = static_cast<std::uint16_t>(pptr() - pbase());
        // A handler run by the pumping below may write again: it gets the
        // buffer afresh while this piece is on its way.
        char piece[kStreamBuffer];
        std::memcpy(piece, buffer_, n);
        setp(buffer_, buffer_ + kStreamBuffer);
        // Late writes from the exit path must not bring the window back.
        if (n == 0 || state().ending) return;
        writeText(piece, n);
        keyWaiting();
    }
    char buffer_[kStreamBuffer];
};

// Input: one line typed in the window at a time. Readers get it with a
// plain line feed, as a text-mode stream gives it.
class ConsoleInput final : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        int n = readLineRaw(buffer_, static_cast<std::uint16_t>(kStreamBuffer));
        if (n >= 2 && buffer_[n - 2] == '\r' && buffer_[n - 1] == '\n') {
            buffer_[n - 2] = '\n';
            --n;
        }
        if (n <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    char buffer_[kStreamBuffer];
};

}  // namespace

void detail::registerScreenSource() {
    auto& c = state();
    if (c.screenSourceSet) return;
    c.screenSourceSet = true;
    platform::setScreenSource([] {
        std::vector<std::string> rows;
        for (int r = 1; r <= screenRows; ++r) rows.push_back(rowText(r));
        return rows;
    });
}

namespace {

std::string moduleFileName() {
    const auto exe = platform::programFile();
    if (!exe) return "AuCrt";
    return platform::utf8ToCp1252(*exe);
}

}  // namespace

void consoleExitHandler() {
    auto& c = state();
    if (c.ending) return;
    c.ending = true;
    AuBraille::stop();
    if (!c.created) return;
    c.title = "Programa terminado";
    platform::setWindowTitle(c.window, c.title);
    c.breakEnabled = false;
    platform::setWindowProc(c.window, platform::defWindowProc);
}

void initialize() {
    auto& c = state();
    if (c.initialized) return;
    c.initialized = true;
    c.input = std::make_unique<ConsoleInput>();
    c.output = std::make_unique<ConsoleOutput>();
    c.hostInput = std::cin.rdbuf(c.input.get());
    c.hostOutput = std::cout.rdbuf(c.output.get());
    c.hostOutputFlags = std::cout.flags();
    // Every write operation reaches the window when it ends.
    std::cout.setf(std::ios::unitbuf);
    if (c.title.empty()) c.title = moduleFileName().substr(0, 79);
    // Installed by every console, in the order a program started afresh
    // installs it; at exit only the first call does anything.
    std::atexit(consoleExitHandler);
    detail::registerScreenSource();
}

void detail::unbindStreams() {
    auto& c = state();
    if (!c.input) return;
    std::cin.rdbuf(c.hostInput);
    std::cout.rdbuf(c.hostOutput);
    std::cout.flags(c.hostOutputFlags);
}

int readLineRaw(char* buffer, std::uint16_t size) {
    int i = 0;
    std::uint8_t b;
    do {
        b = readKeyCode();
        if (b == 8) {
            if (i > 0) {
                --i;
                writeChar(8);
            }
        } else if (b >= 32) {
            if (i < static_cast<int>(size) - 2) {
                buffer[i++] = static_cast<char>(b);
                writeChar(static_cast<char>(b));
            }
        }
    } while (b != 13);
    // A buffer too small for the line end gets what fits of it.
    int stored = i;
    if (stored < size) buffer[stored++] = 13;
    if (stored < size) buffer[stored++] = 10;
    writeText("\r\n", 2);
    return stored;
}

void copyToClipboard(const std::string& text) {
    // The clipboard takes a zero-terminated text.
    platform::setClipboardText(std::string(text.c_str()));
}

bool pasteFromClipboard(char* buffer, std::size_t size) {
    if (size == 0) return false;
    std::string text;
    if (!platform::getClipboardText(text)) return false;
    std::size_t length = std::strlen(text.c_str());
    std::size_t n = std::min(length + 1, size);
    std::memcpy(buffer, text.c_str(), n);
    buffer[n - 1] = 0;
    return true;
}

void getDateParts(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& weekday) {
    platform::LocalTime t = platform::localTime();
    year = static_cast<std::uint16_t>(t.year);
    month = static_cast<std::uint16_t>(t.month);
    day = static_cast<std::uint16_t>(t.day);
    weekday = static_cast<std::uint16_t>(t.weekday);
}

void getTimeParts(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths) {
    platform::LocalTime t = platform::localTime();
    hour = static_cast<std::uint16_t>(t.hour);
    minute = static_cast<std::uint16_t>(t.minute);
    second = static_cast<std::uint16_t>(t.second);
    hundredths = static_cast<std::uint16_t>(t.millisecond / 10);
}

}  // namespace AuCrt
