// A long session: 10^5 keys through the line editor, then through the screen
// reviewer, each speaking as it goes. The memory in use after the first half
// and after the second must be the same but for a small margin: whatever a
// key leaves behind would grow with the keys. The headless logs are emptied
// after each line, as they are the test's record and not the program's.
#include "EditorFixture.hpp"

#include "platform/desktop/headless/Headless.hpp"
#include "speaking/LineEditor.hpp"
#include "speaking/ScreenReviewer.hpp"

#include <malloc.h>

#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif

#ifdef SOAK_ASAN
// The sanitizer runtime's own count (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes handed out by the allocator and not yet freed.
std::size_t bytesInUse() {
#ifdef SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

constexpr std::size_t kKeys = 100000;
// Room for what settles late (a buffer that reaches its largest size, a
// cache filling), far below what one leaked byte a key would make.
constexpr long long kMargin = 64 * 1024;

// Runs sessions until `keys` keys went through; the count of each session's
// keys is what it returns, and each uses up its script.
void run(std::size_t keys, const std::function<std::size_t()>& session) {
    for (std::size_t done = 0; done < keys;) {
        done += session();
        ASSERT_EQ(platform::headless::scriptLinesLeft(), 0u);
        platform::headless::clearSoundLog();
        platform::headless::clearDrawLog();
    }
}

// A line typed, moved about in, cut and ended: 100 keys.
std::string editorScript() {
    std::string s = "text a soak of keys, typed 1 2 3\n";  // 32 keys
    for (int i = 0; i < 12; ++i) s += "key Left\n";
    for (int i = 0; i < 8; ++i) s += "key Backspace\n";
    s += "key Home\n";
    for (int i = 0; i < 10; ++i) s += "key Right\n";
    for (int i = 0; i < 8; ++i) s += "key Delete\n";
    s += "text x\xC3\xA7y\n";  // 3 keys
    s += "key End\n";
    for (int i = 0; i < 12; ++i) s += "key Ctrl+Left\n";
    for (int i = 0; i < 12; ++i) s += "key Ctrl+Right\n";
    s += "text zzzz\n";  // 4 keys
    for (int i = 0; i < 6; ++i) s += "key Backspace\n";
    s += "key Enter\n";
    return s;  // 32+12+8+1+10+8+3+1+12+12+4+6+1 = 110 keys
}
constexpr std::size_t kEditorKeys = 110;

// Across and down the screen, word by word and letter by letter: 100 keys.
std::string reviewerScript() {
    std::string s;
    for (int round = 0; round < 3; ++round) {
        s += "key Down\nkey F1\n";
        for (int i = 0; i < 10; ++i) s += "key Right\n";
        for (int i = 0; i < 5; ++i) s += "key Ctrl+Right\n";
        for (int i = 0; i < 5; ++i) s += "key Ctrl+Left\n";
        s += "key End\nkey Home\nkey PgDn\nkey PgUp\nkey Up\n";
        for (int i = 0; i < 4; ++i) s += "key Left\n";
        s += "key Ctrl+F1\nkey Ctrl+PgDn\nkey Ctrl+PgUp\n";
    }
    s += "key Esc\n";
    return s;  // 3 * 33 + 1 = 100 keys
}
constexpr std::size_t kReviewerKeys = 100;

class Soak : public fixture::Console {};

TEST_F(Soak, TheLineEditorKeepsItsMemoryOverAHundredThousandKeys) {
    const std::string script = editorScript();
    auto session = [&] {
        keys(script);
        std::string text = "proposto";
        LineEditor::editLine(text, 1, 3, 60, 60, true);
        return kEditorKeys;
    };
    run(kKeys / 2, session);  // everything that grows once has grown
    const std::size_t half = bytesInUse();
    run(kKeys / 2, session);
    const std::size_t end = bytesInUse();
    EXPECT_LT((long long)end - (long long)half, kMargin) << half << " bytes then " << end;
}

TEST_F(Soak, TheScreenReviewerKeepsItsMemoryOverAHundredThousandKeys) {
    for (int r = 1; r <= 25; ++r)
        put(1, r, "l" + std::to_string(r) + " um, HTML 12 ---");
    const std::string script = reviewerScript();
    auto session = [&] {
        keys(script);
        AuCrt::moveCursor(1, 1);
        ScreenReviewer::reviewScreen();
        return kReviewerKeys;
    };
    run(kKeys / 2, session);
    const std::size_t half = bytesInUse();
    run(kKeys / 2, session);
    const std::size_t end = bytesInUse();
    EXPECT_LT((long long)end - (long long)half, kMargin) << half << " bytes then " << end;
}

}  // namespace
