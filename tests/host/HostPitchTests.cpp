/*
 * Plays two held notes through the built plug-in and checks that each settles within one cent of
 * its equal-tempered pitch. Each note is rendered block by block into one vector, from which a
 * one-second stretch goes to the frequency search. The search scans around the expected pitch, and
 * the distance of its peak from that pitch is converted to cents.
 */
#include "VstHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pg::test;

namespace
{
// Frequency of the strongest component near a guess: a Hann-windowed DFT scanned on a fine grid.
double peakFrequency (const std::vector<float>& x, double sampleRate, double guess, double span)
{
    const auto n = x.size();
    std::vector<double> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1)));

    // Takes any real frequency, so the scan can resolve far finer than the 1 Hz bin spacing of a
    // one-second transform.
    auto power = [&] (double f)
    {
        const double w = 2.0 * M_PI * f / sampleRate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            re += windowed[i] * std::cos (w * (double) i);
            im -= windowed[i] * std::sin (w * (double) i);
        }
        return re * re + im * im;
    };

    // A coarse scan, then a fine one around its best point.
    double best = guess;
    // For a 110 Hz guess with a 3.3 Hz span, the steps are 0.066 Hz, then 0.00132 Hz; the second
    // pass covers one coarse step either side.
    for (double step : { span / 50.0, span / 2500.0 })
    {
        const double centre = best;
        double bestPower = -1.0;
        for (double f = centre - 50.0 * step; f <= centre + 50.0 * step; f += step)
            if (const double pw = power (f); pw > bestPower)
                bestPower = pw, best = f;
    }
    return best;
}
} // namespace

TEST (Vst3Host, AnOpenStringSoundsAtItsPitch)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto plugin = loadBuiltPlugin (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (0, 2, rate, block);
    plugin->prepareToPlay (rate, block);

    struct Case { int note; };
    for (const auto c : { Case { 40 }, Case { 45 } })
    {
        plugin->reset();
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, block);
        // 144000 / 512 truncates to 281 blocks, or 143872 samples, enough for the window ending at
        // sample 120000.
        for (int b = 0; b < (int) (3.0 * rate) / block; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 80), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
                EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
                left.push_back (buffer.getSample (0, i));
            }
        }

        // Once the pluck has settled, between 1.5 s and 2.5 s.
        const std::vector<float> settled (left.begin() + (long) (1.5 * rate), left.begin() + (long) (2.5 * rate));
        float peak = 0.0f;
        for (float s : settled)
            peak = std::max (peak, std::abs (s));
        // Silence has no spectral peak, so the search result would mean nothing.
        ASSERT_GT (peak, 1.0e-4f) << "note " << c.note << " is silent";

        // Note 45 gives 110 Hz, where one cent is about 0.064 Hz.
        const double expected = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        const double found = peakFrequency (settled, rate, expected, expected * 0.03);
        const double cents = 1200.0 * std::log2 (found / expected);
        EXPECT_NEAR (cents, 0.0, 1.0) << "note " << c.note;
        RecordProperty ("cents" + std::to_string (c.note), std::to_string (cents));
    }
    plugin->releaseResources();
}
