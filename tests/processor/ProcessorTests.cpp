/*
 * Drives PvmsProcessor the way a host does: prepareToPlay sets rate and block size, then
 * processBlock is called with hand-made MIDI. Audio, latency, displays and heap allocations are
 * checked between blocks. Several tests write shared members such as resetRequested or peakLevel
 * directly and look for the effect after the next processBlock.
 */
#include "processor/PvmsProcessor.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pg;

namespace
{
// Exact comparison: any residue however small fails, and so does NaN. A buffer without samples
// passes.
bool allZero (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (c, i) != 0.0f)
                return false;
    return true;
}

// Passes for a buffer without samples, so it says nothing about whether sound was rendered.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// Needs a blockSize of at least 1, or the note-off lands at -1. For 512 the events fall at 0, 256,
// 170 and 511, and MidiBuffer sorts them by position; for 1 they all fall at 0. Controller 64 is
// the sustain pedal, so the note-off arrives while it is held down.
juce::MidiBuffer someMidi (int blockSize)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), blockSize / 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), blockSize / 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), blockSize - 1);
    return midi;
}
} // namespace

TEST (Processor, IdentityAndPrograms)
{
    PvmsProcessor p;
    EXPECT_EQ (p.getName(), "Palvern Guitar");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 60.0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getNumPrograms(), 19);
    // Indexes outside 0 to 18 still give a name instead of an empty string.
    EXPECT_EQ (p.getProgramName (-5), "S / Clean Steel");
    EXPECT_EQ (p.getProgramName (40), "Baritone / Wide Strums");
    // -1 is the index after a preset file is saved or loaded. The host still needs a valid program
    // number, so it gets 0.
    p.currentPresetIndex = -1;
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (Processor, BusLayouts)
{
    PvmsProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Has no input bus at all, unlike the disabled one that layout() adds.
    // checkBusesLayoutSupported also compares bus counts with the processor's own, so this passes
    // only if there is no input bus.
    juce::AudioProcessor::BusesLayout outputOnly;
    outputOnly.outputBuses.add (Set::stereo());

    EXPECT_TRUE (p.checkBusesLayoutSupported (outputOnly));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::create5point1())));
}

TEST (Processor, LatencyFollowsTheLeadAtEachRate)
{
    // The figures fit 20 ms of lead plus 128 samples: 960 + 128 = 1088 at 48000 and 882 + 128 =
    // 1010 at 44100. For 1.0e9 the result is 7680 + 128, which is 20 ms at 384000, so huge rates
    // are capped.
    struct Case { double rate; int latency; };
    // A rate that is not finite is taken as 48000 by the whole chain.
    for (const auto c : { Case { 48000.0, 1088 }, Case { 44100.0, 1010 }, Case { 1.0e9, 7808 },
                          Case { std::numeric_limits<double>::quiet_NaN(), 1088 },
                          Case { std::numeric_limits<double>::infinity(), 1088 } })
    {
        PvmsProcessor p;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (Processor, NonFiniteRateRendersAsAt48kHz)
{
    // One A2 rendered after preparing with NaN must be the same sound as at 48 kHz
    // (the engine and scheduler once took 44100 and played it sharp).
    auto render = [] (double rate)
    {
        // Each call uses a new processor, so no state passes between renders. The buffer is not
        // cleared on construction, so exact equality also needs processBlock to overwrite it.
        PvmsProcessor p;
        p.prepareToPlay (rate, 512);
        std::vector<float> out;
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return out;
    };
    const auto reference = render (48000.0);
    EXPECT_EQ (render (std::numeric_limits<double>::quiet_NaN()), reference);

    // The reference itself sounds at 110 Hz: the strongest autocorrelation lag
    // between 80 and 150 Hz, after the attack.
    const size_t from = 4096, length = 8192;
    int bestLag = 0;
    double best = -1.0;
    // Tries lags 320 to 600. The furthest sample read is 4096 + 8191 + 600 = 12887, within the
    // 20480 rendered. 110 Hz has a period of 436.4 samples, so lag 436 gives 110.1 Hz.
    for (int lag = 48000 / 150; lag <= 48000 / 80; ++lag)
    {
        double sum = 0.0;
        for (size_t i = from; i < from + length; ++i)
            sum += (double) reference[i] * reference[i + (size_t) lag];
        if (sum > best)
            best = sum, bestLag = lag;
    }
    EXPECT_NEAR (48000.0 / bestLag, 110.0, 1.5); // one lag step is 0.25 Hz
}

TEST (Processor, SysexOfAnyLengthAllocatesNothing)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // The warm-up block lets first-use allocations happen before counting starts.
    juce::MidiBuffer warm = someMidi (512), none;
    p.processBlock (buffer, warm);
    p.resetRequested = true; // silences the warm-up note
    p.processBlock (buffer, none);

    juce::MidiBuffer midi;
    // MidiMessage keeps short data inside itself and puts longer data on the heap, so copying a
    // long message on the audio thread would allocate. The lengths cover both kinds.
    for (int length : { 1, 7, 8, 9, 64, 1000, 65536 })
    {
        std::vector<juce::uint8> body ((size_t) length, 0x11);
        for (int k = 0; k < 15; ++k)
            midi.addEvent (juce::MidiMessage::createSysExMessage (body.data(), length), k * 30);
    }
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 500);

    // Counting starts here, after the MIDI buffer has grown to size.
    const test::ScopedAllocationCount count;
    p.processBlock (buffer, midi);
    EXPECT_EQ (count.count(), 0u);

    // With a latency of 1088 samples the note at 500 is due at 1588, in the fourth block counting
    // the one above, so more blocks are needed.
    for (int block = 0; block < 4; ++block)
        p.processBlock (buffer, none);
    EXPECT_EQ (p.liveVoiceCount.load(), 1); // the note after them still plays
}

TEST (Processor, LeadChangeIsReportedFromTheMessageThread)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // The lead is prePickMs plus 128 samples: 0 ms gives 128, and 80 ms at 48000 gives 3840 + 128
    // = 3968. processBlock only leaves the new value pending, and reportPendingLatency passes it
    // on.
    p.setParameterValue ("prePickMs", 0.0f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getPendingLatency(), 128);
    EXPECT_EQ (p.getLatencySamples(), 1088); // the audio thread never calls into the host
    p.reportPendingLatency();
    EXPECT_EQ (p.getLatencySamples(), 128);

    p.setParameterValue ("prePickMs", 80.0f);
    p.processBlock (buffer, midi);
    p.reportPendingLatency();
    EXPECT_EQ (p.getLatencySamples(), 3968);
}

TEST (Processor, SilentWithoutMidiAndIdleDisplays)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Four blocks are 2048 samples, longer than the latency of 1088, so delayed output would show
    // up too.
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.clear (c, 0, 512), buffer.setSample (c, 7, 0.5f); // stale input must not leak out
        p.processBlock (buffer, midi);
        EXPECT_TRUE (allZero (buffer));
        EXPECT_TRUE (midi.isEmpty());
    }
    for (const auto& d : p.voiceDisplays)
    {
        EXPECT_EQ (d.note.load(), -1);
        EXPECT_EQ (d.string.load(), -1);
        EXPECT_EQ (d.fret.load(), -1);
        EXPECT_EQ (d.level.load(), 0.0f);
        EXPECT_EQ (d.fretPosition.load(), 0.0f);
        EXPECT_FALSE (d.held.load());
    }
    for (const auto& f : p.strumFrets)
        EXPECT_EQ (f.load(), -1);
    EXPECT_EQ (p.peakLevel.load(), 0.0f);
    EXPECT_EQ (p.liveVoiceCount.load(), 0);
}

TEST (Processor, PeakFallsByTheBlockFactor)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // With no notes the meter can only fall. Reaching 0.001 on block 83 but not 82 puts the factor
    // for 64 samples at about 0.92, or 60 dB in roughly 0.11 s.
    p.peakLevel = 1.0f;
    for (int i = 0; i < 82; ++i)
        p.processBlock (buffer, midi);
    EXPECT_GE (p.peakLevel.load(), 0.001f);
    p.processBlock (buffer, midi);
    EXPECT_LT (p.peakLevel.load(), 0.001f);
}

TEST (Processor, FiniteForEveryBlockSize)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 0); // the rack then works in one-sample chunks
    // All of these exceed the prepared size of 0, so processBlock must cope with blocks larger
    // than announced.
    for (int size : { 1, 2, 17, 64, 511, 512, 1024, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        auto midi = someMidi (size);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << size;
        EXPECT_TRUE (midi.isEmpty());
    }

    // Blocks with no samples or a single channel render nothing and do not crash.
    juce::AudioBuffer<float> empty (2, 0), mono (1, 128);
    // The same events go to both calls, so the final check shows they are gone by the end, not
    // which call removed them.
    auto midi = someMidi (128);
    p.processBlock (empty, midi);
    p.processBlock (mono, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (Processor, ProcessBlockAllocatesNothingAfterWarmUp)
{
    PvmsProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    auto midi = someMidi (512);
    p.processBlock (buffer, midi); // warm-up

    std::size_t allocations = 0;
    for (int block = 0; block < 64; ++block)
    {
        // Built before the counter starts, since filling a MidiBuffer allocates.
        auto blockMidi = someMidi (512);
        // Blocks 3, 11 and 19 set 4, 6 and 5 strings, so the layout changes while notes are in
        // use. The reset below comes two blocks later, which keeps the two paths apart.
        if (block % 8 == 3)
            p.parameters.getRawParameterValue ("stringCount")->store ((float) (4 + block % 3)); // layout reset
        if (block % 8 == 5)
            p.resetRequested = true;
        const test::ScopedAllocationCount count;
        p.processBlock (buffer, blockMidi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (Processor, StateRoundTripKeepsParameters)
{
    PvmsProcessor a;
    a.setParameterValue ("decay", 7.5f);
    a.setParameterValue ("guitarRange", 2.0f);
    juce::MemoryBlock state;
    a.getStateInformation (state);

    // A new processor holds its own defaults, so the edited values can only come from the state
    // block. No prepareToPlay is needed for this.
    PvmsProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (b.getParameterValue ("decay"), 7.5f);
    EXPECT_EQ (b.getParameterValue ("guitarRange"), 2.0f);
}
