/*
 * Checks how SynthDispatcher picks a client by kind and passes start, speak, busy, stop and
 * shutdown on to it. The recording clients write their calls into one shared log and take their
 * answers from the same record, so a test sets the answers, drives the dispatcher and compares the
 * log. Clients have to be installed before synthStart, except where a test is about kinds that
 * have none.
 */
#include "SoundFixture.hpp"
#include "platform/base/ModuleState.hpp"
#include "speech/SynthDispatcher.hpp"

#include <map>

using namespace soundtest;
using SynthDispatcher::Client;

namespace {

// Four recording clients; each call is logged as "<client> <operation>".
// The log is empty at each test's start.
struct Recorded {
    std::vector<std::string> calls;
    int greetingPolls = 0;
    bool startAnswer = true;
};
void resetRecorded() { platform::renewState<Recorded>(); }
Recorded& recorded() { return platform::moduleState<Recorded>(resetRecorded); }

// A Client table holds plain function pointers with no context argument, so the template number is
// what lets four sets of the same functions log under different names.
template <int Id>
struct Recorder {
    static std::string name() { return std::map<int, std::string>{{3, "zanfo"}, {5, "sapi5"}, {54, "sapi54"}, {4, "sapi4"}}[Id]; }
    static bool start(std::int32_t v, std::int32_t r, std::int32_t p, const std::string& out) {
        recorded().calls.push_back(name() + " start " + std::to_string(v) + " " + std::to_string(r) + " " +
                                   std::to_string(p) + " [" + out + "]");
        return recorded().startAnswer;
    }
    static void speak(const std::string& t) { recorded().calls.push_back(name() + " speak " + t); }
    static bool isSpeaking(bool textOnly) {
        recorded().calls.push_back(name() + (textOnly ? " busy text" : " busy all"));
        // Compares before taking one off: a count of 3 answers busy three times and silent on the
        // fourth poll. Later polls run below zero and stay silent.
        return recorded().greetingPolls-- > 0;
    }
    static void stop() { recorded().calls.push_back(name() + " stop"); }
    static void shutdown() { recorded().calls.push_back(name() + " shutdown"); }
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
        // Log and count carry over from one kind to the next: two polls leave the count at -2.
        recorded().calls.clear();
        recorded().greetingPolls = 0;
        ASSERT_TRUE(SynthDispatcher::synthStart(7, 2, -3, kind, ""));
        EXPECT_EQ(SynthDispatcher::synthKind(), kind);
        SynthDispatcher::synthSpeak("ol\xE1");
        SynthDispatcher::synthIsSpeaking(false);
        SynthDispatcher::synthStop();
        SynthDispatcher::synthShutdown();
        // The text-only poll ahead of the speech comes from synthStart, which looks once for a
        // greeting, hears silence and goes on without waiting. Kind 55 logs as sapi4 although
        // synthKind still answers 55.
        EXPECT_EQ(recorded().calls,
                  (std::vector<std::string>{name + " start 7 2 -3 []", name + " busy text", name + " speak ol\xE1",
                                            name + " busy all", name + " stop", name + " shutdown"}))
            << kind;
    }
}

TEST(Dispatcher, AGreetingHoldsTheStartInStepsOfFiftyMilliseconds) {
    installRecorders();
    recorded().greetingPolls = 3;
    const auto start = nowMs();
    EXPECT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 5, ""));
    // Three busy answers at 50 ms each make 150; the fourth poll is silent and adds no wait.
    EXPECT_EQ(nowMs() - start, 150u);
    EXPECT_EQ(recorded().calls.size(), 1u + 4u);  // start, then three busy answers and the silent one
}

TEST(Dispatcher, AFailedStartKeepsTheKindAndIsNotWaitedFor) {
    installRecorders();
    recorded().startAnswer = false;
    // Had the start been waited for, these polls would show in the log and cost 5000 ms.
    recorded().greetingPolls = 100;
    EXPECT_FALSE(SynthDispatcher::synthStart(0, 0, 0, 5, ""));
    EXPECT_EQ(SynthDispatcher::synthKind(), 5);
    EXPECT_EQ(recorded().calls, (std::vector<std::string>{"sapi5 start 0 0 0 []"}));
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
    // Kind 54 without a client must fail on its own and not fall through to the recorder of kind
    // 4, which the empty log shows.
    SynthDispatcher::setClient(54, nullptr);
    EXPECT_FALSE(SynthDispatcher::synthStart(0, 0, 0, 54, ""));
    EXPECT_TRUE(recorded().calls.empty());
}
