#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pg;

namespace
{
// Renders a held note; at block changeBlock the output level is set to newDb.
std::vector<float> render (int changeBlock, float newDb)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < 24; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
        if (b == changeBlock)
            p.setParameterValue ("outputDb", newDb);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace

TEST (OutputLevel, RampsLinearlyOverTwentyMilliseconds)
{
    const auto base = render (-1, -9.0f);
    const auto louder = render (12, -3.0f);
    const int start = 12 * 256;
    const double target = std::pow (10.0, 6.0 / 20.0); // 1.995

    int checked = 0;
    for (int i = 0; i < (int) base.size(); ++i)
    {
        if (std::abs (base[(size_t) i]) < 1.0e-4f)
            continue;
        const double ratio = louder[(size_t) i] / base[(size_t) i];
        // The engine runs at the same level either way; the gain acts after the rack.
        const double expected = i < start ? 1.0 : (i >= start + 960 ? target : 1.0 + (target - 1.0) * (i - start + 1) / 960.0);
        ASSERT_NEAR (ratio, expected, 1.0e-3) << "sample " << i;
        ++checked;
    }
    EXPECT_GT (checked, 2000);
}
