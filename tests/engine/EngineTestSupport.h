#pragma once

#include "FlushDenormals.h"
#include "engine/common/Articulation.h"
#include "StringEngineInternals.h"
#include "engine/strings/StringEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pg::test
{

// Defaults with the noises off, so that spectra hold only the string.
inline EngineParameters quietParameters()
{
    EngineParameters p;
    p.pickNoise = p.fretNoise = p.muteNoise = 0.0f;
    return p;
}

inline std::unique_ptr<StringEngine> makeEngine (const EngineParameters& p, double rate = 48000.0)
{
    auto e = std::make_unique<StringEngine>();
    e->setParameters (p);
    e->prepare (rate);
    return e;
}

// A normal-pick noise of velocity 0.9 on a string of the engine's choice.
inline PickNoiseRequest pickNoise (int note, int lead, std::uint64_t tag, int channel = 1)
{
    PickNoiseRequest r;
    r.note = note;
    r.velocity = 0.9f;
    r.channel = channel;
    r.lead = lead;
    r.tag = tag;
    r.technique = normalPick;
    return r;
}

// The voice in the lowest active slot, or null when none sounds.
inline StringVoice* firstActiveVoice (StringEngine& e)
{
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e.getVoice (s).state.active)
            return &internals (e).voiceAt (s);
    return nullptr;
}

inline std::vector<float> renderMono (StringEngine& e, int n)
{
    std::vector<float> out ((std::size_t) n);
    e.render (out.data(), nullptr, n);
    return out;
}

// Magnitude of the Hann-windowed signal at one frequency.
inline double magnitudeAt (const std::vector<float>& x, std::size_t start, std::size_t n, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    const double w = units::twoPi * hz / rate;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (units::twoPi * (double) i / (double) (n - 1));
        const double s = (double) x[start + i] * win;
        re += s * std::cos (w * (double) i);
        im -= s * std::sin (w * (double) i);
    }
    return std::sqrt (re * re + im * im);
}

// Frequency of the strongest component within hz +- span, by a fine scan.
inline double peakNear (const std::vector<float>& x, std::size_t start, std::size_t n, double hz, double span,
                        double rate, double step = 0.02)
{
    double best = hz, bestMag = -1.0;
    for (double f = hz - span; f <= hz + span; f += step)
    {
        const double m = magnitudeAt (x, start, n, f, rate);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

inline double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

// The span renderer must sound as the per-sample reference: equal to the
// float output's last bits, on a signal that is not silent.
inline void expectSameUpToRounding (const std::vector<float>& fast, const std::vector<float>& slow)
{
    ASSERT_EQ (fast.size(), slow.size());
    double peak = 0.0, diff = 0.0;
    for (std::size_t i = 0; i < fast.size(); ++i)
    {
        peak = std::max (peak, (double) std::abs (slow[i]));
        diff = std::max (diff, (double) std::abs (fast[i] - slow[i]));
    }
    EXPECT_GT (peak, 0.01);
    EXPECT_LE (diff, 1e-7 * peak) << diff;
}

} // namespace pg::test
