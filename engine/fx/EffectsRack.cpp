#include "engine/fx/EffectsRack.h"

#include <algorithm>
#include <cmath>

namespace pg
{

void EffectsRack::prepare (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 48000.0;
    maxBlockSize = std::max (1, newMaxBlockSize);
    prepared = true;
    reset();
}

void EffectsRack::reset()
{
    for (auto& channel : dryRing)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    ringIndex = 0;
}

void EffectsRack::setSettings (const EffectSettings& newSettings)
{
    settings = newSettings;
}

void EffectsRack::processChunk (juce::AudioBuffer<float>& buffer, int start, int count)
{
    const int channels = std::min (2, buffer.getNumChannels());
    for (int i = 0; i < count; ++i)
    {
        const int readIndex = (ringIndex - latencySamples + ringSize) % ringSize;
        for (int c = 0; c < channels; ++c)
        {
            float* data = buffer.getWritePointer (c, start);
            const float x = std::isfinite (data[i]) ? data[i] : 0.0f;
            dryRing[c][ringIndex] = x;
            data[i] = dryRing[c][readIndex];
        }
        ringIndex = (ringIndex + 1) % ringSize;
    }
}

EffectsRackHandle::EffectsRackHandle() : rack (std::make_unique<EffectsRack>()) {}
EffectsRackHandle::~EffectsRackHandle() = default;

void EffectsRackHandle::prepare (double sampleRate, int maxBlockSize) { rack->prepare (sampleRate, maxBlockSize); }
void EffectsRackHandle::setSettings (const EffectSettings& settings) { rack->setSettings (settings); }

void EffectsRackHandle::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    if (! rack->isPrepared())
    {
        buffer.clear();
        return;
    }

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0)
        return;

    for (int start = 0; start < n; start += rack->getMaxBlockSize())
        rack->processChunk (buffer, start, std::min (rack->getMaxBlockSize(), n - start));
}

void EffectsRackHandle::reset()
{
    if (rack->isPrepared())
        rack->reset();
}

} // namespace pg
