#pragma once

namespace pg
{

// Per-block snapshot of the effects parameters handed to the effects rack.
struct EffectSettings
{
    bool driveEnabled = false;
    bool modEnabled = false;
    bool delayEnabled = false;
    bool reverbEnabled = false;
    bool cabEnabled = false;
    int driveType = 0;        // 0 overdrive, 1 distortion, 2 fuzz
    int modType = 0;          // 0 chorus, 1 flanger, 2 phaser, 3 tremolo
    float driveDb = 18.0f;
    float driveMix = 1.0f;
    float modRate = 0.8f;
    float modDepth = 0.5f;
    float modMix = 0.35f;
    float delayMs = 320.0f;
    float delayFeedback = 0.3f;
    float delayMix = 0.2f;
    float reverbSize = 0.5f;
    float reverbDamping = 0.5f;
    float reverbMix = 0.15f;
    float cabMix = 1.0f;
    float cabLowCut = 30.0f;
    float cabHighCut = 12000.0f;
};

} // namespace pg
