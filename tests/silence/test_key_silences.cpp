// A key silences every voice wherever the program waits for one while it
// speaks. Each cell speaks a long text with one voice in one place of the
// program, a key comes while the text sounds, and the cell checks what the
// user hears from that key until the next one: nothing. The block sounding
// at the key is cut there and none starts after it; with Speech Dispatcher,
// which the program does not play itself, the daemon is asked to cancel and
// is given nothing more to say. The key is Home, which does nothing audible
// in any of these places, so whatever is heard after it is the text going
// on. When the place is done before the next key, the cell waits for that
// key as the program's next reader would.
#include "FakeSsip.hpp"
#include "FreshStart.hpp"
#include "SayCommands.hpp"
#include "TestFolder.hpp"
#include "console/AuCrt.hpp"
#include "pagegen/PageGenerator.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "pagegen/inMsg.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "sound/Settings.hpp"
#include "speaking/LineEditor.hpp"
#include "speaking/ScreenReviewer.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;
using fakessip::Record;

// A second and a half or more with every voice: still sounding well after
// the key, and short enough for the built-in voice to have handed it all to
// the wave player by then, so that the key's reader has to stop it.
const std::string kLongText = "Era uma vez um gato amarelo";
const std::string kLongWord = "anticonstitucionalissimamente";

constexpr std::uint64_t kKeyAfterMs = 500;  // from the long text's first sound to the key
constexpr std::uint64_t kQuietMs = 1000;    // from the key to the next

struct Voice {
    const char* name;
    int kind;  // TIPOSAPI; 0: the recorded voice alone
};
const Voice kVoices[] = {{"Recorded", 0}, {"BuiltIn3", 3}, {"Espeak4", 4}, {"Espeak54", 54}, {"Speechd5", 5}};

enum class Place { FileDialogue, EditorField, ReviewerRow, ReviewerWord, HeaderReadBack, Say };
const char* placeName(Place p) {
    switch (p) {
    case Place::FileDialogue: return "FileDialogue";
    case Place::EditorField: return "EditorField";
    case Place::ReviewerRow: return "ReviewerRow";
    case Place::ReviewerWord: return "ReviewerWord";
    case Place::HeaderReadBack: return "HeaderReadBack";
    case Place::Say: return "Say";
    }
    return "?";
}

// Names for the tests' listings, which otherwise show the bytes of the parameters.
void PrintTo(const Voice& v, std::ostream* out) { *out << v.name; }
void PrintTo(Place p, std::ostream* out) { *out << placeName(p); }

bool screenShows(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (AuCrt::rowText(r).find(text) != std::string::npos) return true;
    return false;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// What was heard, as stretches of the virtual clock.
struct Heard {
    std::uint64_t from, to;
    std::string what;
};
std::vector<Heard> heard(const hl::Timeline& t, std::uint64_t now) {
    std::vector<Heard> out;
    for (const hl::HeardBlock& b : t.blocks) {
        if (b.fate == hl::HeardBlock::Fate::Unheard) continue;
        const std::uint64_t to = b.fate == hl::HeardBlock::Fate::Cut ? b.cutAt : b.end;
        out.push_back({b.start, to, "a block of " + std::to_string(b.bytes) + " bytes"});
    }
    for (const hl::HeardTone& tone : t.tones)
        out.push_back({tone.start, std::min(tone.stop, now), "a tone of " + std::to_string(tone.hz) + " Hz"});
    return out;
}

std::string ms(std::uint64_t micros) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", micros / 1000.0);
    return buf;
}

class KeySilences : public ::testing::TestWithParam<std::tuple<Voice, Place>> {
protected:
    void SetUp() override {
        voice = std::get<0>(GetParam());
        place = std::get<1>(GetParam());
        const fs::path dir = testsupport::testFolder("silence");
        pageFile = dir / "pagina.PAG";
        std::ofstream(pageFile, std::ios::binary) << "TITULO: " << kLongText << "\r\n\r\nCorpo.\r\n";
        // The installation's settings, with the voice of the cell and the
        // page the dialogue proposes.
        testsupport::setEnv("XDG_CONFIG_HOME", (dir / "config").string());
        fs::create_directories(dir / "config" / "auriva");
        std::ofstream(dir / "config" / "auriva" / "AURIVA.INI", std::ios::binary)
            << "[NAVIRA]\r\nARQPAG=" << pageFile.string() << "\r\n"
            << "[TRADUTOR]\r\nSAPI=" << (voice.kind ? "S" : "N") << "\r\n"
            << "[SERVFALA]\r\nTIPOSAPI=" << voice.kind << "\r\n";
        if (voice.kind == 5) {
            daemon = std::make_unique<fakessip::Server>();
            ASSERT_EQ(daemon->failure(), "");
            testsupport::setEnv("SPEECHD_ADDRESS", daemon->address());
        }
        AuCrt::initialize();
        SpeechStartup::initialize();
        AuCrt::ensureWindow();
        current = this;
        platform::setWindowProc(AuCrt::windowHandle(), watchingProcedure);
    }
    void TearDown() override {
        hl::setWriteObserver(nullptr);
        if (AuCrt::windowCreated()) platform::setWindowProc(AuCrt::windowHandle(), AuCrt::windowProcedure);
        current = nullptr;
    }

    // The text the place speaks at length, as the daemon gets it.
    std::string longText() const {
        if (place == Place::FileDialogue) return trimmed(inMsg::messageText("INNOMARQ"));
        return place == Place::ReviewerWord ? kLongWord : kLongText;
    }

    // The lines after the key: the next key, then what takes the place to
    // its end. The next key comes kQuietMs after the key on the virtual
    // clock; Speech Dispatcher speaks on real time, which that clock does not
    // follow, so with it the lines come whenever the program waits for one.
    std::string linesAfterTheKey() const {
        std::string next = voice.kind == 5 ? "key Enter\n" : "after " + std::to_string(kQuietMs) + " key Enter\n";
        switch (place) {
        case Place::FileDialogue:
            // Enter took the proposed page; the two questions after it are answered at once.
            return next + (voice.kind == 5 ? "key Enter\nkey Enter\n" : "after 50 key Enter\nafter 50 key Enter\n");
        case Place::ReviewerRow:
        case Place::ReviewerWord: return next + "key Esc\n";
        default: return next;
        }
    }

    // The key kKeyAfterMs after the first block written once `begun` holds.
    // With Speech Dispatcher the key comes once the daemon is saying the long
    // text: watchingProcedure presses it (see there).
    void keyWhileSpeaking(std::function<bool()> begun) {
        if (voice.kind == 5) {
            // Where the program waits for a key, this line lets the watcher press it.
            hl::addScript("mouse 0 0\n" + linesAfterTheKey());
            return;
        }
        hl::setWriteObserver([this, begun = std::move(begun)](std::uint32_t) {
            if (keyPlaced || !begun()) return;
            keyPlaced = true;
            noteVoiceSpeaking();
            const auto lines = hl::timeline().lines;
            const std::uint64_t last = lines.empty() ? 0 : lines.back().at;
            const std::uint64_t due = hl::nowMicros() + kKeyAfterMs * 1000;
            hl::addScript("after " + std::to_string((due - last) / 1000) + " key Home\n" + linesAfterTheKey());
        });
    }

    void noteVoiceSpeaking() {
        const auto& st = SpeechState::state();
        kindSpeaking = st.synthActive ? st.synthKind : 0;
    }

    // For Speech Dispatcher, on the program's thread, in front of the
    // console's own window procedure: the daemon ends every text at once but
    // the long one, which it says until it is cancelled; while it says that
    // one the user presses Home, as from the keyboard (the script's clock
    // does not move while the program polls the daemon); the next key down
    // after it marks the end of the quiet.
    static platform::LParam watchingProcedure(platform::Window w, std::uint32_t msg, platform::WParam wp,
                                              platform::LParam lp) {
        if (current && current->daemon) current->watch(msg, wp);
        return AuCrt::windowProcedure(w, msg, wp, lp);
    }
    void watch(std::uint32_t msg, platform::WParam wp) {
        if (keyPlaced && !nextSeen && msg == platform::WM_KEYDOWN && wp != platform::VK_HOME) {
            nextSeen = true;
            nextAt = hl::nowMicros();
            recordsAtNext = daemon->records().size();
        }
        const std::vector<int> speaking = daemon->speaking();
        if (speaking.empty()) return;
        const auto records = daemon->records();
        bool sayingLongText = false;
        for (const Record& r : records)
            if (r.kind == Record::Kind::Speak && r.message == speaking.back()) sayingLongText = trimmed(r.text) == longText();
        if (!sayingLongText) {
            daemon->endSpeaking();
        } else if (!keyPlaced) {
            keyAt = hl::nowMicros();
            recordsAtKey = records.size();
            pressedAt = std::chrono::steady_clock::now();
            keyPlaced = true;
            noteVoiceSpeaking();
            platform::postMessage(AuCrt::windowHandle(), platform::WM_KEYDOWN, platform::VK_HOME, 1);
            platform::postMessage(AuCrt::windowHandle(), platform::WM_KEYUP, platform::VK_HOME, 1);
        } else if (std::chrono::steady_clock::now() - pressedAt > std::chrono::seconds(3)) {
            // Never cancelled: the daemon finishes it, so that the program goes on to its end.
            daemon->endSpeaking();
        }
    }

    void runPlace() {
        switch (place) {
        case Place::FileDialogue: {
            keyWhileSpeaking([] { return screenShows("Qual o nome do arquivo .PAG"); });
            char name[] = "navira";
            char* argv[] = {name, nullptr};
            PageGenerator::setUpFiles(1, argv);
            PageState::page().pageFile.close();
            PageState::page().output.discard();
            break;
        }
        case Place::EditorField: {
            SpeechStartup::startSpeech(0, "");
            AuCrt::writeText("Campo: ");
            std::string field = kLongText;
            // Ctrl+F1 speaks the whole field. Where the program is busy until
            // the key, the script still holds its Ctrl then (it lets go when
            // the program is idle), and the editor reads Ctrl+Home: that ends
            // editing without a sound.
            hl::addScript("key Ctrl+F1\n");
            keyWhileSpeaking([] { return hl::scriptLinesLeft() == 0; });
            LineEditor::editLine(field, AuCrt::cursorColumn(), AuCrt::cursorRow(), 250, 70, true);
            break;
        }
        case Place::ReviewerRow:
        case Place::ReviewerWord: {
            SpeechStartup::startSpeech(0, "");
            AuCrt::moveCursor(1, 3);
            AuCrt::writeText(place == Place::ReviewerRow ? kLongText : kLongWord);
            AuCrt::moveCursor(1, 3);
            // Space reads the whole row, F1 the word at the review position.
            hl::addScript(place == Place::ReviewerRow ? "key Space\n" : "key F1\n");
            keyWhileSpeaking([] { return hl::scriptLinesLeft() == 0; });
            ScreenReviewer::reviewScreen();
            break;
        }
        case Place::HeaderReadBack: {
            ASSERT_TRUE(PageState::page().pageFile.open(pageFile.string()));
            SpeechStartup::startSpeech(0, Settings::readIniValue("NAVIRA", "DIRNAVIRA"));
            keyWhileSpeaking([] { return screenShows(kLongText.substr(0, 30)); });
            PageHeader::readPageHeader();
            PageState::page().pageFile.close();
            break;
        }
        case Place::Say: {
            keyWhileSpeaking([] { return true; });
            ASSERT_EQ(say::speakCommands()[0].run({kLongText}), 0);
            break;
        }
        }
        while (hl::scriptLinesLeft() > 0) AuCrt::readKeyCode();
        while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
        heardUntil = hl::nowMicros();
        if (place != Place::Say) SpeechStartup::endSpeech();
    }

    static inline KeySilences* current = nullptr;
    Voice voice{};
    Place place{};
    fs::path pageFile;
    std::unique_ptr<fakessip::Server> daemon;
    bool keyPlaced = false;
    int kindSpeaking = -1;
    std::uint64_t heardUntil = 0;  // the cell's end, before speech is shut down
    // Speech Dispatcher's cells: the key and the next key on the virtual
    // clock, and how many records the daemon had then.
    bool nextSeen = false;
    std::uint64_t keyAt = 0, nextAt = 0;
    std::size_t recordsAtKey = 0, recordsAtNext = 0;
    std::chrono::steady_clock::time_point pressedAt;
};

constexpr std::uint64_t kSecond = 1000000;

std::string describe(const hl::Timeline& t, std::uint64_t from, std::uint64_t to) {
    std::ostringstream out;
    for (const hl::HeardBlock& b : t.blocks) {
        if (b.end < from || b.start > to) continue;
        static const char* const fates[] = {"queued", "played", "cut", "unheard"};
        out << "  block of " << b.bytes << " bytes written at " << ms(b.written) << ", " << ms(b.start) << " to "
            << ms(b.end) << ", " << fates[int(b.fate)];
        if (b.fate == hl::HeardBlock::Fate::Cut) out << " at " << ms(b.cutAt);
        out << "\n";
    }
    for (auto r : t.resets)
        if (r >= from && r <= to) out << "  reset at " << ms(r) << "\n";
    for (const auto& l : t.lines) out << "  line at " << ms(l.at) << ": " << l.line << "\n";
    return out.str();
}

TEST_P(KeySilences, NothingIsHeardAfterTheKey) {
    runPlace();
    hl::setWriteObserver(nullptr);
    ASSERT_TRUE(keyPlaced) << (voice.kind == 5 ? "the daemon never said the long text" : "the long text was never heard");
    EXPECT_EQ(kindSpeaking, voice.kind) << "the text was spoken by another voice";

    const hl::Timeline t = hl::timeline();
    std::uint64_t key = keyAt, next = nextAt;
    if (voice.kind != 5) {
        std::size_t line = 0;
        while (line < t.lines.size() && t.lines[line].line.find("key Home") == std::string::npos) ++line;
        ASSERT_LT(line + 1, t.lines.size()) << "the key never came";
        key = t.lines[line].at;
        next = t.lines[line + 1].at;
        bool sounding = false;
        for (const hl::HeardBlock& b : t.blocks) sounding |= b.start <= key && key < b.end;
        EXPECT_TRUE(sounding) << "the long text no longer sounded at the key, " << ms(key);
    } else {
        ASSERT_TRUE(nextSeen) << "the next key never came";
        const auto records = daemon->records();
        std::size_t cancels = 0;
        for (std::size_t i = recordsAtKey; i < recordsAtNext; ++i) {
            cancels += records[i].kind == Record::Kind::Cancel;
            EXPECT_NE(records[i].kind, Record::Kind::Speak) << "the daemon was given \"" << records[i].text << "\"";
        }
        EXPECT_GT(cancels, 0u) << "the daemon was not asked to cancel after the key";
    }
    for (const Heard& h : heard(t, heardUntil))
        EXPECT_FALSE(h.from < next && h.to > key) << h.what << " sounded from " << ms(h.from) << " to " << ms(h.to)
                                                  << ", after the key at " << ms(key) << " and before the next at "
                                                  << ms(next);
    if (HasFailure()) std::fprintf(stderr, "Around the key:\n%s", describe(t, key - std::min(key, kSecond), next + kSecond).c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryVoiceEveryPlace, KeySilences,
                         ::testing::Combine(::testing::ValuesIn(kVoices),
                                            ::testing::Values(Place::FileDialogue, Place::EditorField,
                                                              Place::ReviewerRow, Place::ReviewerWord,
                                                              Place::HeaderReadBack, Place::Say)),
                         [](const auto& info) {
                             return std::string(placeName(std::get<1>(info.param))) + "_" +
                                    std::get<0>(info.param).name;
                         });

}  // namespace
