// The tests' own SSIP server, talked to by the program's Speech Dispatcher
// client: what it records is what the client sent, and the events it sends
// back are the ones the client hears.
#include "FakeSsip.hpp"
#include "FreshStart.hpp"
#include "platform/services/Speechd.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using platform::speechd::Event;
using Kind = fakessip::Record::Kind;

// The events the client's listener was called with (on the library's thread).
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, Event>> events;

    platform::speechd::Listener listener() {
        return [this](int id, Event e) {
            std::lock_guard<std::mutex> g(lock);
            events.emplace_back(id, e);
            changed.notify_all();
        };
    }
    // Waits (bounded) for `n` events and gives them.
    std::vector<std::pair<int, Event>> first(std::size_t n) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::seconds(10), [&] { return events.size() >= n; });
        return events;
    }
};

class FakeSsip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.failure(), "");
        testsupport::setEnv("SPEECHD_ADDRESS", server.address());
        std::string why;
        connection = platform::speechd::Connection::open("navira", why);
        ASSERT_TRUE(connection) << why;
        connection->setListener(heard.listener());
    }
    void TearDown() override {
        if (connection) connection->setListener(nullptr);
        connection.reset();
    }
    fakessip::Server server;
    std::unique_ptr<platform::speechd::Connection> connection;
    Heard heard;
};

TEST_F(FakeSsip, RecordsTheVoiceTheRateAndTheExactTextAndACancelEndsWhatIsSpoken) {
    const auto voices = connection->voices();
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_EQ(voices[0].name, "brasil");
    EXPECT_EQ(voices[0].language, "pt-br");
    EXPECT_TRUE(connection->setVoice("lisboa"));
    EXPECT_TRUE(connection->setRate(-30));
    // Lines that begin with a dot travel doubled; the text recorded is the one given.
    const std::string text = ".ponto\r\n.linha e a\xC3\xA7\xC3\xA3o \xE2\x80\x9C" "aspas\xE2\x80\x9D";
    const int id = connection->say(text);
    ASSERT_GT(id, 0);
    EXPECT_EQ(server.spoken(), std::vector<std::string>{text});
    EXPECT_EQ(server.speaking(), std::vector<int>{id});
    EXPECT_EQ(heard.first(1).at(0), std::make_pair(id, Event::Begin));

    EXPECT_TRUE(connection->cancel());
    ASSERT_TRUE(server.waitForCancels(1));
    EXPECT_TRUE(server.speaking().empty());
    EXPECT_EQ(heard.first(2).at(1), std::make_pair(id, Event::Cancel));

    // In order: what the client set, then the text, then the cancel.
    std::vector<std::string> sets;
    for (const auto& s : server.sets())
        if (s.find("NOTIFICATION") == std::string::npos && s.find("CLIENT_NAME") == std::string::npos) sets.push_back(s);
    EXPECT_EQ(sets, (std::vector<std::string>{"SET SELF SYNTHESIS_VOICE lisboa", "SET SELF RATE -30",
                                              "SET SELF PRIORITY TEXT"}));
    const auto records = server.records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2].kind, Kind::Speak);
    EXPECT_EQ(records.back().kind, Kind::Cancel);
    EXPECT_EQ(records.back().text, "CANCEL SELF");
    EXPECT_TRUE(server.unknown().empty());
}

TEST_F(FakeSsip, ATextEndsWhenTheTestSaysOrAtOnceWhenAsked) {
    const int held = connection->say("um");
    ASSERT_GT(held, 0);
    EXPECT_EQ(heard.first(1).size(), 1u);
    server.endSpeaking();
    EXPECT_EQ(heard.first(2).at(1), std::make_pair(held, Event::End));

    server.endEachAtOnce(true);
    const int quick = connection->say("dois");
    ASSERT_GT(quick, held);
    const auto events = heard.first(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], std::make_pair(quick, Event::Begin));
    EXPECT_EQ(events[3], std::make_pair(quick, Event::End));
    EXPECT_TRUE(server.speaking().empty());
    EXPECT_EQ(server.spoken(), (std::vector<std::string>{"um", "dois"}));
}

}  // namespace
