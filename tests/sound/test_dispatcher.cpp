#include "SoundFixture.hpp"
#include "speech/SynthDispatcher.hpp"

#include <map>

using namespace soundtest;
using SynthDispatcher::Client;

namespace {

// Four recording clients; each call is logged as "<client> <operation>".
std::vector<std::string> g_calls;
int g_greetingPolls = 0;
bool g_startAnswer = true;

template <int Id>
struct Recorder {
    static std::string name() { return std::map<int, std::string>{{3, "zanfo"}, {5, "sapi5"}, {54, "sapi54"}, {4, "sapi4"}}[Id]; }
    static bool start(std::int32_t v, std::int32_t r, std::int32_t p, const std::string& out) {
        g_calls.push_back(name() + " start " + std::to_string(v) + " " + std::to_string(r) + " " + std::to_string(p) +
                          " [" + out + "]");
        return g_startAnswer;
    }
    static void speak(const std::string& t) { g_calls.push_back(name() + " speak " + t); }
    static bool isSpeaking(bool textOnly) {
        g_calls.push_back(name() + (textOnly ? " busy text" : " busy all"));
        return g_greetingPolls-- > 0;
    }
    static void stop() { g_calls.push_back(name() + " stop"); }
    static void shutdown() { g_calls.push_back(name() + " shutdown"); }
    static constexpr Client client = {start, speak, isSpeaking, stop, shutdown};
};

void installRecorders() {
    SynthDispatcher::setClient(3, &Recorder<3>::client);
    SynthDispatcher::setClient(5, &Recorder<5>::client);
    SynthDispatcher::setClient(54, &Recorder<54>::client);
    SynthDispatcher::setClient(4, &Recorder<4>::client);
}

}  // namespace

TEST(Dispatcher, RoutesByKind) {
    installRecorders();
    const std::pair<std::int32_t, std::string> cases[] = {
        {3, "zanfo"}, {5, "sapi5"}, {54, "sapi54"}, {0, "sapi4"}, {1, "sapi4"},
        {2, "sapi4"}, {4, "sapi4"}, {6, "sapi4"},   {55, "sapi4"}, {-1, "sapi4"},
    };
    for (auto& [kind, name] : cases) {
        g_calls.clear();
        g_greetingPolls = 0;
        ASSERT_TRUE(SynthDispatcher::synthStart(7, 2, -3, kind, ""));
        EXPECT_EQ(SynthDispatcher::synthKind(), kind);
        SynthDispatcher::synthSpeak("ol\xE1");
        SynthDispatcher::synthIsSpeaking(false);
        SynthDispatcher::synthStop();
        SynthDispatcher::synthShutdown();
        EXPECT_EQ(g_calls, (std::vector<std::string>{name + " start 7 2 -3 []", name + " busy text", name + " speak ol\xE1",
                                                     name + " busy all", name + " stop", name + " shutdown"}))
            << kind;
    }
}

TEST(Dispatcher, AGreetingHoldsTheStartInStepsOfFiftyMilliseconds) {
    installRecorders();
    g_greetingPolls = 3;
    const auto start = nowMs();
    EXPECT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 5, ""));
    EXPECT_EQ(nowMs() - start, 150u);
    EXPECT_EQ(g_calls.size(), 1u + 4u);  // start, then three busy answers and the silent one
}

TEST(Dispatcher, AFailedStartKeepsTheKindAndIsNotWaitedFor) {
    installRecorders();
    g_startAnswer = false;
    g_greetingPolls = 100;
    EXPECT_FALSE(SynthDispatcher::synthStart(0, 0, 0, 5, ""));
    EXPECT_EQ(SynthDispatcher::synthKind(), 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sapi5 start 0 0 0 []"}));
}

// The SAPI voices have no client here; the built-in one (kind 3) has its own tests.
TEST(Dispatcher, UntilTheClientsExistNoneStarts) {
    EXPECT_EQ(SynthDispatcher::synthKind(), 4);
    for (std::int32_t kind : {5, 54, 4}) {
        EXPECT_FALSE(SynthDispatcher::synthStart(0, 0, 0, kind, "")) << kind;
        EXPECT_EQ(SynthDispatcher::synthKind(), kind);
        EXPECT_FALSE(SynthDispatcher::synthIsSpeaking(false));
        SynthDispatcher::synthSpeak("x");
        SynthDispatcher::synthStop();
    }
    // A replaced client can be put back.
    installRecorders();
    SynthDispatcher::setClient(54, nullptr);
    EXPECT_FALSE(SynthDispatcher::synthStart(0, 0, 0, 54, ""));
    EXPECT_TRUE(g_calls.empty());
}
