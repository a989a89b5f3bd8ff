/*
 * Steps the small state objects of a voice by hand, one call per sample and without an engine, and
 * pins the call on which a glide, fade, release or contact changes state. Many of the queries also
 * advance their object, so the number and order of calls are part of what is tested. The last test
 * checks how tag bits sort voices.
 */
#include "engine/common/Units.h"
#include "engine/common/VoiceTags.h"
#include "engine/strings/StringVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pg;

TEST (VoiceGlide, StepsFallTheirLengthApartAndEndTheSlide)
{
    VoiceGlide g;
    g.startSlide (20, true);
    std::vector<int> stepSamples, stepSizes;
    // dueStep runs once per sample and finishStep takes the finished size off the length. The
    // slide of 20 leaves 12 after sample 0, 4 after sample 8, and the last step is cut to those 4.
    for (int sample = 0; sample < 40; ++sample)
        if (const int s = g.dueStep(); s > 0)
        {
            stepSamples.push_back (sample);
            stepSizes.push_back (s);
            g.finishStep (s);
        }
    EXPECT_EQ (stepSamples, (std::vector<int> { 0, 8, 16 }));
    EXPECT_EQ (stepSizes, (std::vector<int> { 8, 8, 4 }));
    EXPECT_LE (g.glideLength, 0);
    EXPECT_FALSE (g.gliding);
    EXPECT_EQ (g.dueStep(), 0);
}

TEST (VoiceGlide, GainAndReleaseStepsShareTheRemainingWay)
{
    VoiceGlide g;
    EXPECT_EQ (g.gainStep(), 0.0);
    EXPECT_EQ (g.releaseStep(), 0.0);
    g.jump (4);
    g.glideRelease (2);
    EXPECT_EQ (g.glideLength, 0);
    // A step is one over the samples left, 1/4 and 1/2 here, and 0 when nothing is left. After
    // three countdowns the gain has one sample to go, so its step is the whole way, while the
    // release stops at 0 instead of going to -1.
    EXPECT_DOUBLE_EQ (g.gainStep(), 0.25);
    EXPECT_DOUBLE_EQ (g.releaseStep(), 0.5);
    g.countDownGains();
    g.countDownGains();
    g.countDownGains();
    EXPECT_EQ (g.gainGlideRemaining, 1);
    EXPECT_EQ (g.releaseGlideRemaining, 0);
    EXPECT_DOUBLE_EQ (g.gainStep(), 1.0);
}

TEST (VoiceFades, TailFadeEndsOnItsLastSampleAndKeepsAFadeUnderWay)
{
    VoiceFades f;
    bool dies = false;
    EXPECT_EQ (f.stepTailFade (dies), 1.0);
    EXPECT_FALSE (dies);

    f.startTailFade (4);
    f.stepTailFade (dies);
    f.stepTailFade (dies);
    // Read before continueAsTail, which restarts the countdown at 3. The gain reached so far must
    // live on in tailGain, or the voice would jump in level when it becomes a tail.
    const double partWay = units::fadeGain (f.fadeRemaining, f.fadeLength);
    ASSERT_LT (partWay, 1.0);
    f.continueAsTail (3);
    EXPECT_DOUBLE_EQ (f.tailGain, partWay);
    EXPECT_EQ (f.fadeRemaining, 3);
    for (int i = 0; i < 2; ++i)
    {
        f.stepTailFade (dies);
        EXPECT_FALSE (dies);
    }
    EXPECT_EQ (f.stepTailFade (dies), 0.0);
    EXPECT_TRUE (dies);
}

TEST (VoiceFades, ReleaseFadeKeepsAnEarlierEnd)
{
    VoiceFades f;
    // The flag is shared between fades: a step may set it but must not clear it, so an idle
    // release fade leaves true standing.
    bool dies = true;
    EXPECT_EQ (f.stepReleaseFade (dies), 1.0);
    EXPECT_TRUE (dies) << "a tail that ended still ends";
    dies = false;
    f.startReleaseFade (2);
    EXPECT_GT (f.stepReleaseFade (dies), 0.0);
    EXPECT_FALSE (dies);
    EXPECT_EQ (f.stepReleaseFade (dies), 0.0);
    EXPECT_TRUE (dies);
}

TEST (VoiceContact, RigidEventsWaitForTheRearmAndStopAtTheLimit)
{
    VoiceContact c;
    c.contactEventLimit = 2;
    EXPECT_TRUE (c.rearmed());
    // The wait is counted down by rearmed itself: after 2 the first call fails and the second
    // passes. After a wait of 1 the next call would pass, so the last refusal comes from the
    // limit.
    c.recordEvent (2);
    EXPECT_FALSE (c.rearmed());
    EXPECT_TRUE (c.rearmed());
    c.recordEvent (1);
    EXPECT_EQ (c.contactEvents, 2);
    EXPECT_FALSE (c.rearmed()) << "no event beyond the limit";
}

TEST (VoiceContact, CompliantContactCountsOnlyNewTouches)
{
    VoiceContact c;
    EXPECT_TRUE (c.resolve (true));
    EXPECT_FALSE (c.resolve (true));
    EXPECT_FALSE (c.resolve (false));
    EXPECT_EQ (c.contactEvents, 1);
    EXPECT_FALSE (c.inFretContact);
    c.contactWindow = 5;
    // Touches again so that leave has both a contact and a window to clear.
    c.resolve (true);
    c.leave();
    EXPECT_EQ (c.contactWindow, 0);
    EXPECT_FALSE (c.inFretContact);
}

TEST (VoiceSlide, FretStepsFallTheIntervalApart)
{
    VoiceSlide s;
    s.aimAt (3.0, 0, 3, 4, 0);
    EXPECT_EQ (s.targetFret, 3);
    std::vector<int> steps;
    for (int sample = 0; sample < 10; ++sample)
        if (s.fretStepDue())
            steps.push_back (sample);
    EXPECT_EQ (steps, (std::vector<int> { 0, 4, 8 }));
}

TEST (VoiceSlide, FrettedGlideSoundsTheNearestFret)
{
    VoiceSlide s;
    s.glideBetween (2.0, 4.0);
    // The position is 2 + 0.2 * 2 = 2.4, which rounds to the fret already sounding. At 0.5 it is
    // 3.0, and true reports the change.
    EXPECT_FALSE (s.glideStepFretted (0.2)) << "2.4 still sounds fret 2";
    EXPECT_TRUE (s.glideStepFretted (0.5));
    EXPECT_EQ (s.fretPosition, 3.0);
}

TEST (PickRelease, HeldShareFallsToNothingOverTheRelease)
{
    PickRelease r;
    EXPECT_EQ (r.advanceHeldShare(), 0.0);
    r.pickReleaseLength = 8.0;
    // Starting half a sample in, the elapsed time stays below 8 for eight calls, from 0.5 to 7.5.
    // The loop ends only because advanceHeldShare moves it on.
    r.pickReleaseElapsed = 0.5;
    double previous = 1.0;
    int samples = 0;
    while (r.holding())
    {
        const double h = r.advanceHeldShare();
        EXPECT_LT (h, previous);
        EXPECT_GE (h, 0.0);
        previous = h;
        ++samples;
    }
    EXPECT_EQ (samples, 8);
    EXPECT_EQ (r.advanceHeldShare(), 0.0);
}

TEST (VoiceTension, EnergyPassSetsTheTargetAndTheRiseFollows)
{
    VoiceTension t;
    t.setModulation (0.01, 0.5);
    // A countdown of 0 makes the next advance take the energy. The target becomes sqrt(1 + 0.01 *
    // 1.0) - 1, and each advance closes half the remaining gap: 0.5, then 0.75 of it.
    t.energyCountdown = 0;
    t.advance (true, 1.0);
    EXPECT_DOUBLE_EQ (t.tensionRiseTarget, std::sqrt (1.01) - 1.0);
    EXPECT_EQ (t.energyCountdown, VoiceTension::energyInterval - 1);
    EXPECT_DOUBLE_EQ (t.tensionRise, 0.5 * t.tensionRiseTarget);
    t.advance (false, 0.0);
    EXPECT_EQ (t.energyCountdown, VoiceTension::energyInterval - 2);
    EXPECT_DOUBLE_EQ (t.tensionRise, 0.75 * t.tensionRiseTarget);
    EXPECT_DOUBLE_EQ (t.riseFor (1e9), std::sqrt (1.0 + VoiceTension::maxRiseSquare) - 1.0) << "the rise is capped";
}

TEST (VoiceTags, OnlyBit62AloneMarksAStrum)
{
    EXPECT_FALSE (isStrumTag (0));
    EXPECT_TRUE (isStrumTag (strumTagBit | 5));
    EXPECT_FALSE (isStrumTag (editorTagBit | 5));
    EXPECT_FALSE (isStrumTag (auditionTagBits | 5));
    StringVoice v;
    v.identity.tag = strumTagBit | 7;
    EXPECT_TRUE (v.isStrumVoice());
    EXPECT_FALSE (v.isExemptVoice());
    v.identity.tag = editorTagBit | 7;
    EXPECT_TRUE (v.isExemptVoice());
}
