#include "engine/StringEngine.h"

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

double StringEngine::stringGauge (int stringIndex) const
{
    const int n = params.stringCount;
    const double t = n < 2 ? 0.0 : (double) std::clamp (stringIndex, 0, n - 1) / (double) (n - 1);
    return (double) params.gaugeLow * std::pow ((double) params.gaugeHigh / (double) params.gaugeLow, t);
}

} // namespace pg
