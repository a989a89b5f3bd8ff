/*
 * Keeps the engine's settings and voice pool, and writes zeros as output. prepare limits the
 * sample rate and then clears the voices through reset; the constructor runs it too, so an engine
 * has a valid rate from the start. setParameters stores a sanitised copy that chooseArticulation
 * and stringGauge read on each call, so new settings reach them without a reset.
 */
#include "engine/StringEngine.h"
#include "engine/Articulation.h"

#include <algorithm>
#include <cmath>

namespace pg
{

StringEngine::StringEngine()
{
    prepare (44100.0);
}

void StringEngine::prepare (double newSampleRate)
{
    // The finite test has to come first, as std::clamp would hand a NaN straight through.
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 44100.0;
    reset();
}

void StringEngine::reset()
{
    for (auto& v : voices)
        v = StringVoice {};
    liveCount = 0;
}

void StringEngine::setParameters (const EngineParameters& newParameters)
{
    params = newParameters.sanitised();
}

void StringEngine::render (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;
    if (left != nullptr)
        std::fill (left, left + numSamples, 0.0f);
    if (right != nullptr)
        std::fill (right, right + numSamples, 0.0f);
}

// The note operations below are accepted and ignored until the string model is built.
void StringEngine::noteOn (int, float, int, int, bool, int) {}
void StringEngine::noteOff (int, int) {}
void StringEngine::releaseTag (std::uint64_t) {}
void StringEngine::setSustain (bool, int) {}
void StringEngine::setPitchBend (float, int) {}
void StringEngine::allNotesOff (int) {}
void StringEngine::allSoundOff (int) {}
bool StringEngine::isSustainOn (int) const noexcept { return false; }
StringVoice* StringEngine::startVoice (double, float, int, int, std::uint64_t, int) { return nullptr; }
void StringEngine::releaseVoice (StringVoice&) {}
void StringEngine::triggerPickNoise (int, float, int, int, int, bool, std::uint64_t, bool, int) {}
void StringEngine::cutPickNoise (std::uint64_t) {}
void StringEngine::slideFretless (StringVoice&, float) {}
void StringEngine::slideFretted (StringVoice&, float) {}
void StringEngine::restrikeString (std::uint64_t, int, float, float, int, int) {}

int StringEngine::chooseArticulation (int technique, int note, float velocity) const
{
    return selectArticulation (technique, note, velocity, params.articulationEnabled, params.articulationMode,
                               params.articulationSplit, params.slapVelocity, params.popVelocity);
}

// Interpolates geometrically, so neighbouring strings differ by a constant ratio: gauges of 40 and
// 10 over three strings give 40, 20 and 10. An index outside the strings takes the nearest end.
double StringEngine::stringGauge (int stringIndex) const
{
    const int n = params.stringCount;
    // A single string would divide by zero here, so it takes gaugeLow.
    const double t = n < 2 ? 0.0 : (double) std::clamp (stringIndex, 0, n - 1) / (double) (n - 1);
    return (double) params.gaugeLow * std::pow ((double) params.gaugeHigh / (double) params.gaugeLow, t);
}

} // namespace pg
