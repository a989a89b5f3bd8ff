/*
 * Mixes a stereo signal with its reverberation: the scaled sum of both inputs feeds a bank of
 * parallel damped combs per channel, whose sum passes through allpasses in series. The delay lines
 * share one buffer, laid out by setSampleRate, and processStereo splits a block into stretches in
 * which no line wraps. With SSE a stretch runs four samples at a time and a scalar loop finishes
 * it, with the same order of sums in both. setParameters sets targets that the processing then
 * approaches sample by sample.
 */
#include "engine/fx/RoomReverb.h"

#include <algorithm>
#include <type_traits>

// The JUCE undenormalising add and subtract exist on x86 only; the vector
// path repeats them, so it is built there and nowhere else.
#if JUCE_INTEL && defined(__SSE2__)
 #define PG_ROOM_REVERB_SSE 1
 #include <xmmintrin.h>
#else
 #define PG_ROOM_REVERB_SSE 0
#endif

namespace pg
{
namespace
{
// Line lengths at 44.1 kHz; the right channel's are stereoSpread longer.
constexpr int tuningRate = 44100;
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

constexpr double smoothingSeconds = 0.01;
constexpr float wetScaleFactor = 3.0f;
constexpr float dryScaleFactor = 2.0f;
constexpr float inputGain = 0.015f;
// A room size from 0 to 1 becomes a comb feedback from 0.7 to 0.98, below 1 so that the tail dies
// away.
constexpr float roomScaleFactor = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float dampScaleFactor = 0.4f;
constexpr float allPassFeedback = 0.5f;
// What JUCE_UNDENORMALISE adds and takes away again.
constexpr float undenormaliseOffset = 0.1f;

// One allpass step on the line's current sample.
inline float allPassStep (float* sample, float input) noexcept
{
    // The old sample is needed for both the new line content and the output, so it is read before
    // being overwritten. An impulse of 1 into an empty line gives -1 and stores 1; when that 1
    // comes round with no input, the output is 1 and 0.5 is stored.
    const float bufferedValue = *sample;
    float temp = input + (bufferedValue * allPassFeedback);
    JUCE_UNDENORMALISE (temp);
    *sample = temp;
    return bufferedValue - input;
}

#if PG_ROOM_REVERB_SSE
// The lane is a template argument because the shuffle takes its mask as a compile-time constant.
template <int lane>
inline __m128 broadcast (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane));
}
#endif
} // namespace

RoomReverb::RoomReverb()
{
    // The targets come first: setSampleRate then resets the smoothed values onto them, so a new
    // reverb starts without a ramp.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    // wetGain1 scales a channel's own reverberation and wetGain2 the other channel's. With wet at
    // 1, width 1 gives 1 and 0, full separation; width 0 gives 0.5 and 0.5, the same wet signal on
    // both sides.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    // Muting the input goes with the full feedback set below: new sound entering undamped combs at
    // feedback 1 would pile up without decaying. This gain is not smoothed and applies from the
    // next processStereo call.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : inputGain;
    parameters = newParameters;

    // Frozen: no damping and full feedback, so the tail holds.
    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

// Resizes the shared storage and silences the tail, so it must not overlap processStereo, which
// holds raw pointers into that storage.
void RoomReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    const int intSampleRate = (int) sampleRate;

    // The order is left combs, right combs, left allpasses, right allpasses; processStereo relies
    // on it for its indices and its groups of four.
    int sizes[numLines];
    for (int c = 0; c < numChannels; ++c)
    {
        const int spread = c * stereoSpread;
        // Integer division rounds down: at 48 kHz the first comb gets 48000 * 1116 / 44100 = 1214
        // samples on the left and, from 1139, 1239 on the right. The product fits an int up to
        // about 1.3 MHz.
        for (int i = 0; i < numCombs; ++i)
            sizes[c * numCombs + i] = (intSampleRate * (combTunings[i] + spread)) / tuningRate;
        for (int i = 0; i < numAllPasses; ++i)
            sizes[numCombLines + c * numAllPasses + i] = (intSampleRate * (allPassTunings[i] + spread)) / tuningRate;
    }

    // A line whose length changes starts again at its first sample. Below
    // about 200 Hz a line would be empty: it keeps one sample.
    int offset = 0;
    for (int j = 0; j < numLines; ++j)
    {
        jassert (sizes[j] > 0);
        sizes[j] = std::max (sizes[j], 1);
        if (lines[j].size != sizes[j])
        {
            lines[j].size = sizes[j];
            lines[j].index = 0;
        }
        // Rewritten even for an unchanged line, since a change in an earlier line moves those
        // after it.
        lines[j].offset = offset;
        offset += sizes[j];
    }
    // Resizing keeps old samples, which may now lie in a different line, so the reset must follow.
    storage.resize ((size_t) offset);
    reset();

    // Restarting the smoothers also ends any ramp in progress at its target. At 44.1 kHz a later
    // ramp takes 441 samples.
    damping.reset (sampleRate, smoothingSeconds);
    feedback.reset (sampleRate, smoothingSeconds);
    dryGain.reset (sampleRate, smoothingSeconds);
    wetGain1.reset (sampleRate, smoothingSeconds);
    wetGain2.reset (sampleRate, smoothingSeconds);
}

// Clears the sound but not the line positions or smoothed parameters; in a line full of zeros the
// position makes no difference.
void RoomReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (std::begin (combLast), std::end (combLast), 0.0f);
}

// Works in place: left and right are both input and output, of any length.
void RoomReverb::processStereo (float* const left, float* const right, const int numSamples) noexcept
{
    float* const base = storage.data();
    const float inputScale = gain;

    float last[numCombLines];
    std::copy (std::begin (combLast), std::end (combLast), last);

    // While nothing is smoothing, the smoothed values are their targets.
    const bool smoothing = damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
                           || wetGain1.isSmoothing() || wetGain2.isSmoothing();

    for (int done = 0; done < numSamples;)
    {
        // A stretch in which no line wraps: every line advances by one per
        // sample, so one counter indexes them all.
        int run = numSamples - done;
        // A line of 225 samples at index 200 limits the stretch to 25. Sizes are at least 1 and
        // indices stay below them, so a stretch has at least one sample and the outer loop ends.
        for (const auto& line : lines)
            run = std::min (run, line.size - line.index);

        float* comb[numCombLines];
        float* allPass[numAllPassLines];
        for (int j = 0; j < numCombLines; ++j)
            comb[j] = base + lines[j].offset + lines[j].index;
        for (int j = 0; j < numAllPassLines; ++j)
            allPass[j] = base + lines[numCombLines + j].offset + lines[numCombLines + j].index;

        float* const l = left + done;
        float* const r = right + done;

        // The argument's type picks the variant at compile time, so the steady one has no
        // smoothing calls in its loops. If a ramp ends midway, the smoothed variant carries on and
        // gets the targets.
        auto processRun = [&] (auto isSmoothing) {
            constexpr bool smoothed = decltype (isSmoothing)::value;
            float damp = damping.getTargetValue(), feedbackLevel = feedback.getTargetValue();
            float dry = dryGain.getTargetValue(), wet1 = wetGain1.getTargetValue(), wet2 = wetGain2.getTargetValue();
            int k = 0;

#if PG_ROOM_REVERB_SSE
            // Four samples at a time. A stretch is never longer than a line,
            // so no line reads in it what it writes in it: only the combs'
            // damping state runs sample by sample, and their samples are
            // transposed so that each step updates four combs.
            const __m128 undenormal = _mm_set1_ps (undenormaliseOffset);
            const __m128 one = _mm_set1_ps (1.0f);
            const __m128 allPassGain = _mm_set1_ps (allPassFeedback);
            const __m128 scale = _mm_set1_ps (inputScale);
            // Aligned because these arrays are read with _mm_load_ps, which requires 16 bytes;
            // line and channel pointers can start anywhere and use unaligned loads.
            alignas (16) float damps[4], feedbacks[4], drys[4], wets1[4], wets2[4];
            for (int s = 0; s < 4; ++s)
            {
                damps[s] = damp;
                feedbacks[s] = feedbackLevel;
                drys[s] = dry;
                wets1[s] = wet1;
                wets2[s] = wet2;
            }

            constexpr int numGroups = numCombLines / 4;
            __m128 state[numGroups];
            for (int group = 0; group < numGroups; ++group)
                state[group] = _mm_loadu_ps (last + 4 * group);

            // A stretch of 25 takes six passes here and leaves one sample to the scalar loop.
            for (; k + 4 <= run; k += 4)
            {
                if constexpr (smoothed)
                {
                    // Each smoother advances once per sample, as in the scalar loop, so where a
                    // stretch splits between the two does not shift a ramp.
                    for (int s = 0; s < 4; ++s)
                    {
                        damps[s] = damping.getNextValue();
                        feedbacks[s] = feedback.getNextValue();
                        drys[s] = dryGain.getNextValue();
                        wets1[s] = wetGain1.getNextValue();
                        wets2[s] = wetGain2.getNextValue();
                    }
                }

                // Both inputs are loaded before the outputs overwrite them, and kept for the dry
                // mix at the end.
                const __m128 inL = _mm_loadu_ps (l + k), inR = _mm_loadu_ps (r + k);
                const __m128 input = _mm_mul_ps (_mm_add_ps (inL, inR), scale);
                const __m128 dampVector = _mm_load_ps (damps);
                const __m128 undampedVector = _mm_sub_ps (one, dampVector);
                const __m128 feedbackVector = _mm_load_ps (feedbacks);

                // Entry s repeats sample s in all lanes, to match the transposed rows, where a
                // lane is a comb.
                const __m128 inputs[4] = { broadcast<0> (input), broadcast<1> (input), broadcast<2> (input),
                                           broadcast<3> (input) };
                const __m128 dampSteps[4] = { broadcast<0> (dampVector), broadcast<1> (dampVector),
                                              broadcast<2> (dampVector), broadcast<3> (dampVector) };
                const __m128 undampedSteps[4] = { broadcast<0> (undampedVector), broadcast<1> (undampedVector),
                                                  broadcast<2> (undampedVector), broadcast<3> (undampedVector) };
                const __m128 feedbackSteps[4] = { broadcast<0> (feedbackVector), broadcast<1> (feedbackVector),
                                                  broadcast<2> (feedbackVector), broadcast<3> (feedbackVector) };

                // Per channel the combs' outputs summed in comb order, a lane per sample.
                __m128 sums[numChannels] = { _mm_setzero_ps(), _mm_setzero_ps() };
                // Per group of four combs a row per sample, a lane per comb.
                __m128 rows[numGroups][4];
#pragma GCC unroll 4
                for (int group = 0; group < numGroups; ++group)
                {
                    __m128* const row = rows[group];
                    for (int j = 0; j < 4; ++j)
                    {
                        row[j] = _mm_loadu_ps (comb[4 * group + j] + k);
                        // The sum takes what the combs held before this pass writes to them.
                        // Groups 0 and 1 go to the left channel, 2 and 3 to the right.
                        sums[group / 2] = _mm_add_ps (sums[group / 2], row[j]);
                    }
                    // Before this, row[j] holds four samples of comb j; after it, row[s] holds
                    // sample s of four combs.
                    _MM_TRANSPOSE4_PS (row[0], row[1], row[2], row[3]);
                }

                // The groups' damping chains interleaved, so that they overlap.
#pragma GCC unroll 4
                for (int s = 0; s < 4; ++s)
#pragma GCC unroll 4
                    for (int group = 0; group < numGroups; ++group)
                    {
                        // Step s needs the state left by step s - 1, so the steps must run in
                        // order while the combs of a group run side by side.
                        __m128 damped = _mm_add_ps (_mm_mul_ps (rows[group][s], undampedSteps[s]),
                                                    _mm_mul_ps (state[group], dampSteps[s]));
                        // JUCE_UNDENORMALISE on four lanes: 1e-20 plus 0.1 rounds to 0.1, and
                        // taking 0.1 away leaves 0. Optimisation that reorders float sums would
                        // cancel the pair.
                        damped = _mm_sub_ps (_mm_add_ps (damped, undenormal), undenormal);
                        state[group] = damped;
                        const __m128 temp = _mm_add_ps (inputs[s], _mm_mul_ps (damped, feedbackSteps[s]));
                        rows[group][s] = _mm_sub_ps (_mm_add_ps (temp, undenormal), undenormal);
                    }

#pragma GCC unroll 4
                for (int group = 0; group < numGroups; ++group)
                {
                    __m128* const row = rows[group];
                    // Transposed back to a row per comb, so that the new values can replace the
                    // four samples read from each line.
                    _MM_TRANSPOSE4_PS (row[0], row[1], row[2], row[3]);
                    for (int j = 0; j < 4; ++j)
                        _mm_storeu_ps (comb[4 * group + j] + k, row[j]);
                }

                // The allpasses are in series: sums[c] leaves one as its output and enters the
                // next as its input, so j must ascend.
                for (int j = 0; j < numAllPasses; ++j)
                    for (int c = 0; c < numChannels; ++c)
                    {
                        float* const sample = allPass[c * numAllPasses + j] + k;
                        const __m128 bufferedValue = _mm_loadu_ps (sample);
                        __m128 temp = _mm_add_ps (sums[c], _mm_mul_ps (bufferedValue, allPassGain));
                        _mm_storeu_ps (sample, _mm_sub_ps (_mm_add_ps (temp, undenormal), undenormal));
                        sums[c] = _mm_sub_ps (bufferedValue, sums[c]);
                    }

                const __m128 dryVector = _mm_load_ps (drys);
                const __m128 wet1Vector = _mm_load_ps (wets1), wet2Vector = _mm_load_ps (wets2);
                // Own wet, other wet, then dry: the additions are grouped as in the scalar loop,
                // so both round alike.
                _mm_storeu_ps (l + k, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sums[0], wet1Vector), _mm_mul_ps (sums[1], wet2Vector)),
                                                  _mm_mul_ps (inL, dryVector)));
                _mm_storeu_ps (r + k, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sums[1], wet1Vector), _mm_mul_ps (sums[0], wet2Vector)),
                                                  _mm_mul_ps (inR, dryVector)));
            }

            // Hands the damping states to the scalar loop and the next stretch.
            for (int group = 0; group < numGroups; ++group)
                _mm_storeu_ps (last + 4 * group, state[group]);
#endif

            // Up to three leftover samples with SSE, the whole stretch without it.
            for (; k < run; ++k)
            {
                const float inL = l[k], inR = r[k];
                const float input = (inL + inR) * inputScale;

                if constexpr (smoothed)
                {
                    damp = damping.getNextValue();
                    feedbackLevel = feedback.getNextValue();
                }
                const float undamped = 1.0f - damp;

                // Every comb of both channels: independent, so they overlap.
                float out[numCombLines];
                // Copied out first because the loop below overwrites the lines, while the channel
                // sums need the old values.
                for (int j = 0; j < numCombLines; ++j)
                    out[j] = comb[j][k];
                for (int j = 0; j < numCombLines; ++j)
                {
                    // A one-pole low-pass in the feedback path: with damp 0.2, an output of 1 and
                    // a last value of 0.5 give 0.8 + 0.1 = 0.9, which is both fed back and kept
                    // for the next sample.
                    float damped = (out[j] * undamped) + (last[j] * damp);
                    JUCE_UNDENORMALISE (damped);
                    last[j] = damped;
                    float temp = input + (damped * feedbackLevel);
                    JUCE_UNDENORMALISE (temp);
                    comb[j][k] = temp;
                }

                // Summed in comb order, as the rounding depends on it.
                float outL = 0, outR = 0;
                for (int j = 0; j < numCombs; ++j)
                {
                    outL += out[j];
                    outR += out[numCombs + j];
                }

                for (int j = 0; j < numAllPasses; ++j)
                {
                    // Left and right go through separate lines; each result replaces the running
                    // value that the next allpass takes.
                    outL = allPassStep (allPass[j] + k, outL);
                    outR = allPassStep (allPass[numAllPasses + j] + k, outR);
                }

                if constexpr (smoothed)
                {
                    dry = dryGain.getNextValue();
                    wet1 = wetGain1.getNextValue();
                    wet2 = wetGain2.getNextValue();
                }

                // inL and inR were saved at the top of the loop, so writing l[k] cannot disturb
                // the right channel's result.
                l[k] = outL * wet1 + outR * wet2 + inL * dry;
                r[k] = outR * wet1 + outL * wet2 + inR * dry;
            }
        };

        if (smoothing)
            processRun (std::true_type {});
        else
            processRun (std::false_type {});

        for (auto& line : lines)
        {
            line.index += run;
            // A stretch never goes past the end of a line, so testing for equality is enough to
            // wrap.
            if (line.index == line.size)
                line.index = 0;
        }
        done += run;
    }

    // Stored for the next call, so that the damping continues across block boundaries.
    std::copy (std::begin (last), std::end (last), combLast);
}

} // namespace pg
