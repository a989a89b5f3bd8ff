#pragma once

namespace pg
{

// One mode of the slap and pop model as one record: a damped complex phasor
// whose real part x is the modal displacement; the velocity is
// -decay x - omega y. The values here are those of a mode at rest.
struct SlapPopMode
{
    double x = 0.0, y = 0.0;
    double omega = 0.0, decay = 0.0;
    double cosStep = 0.0, sinStep = 0.0, decayStep = 0.0;
    double forceCos = 0.0, forceSin = 0.0; // response to a force held for one sample
    double slapWeight = 0.0;
    double initialDecay = 0.0, targetDecay = 0.0;
    double baseOmega = 0.0;
    double muteFactor = 1.0;
    double outputWeight = 1.0;             // anti-alias fade
    double bridgeSensitivity = 0.0, neckSensitivity = 0.0;
    double bridgeTarget = 0.0, neckTarget = 0.0;
};

// The fields of one mode in place, for code that works one mode at a time.
struct SlapPopModeRef
{
    double &x, &y;
    double &omega, &decay;
    double &cosStep, &sinStep, &decayStep;
    double &forceCos, &forceSin;
    double& slapWeight;
    double &initialDecay, &targetDecay;
    double& baseOmega;
    double& muteFactor;
    double& outputWeight;
    double &bridgeSensitivity, &neckSensitivity;
    double &bridgeTarget, &neckTarget;

    operator SlapPopMode() const noexcept
    {
        return { x, y, omega, decay, cosStep, sinStep, decayStep, forceCos, forceSin, slapWeight, initialDecay,
                 targetDecay, baseOmega, muteFactor, outputWeight, bridgeSensitivity, neckSensitivity, bridgeTarget,
                 neckTarget };
    }
};

// The modes of the model as parallel arrays (one per field), so that the
// per-sample loops stream through contiguous memory in vectors; modes[k]
// gives one mode's fields. Modes past the model's count stay at rest.
struct alignas (64) SlapPopModes
{
    static constexpr int size = 128;
    using Array = double[size];

    alignas (32) Array x {}, y {};
    alignas (32) Array omega {}, decay {};
    alignas (32) Array cosStep {}, sinStep {}, decayStep {};
    alignas (32) Array forceCos {}, forceSin {};
    alignas (32) Array slapWeight {};
    alignas (32) Array initialDecay {}, targetDecay {};
    alignas (32) Array baseOmega {};
    alignas (32) Array muteFactor, outputWeight;
    alignas (32) Array bridgeSensitivity {}, neckSensitivity {};
    alignas (32) Array bridgeTarget {}, neckTarget {};

    SlapPopModes() noexcept
    {
        for (int k = 0; k < size; ++k)
            muteFactor[k] = outputWeight[k] = 1.0;
    }

    SlapPopModeRef operator[] (int k) noexcept
    {
        return { x[k], y[k], omega[k], decay[k], cosStep[k], sinStep[k], decayStep[k], forceCos[k], forceSin[k],
                 slapWeight[k], initialDecay[k], targetDecay[k], baseOmega[k], muteFactor[k], outputWeight[k],
                 bridgeSensitivity[k], neckSensitivity[k], bridgeTarget[k], neckTarget[k] };
    }
    SlapPopMode operator[] (int k) const noexcept
    {
        return { x[k], y[k], omega[k], decay[k], cosStep[k], sinStep[k], decayStep[k], forceCos[k], forceSin[k],
                 slapWeight[k], initialDecay[k], targetDecay[k], baseOmega[k], muteFactor[k], outputWeight[k],
                 bridgeSensitivity[k], neckSensitivity[k], bridgeTarget[k], neckTarget[k] };
    }
};

} // namespace pg
