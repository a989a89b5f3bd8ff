#include "VstHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace pg::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int slapKey = 15, legatoSlideKey = 11; // technique keys of slap and legato slide

// The plug-in as a one-string fretted bass with legato, no random spread, no
// effects and no noises, so that the output is the string alone.
std::unique_ptr<juce::AudioPluginInstance> loadBass()
{
    auto plugin = loadBuiltPlugin (rate, block);
    if (plugin == nullptr)
        return nullptr;
    plugin->setPlayConfigDetails (0, 2, rate, block);
    plugin->prepareToPlay (rate, block);
    const std::pair<const char*, float> settings[] = {
        { "Guitar type", 1.0f },         { "String count", 0.0f },     { "Legato", 1.0f },
        { "Random variation", 0.0f },    { "Pre-pick lead (ms)", 0.0f }, { "Pick contact", 0.0f },
        { "Fret contact", 0.0f },        { "Mute contact", 0.0f },     { "Drive enabled", 0.0f },
        { "Modulation enabled", 0.0f },  { "Delay enabled", 0.0f },    { "Reverb enabled", 0.0f },
        { "Cabinet enabled", 0.0f },     { "Fretless", 0.0f },
    };
    for (const auto& [name, value] : settings)
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                p->setValueNotifyingHost (value);
    return plugin;
}

// Renders seconds of output; events are (sample, message) in order.
std::vector<float> play (juce::AudioPluginInstance& plugin, const std::vector<std::pair<int, juce::MidiMessage>>& events,
                         double seconds)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    std::size_t next = 0;
    for (int start = 0; start < (int) (seconds * rate); start += block)
    {
        juce::MidiBuffer midi;
        for (; next < events.size() && events[next].first < start + block; ++next)
            midi.addEvent (events[next].second, events[next].first - start);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

double levelAt (const std::vector<float>& x, std::size_t start, std::size_t n, double hz)
{
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1));
        const double phase = 2.0 * M_PI * hz * (double) i / rate;
        re += w * x[start + i] * std::cos (phase);
        im -= w * x[start + i] * std::sin (phase);
    }
    return std::sqrt (re * re + im * im);
}

double strongestNear (const std::vector<float>& x, std::size_t start, std::size_t n, double guess, double span)
{
    double best = guess, bestLevel = -1.0;
    for (double f = guess - span; f <= guess + span; f += span / 40.0)
        if (const double l = levelAt (x, start, n, f); l > bestLevel)
            bestLevel = l, best = f;
    return best;
}

// T60 of the component at hz from a straight-line fit of its level in dB
// over windows from start on.
double t60 (const std::vector<float>& x, std::size_t start, double hz)
{
    constexpr std::size_t window = 4096, hop = 2400;
    constexpr int count = 8;
    double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double t = (double) (i * hop) / rate;
        const double d = 20.0 * std::log10 (levelAt (x, start + (std::size_t) i * hop, window, hz) + 1e-30);
        st += t;
        sd += d;
        stt += t * t;
        std_ += t * d;
    }
    const double slope = (count * std_ - st * sd) / (count * stt - st * st);
    return -60.0 / slope;
}
} // namespace

TEST (Vst3Host, ASlappedSlideRingsLikeAFreshSlapAtItsTarget)
{
    auto slid = loadBass();
    auto fresh = loadBass();
    ASSERT_NE (slid, nullptr) << PG_VST3_BUNDLE;
    ASSERT_NE (fresh, nullptr);
    using M = juce::MidiMessage;
    const int move = (int) (0.3 * rate);
    // A slap on the open low string, then a legato slide up an octave while it rings.
    const auto a = play (*slid,
                         { { 0, M::noteOn (1, slapKey, (juce::uint8) 100) },
                           { 64, M::noteOn (1, 28, (juce::uint8) 70) },
                           { move - 64, M::noteOff (1, slapKey) },
                           { move - 32, M::noteOn (1, legatoSlideKey, (juce::uint8) 100) },
                           { move, M::noteOn (1, 40, (juce::uint8) 70) } },
                         1.4);
    const auto b = play (*fresh,
                         { { 0, M::noteOn (1, slapKey, (juce::uint8) 100) },
                           { move, M::noteOn (1, 40, (juce::uint8) 70) } },
                         1.4);
    // From 0.25 s after the move (the slide takes 75 ms) over 0.4 s.
    const std::size_t from = (std::size_t) (move + (int) (0.25 * rate));
    const double f0 = 440.0 * std::pow (2.0, (40 - 69) / 12.0);
    // Partials near the nulls of the slap's contact point or the pickups carry
    // too little to measure: those 66 dB below the strongest are left out.
    double strongest = 0.0;
    for (int n = 1; n <= 30; ++n)
        strongest = std::max (strongest, levelAt (b, from, 4096, strongestNear (b, from, 8192, n * f0, 0.25 * f0)));
    int compared = 0;
    for (int n = 8; n <= 30; ++n)
    {
        const double hz = strongestNear (b, from, 8192, n * f0 * (1.0 + 0.00005 * n * n), 0.25 * f0);
        if (levelAt (b, from, 4096, hz) < 5e-4 * strongest)
            continue;
        ++compared;
        const double fresh60 = t60 (b, from, hz), slid60 = t60 (a, from, hz);
        ASSERT_TRUE (std::isfinite (fresh60) && fresh60 > 0.0) << "partial " << n;
        EXPECT_NEAR (slid60 / fresh60, 1.0, 0.1) << "partial " << n << " at " << hz << " Hz: " << slid60 << " s against "
                                                 << fresh60 << " s";
    }
    EXPECT_GE (compared, 8); // enough of the upper partials sound to judge
}
