#include "DirectVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace pg::test;

namespace
{
constexpr int fingeredBass = 6;       // "P / Fingered Bass", the saved session's program
constexpr int dualPickup = 13;        // "J / Dual Pickup Dynamics"
constexpr int decay = 0, brightness = 2, articulation = 43;

// Renders a note and some of its ring, as a host plays after reopening.
std::vector<float> playNote (DirectVst3Host& host)
{
    auto audio = host.renderBlock (40);
    for (int block = 0; block < 15; ++block)
    {
        const auto more = host.renderBlock();
        audio.insert (audio.end(), more.begin(), more.end());
    }
    return audio;
}

float peakOf (const std::vector<float>& audio)
{
    float peak = 0.0f;
    for (auto x : audio)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// A session as a producer leaves it: a factory program, three knobs turned, saved.
std::vector<char> savedSession()
{
    DirectVst3Host session (false);
    if (! session.isReady())
        return {};
    session.chooseProgram (fingeredBass);
    session.turnMessageLoop();
    session.renderBlock();
    session.setParameter (decay, 0.3);
    session.setParameter (brightness, 0.4);
    session.setParameter (articulation, 1.0);
    session.renderBlock();
    session.turnMessageLoop();
    return session.getState();
}

enum class Order { programThenState, stateThenProgram, programEditsThenState };

void runOrder (DirectVst3Host& host, Order order, int program, const std::vector<char>& saved)
{
    switch (order)
    {
        case Order::programThenState:
            host.chooseProgram (program);
            host.setState (saved);
            break;
        case Order::stateThenProgram:
            host.setState (saved);
            host.chooseProgram (program);
            break;
        case Order::programEditsThenState:
            host.chooseProgram (program);
            host.setParameter (decay, 0.9);
            host.setParameter (brightness, 0.1);
            host.setState (saved);
            break;
    }
}

// The parameters (by index) whose values differ, or "" when none does.
std::string differing (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return "a different count";
    std::string list;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6)
            list += " " + std::to_string (i);
    return list;
}

// The host calls the plug-in made from inside the host's program call, by name.
std::string callsInsideProgramCall (const std::vector<DirectVst3Host::HostCall>& calls)
{
    std::map<std::string, int> counts;
    for (const auto& call : calls)
        if (call.insideProgramCall)
            ++counts[call.name];
    std::string list;
    for (const auto& [name, count] : counts)
        list += " " + name + " x" + std::to_string (count);
    return list;
}
} // namespace

// The orders in which hosts restore a session, each within one turn of the
// message loop, with the editor closed and open. Afterwards the host shows the
// saved parameters, the controller holds them, the instrument saves them again,
// and it plays exactly what a fresh instance given the same state plays. The
// plug-in never calls back into the host while the host's program call runs.
TEST (Vst3HostProgramOrder, TheStateRestoredLastIsWhatPlaysAndShows)
{
    const auto saved = savedSession();
    ASSERT_FALSE (saved.empty());

    DirectVst3Host fresh (false);
    ASSERT_TRUE (fresh.isReady());
    fresh.setState (saved);
    const auto savedShown = fresh.shownValues();
    EXPECT_NEAR (savedShown[decay], 0.3, 1.0e-3); // on the parameter's step
    EXPECT_NEAR (savedShown[brightness], 0.4, 1.0e-3);
    EXPECT_NEAR (savedShown[articulation], 1.0, 1.0e-6);
    const auto savedState = fresh.getState();
    const auto reference = playNote (fresh);
    ASSERT_GT (peakOf (reference), 1.0e-3f);

    // Ardour reopens a session by setting its program, then the state; other hosts
    // set the state, then the program it holds. The program is the session's own,
    // or another one the state has to win over.
    struct Case { Order order; int program; const char* name; };
    const Case orders[] = {
        { Order::programThenState, fingeredBass, "its program then state" },
        { Order::programThenState, dualPickup, "another program then state" },
        { Order::stateThenProgram, fingeredBass, "state then its program" },
        { Order::programEditsThenState, dualPickup, "another program, edits, then state" },
    };

    // With the editor closed first: once a view has had the host's run loop,
    // the plug-in's messages stay on the host's thread.
    for (const bool editorOpen : { false, true })
        for (const auto& c : orders)
        {
            const auto what = std::string (c.name) + (editorOpen ? ", editor open" : ", editor closed");
            DirectVst3Host host (editorOpen);
            ASSERT_TRUE (host.isReady()) << what;
            host.takeHostCalls();

            runOrder (host, c.order, c.program, saved);
            host.turnMessageLoop();
            host.renderBlock();
            host.turnMessageLoop();
            host.renderBlock();
            host.turnMessageLoop();

            EXPECT_EQ (callsInsideProgramCall (host.takeHostCalls()), "") << what << ": calls inside the host's program call";
            EXPECT_EQ (differing (host.shownValues(), savedShown), "") << what << ": the host shows other values";
            EXPECT_EQ (differing (host.controllerValues(), savedShown), "") << what << ": the controller holds other values";
            EXPECT_TRUE (host.getState() == savedState) << what << ": saves something else";

            const auto audio = playNote (host);
            ASSERT_EQ (audio.size(), reference.size());
            float worst = 0.0f;
            for (size_t i = 0; i < audio.size(); ++i)
                worst = std::max (worst, std::abs (audio[i] - reference[i]));
            EXPECT_LE (worst, 1.0e-5f * peakOf (reference)) << what;
        }
}

// With the editor open, programs chosen one after another from the host's list:
// each call returns before the plug-in tells the host anything, and once the
// loop has turned the host shows that program's parameters.
TEST (Vst3HostProgramOrder, ProgramsChosenInARowWithTheEditorOpen)
{
    std::vector<std::vector<double>> expected;
    for (const int program : { 3, 8, 11 })
    {
        DirectVst3Host reference (false);
        ASSERT_TRUE (reference.isReady());
        reference.chooseProgram (program);
        reference.setState (reference.getState()); // written and re-read by the host
        expected.push_back (reference.shownValues());
    }

    DirectVst3Host host (true);
    ASSERT_TRUE (host.isReady());
    host.takeHostCalls();
    int n = 0;
    for (const int program : { 3, 8, 11 })
    {
        host.chooseProgram (program);
        host.turnMessageLoop();
        const auto calls = host.takeHostCalls();
        EXPECT_FALSE (calls.empty()) << program << ": the host heard nothing";
        EXPECT_EQ (callsInsideProgramCall (calls), "") << program;
        EXPECT_EQ (differing (host.shownValues(), expected[(size_t) n]), "") << program;
        ++n;
    }
}
