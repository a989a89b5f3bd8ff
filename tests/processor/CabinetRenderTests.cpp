#include "processor/PvmsProcessor.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pg;

namespace
{
constexpr int blockSize = 256;
constexpr int echoLag = 200;

// Plays one note through the whole processor, with or without the cabinet.
std::vector<float> renderNote (PvmsProcessor& p, bool cabinet)
{
    p.setParameterValue ("cabEnabled", cabinet ? 1.0f : 0.0f);
    p.setParameterValue ("cabLowCut", 20.0f);
    p.setParameterValue ("cabHighCut", 20000.0f);
    p.prepareToPlay (48000.0, blockSize);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < 60; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace

// A user response loaded from a WAV file reaches the audio: an impulse plus an
// equal echo turns the dry note x into about x[n] + x[n - lag].
TEST (CabinetRender, ALoadedWavShapesTheSound)
{
    test::WavRecipe recipe;
    recipe.frames = 400;
    recipe.sample = [] (int, int frame) { return frame == 0 || frame == echoLag ? 0.5f : 0.0f; };
    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (file.replaceWithData (test::makeWav (recipe).getData(), test::makeWav (recipe).getSize()));

    PvmsProcessor dryProcessor;
    const auto dry = renderNote (dryProcessor, false);

    PvmsProcessor p;
    const auto result = p.loadCabinetFile (file);
    file.deleteFile();
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (p.getCabinetName(), file.getFileNameWithoutExtension());
    const auto wet = renderNote (p, true);

    // Least-squares fit of wet against dry and dry delayed by the echo.
    double a00 = 0, a01 = 0, a11 = 0, b0 = 0, b1 = 0, energy = 0;
    for (size_t n = (size_t) echoLag; n < dry.size(); ++n)
    {
        const double x0 = dry[n], x1 = dry[n - echoLag], y = wet[n];
        a00 += x0 * x0, a01 += x0 * x1, a11 += x1 * x1, b0 += x0 * y, b1 += x1 * y, energy += y * y;
    }
    ASSERT_GT (energy, 1e-6);
    const double det = a00 * a11 - a01 * a01;
    const double c0 = (b0 * a11 - b1 * a01) / det, c1 = (b1 * a00 - b0 * a01) / det;
    double residual = 0;
    for (size_t n = (size_t) echoLag; n < dry.size(); ++n)
    {
        const double e = wet[n] - c0 * dry[n] - c1 * dry[n - echoLag];
        residual += e * e;
    }
    EXPECT_GT (c0, 0.05);
    EXPECT_NEAR (c1 / c0, 1.0, 0.05);
    EXPECT_LT (residual / energy, 0.01);
}
