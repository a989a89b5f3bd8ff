// Renders a standard MIDI file through the whole instrument into a 24-bit WAV
// and prints the real-time factor, so the chain can be heard and timed
// without a host.
//
//   render_midi input.mid output.wav [sampleRate] [blockSize] [tailSeconds] [program]
//   render_midi --sixteen-voices output.wav [sampleRate] [blockSize]
//
// program picks a factory program (0-based) before the render; without it the
// instrument starts from its defaults. The second form plays a fixed phrase
// that keeps 16 voices sounding (free voice allocation, polyphony 16, every
// other setting and the effects at their defaults) and prints the whole
// instrument's real-time factor.

#include "processor/PvmsProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: render_midi input.mid output.wav [sampleRate=48000] [blockSize=512] [tailSeconds=2] [program]\n"
                 "       render_midi --sixteen-voices output.wav [sampleRate=48000] [blockSize=512]\n";
    return 2;
}

// Processor time of the calling thread: unlike the wall clock it leaves out
// time the thread waited for a core shared with other work.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

constexpr const char* sixteenVoicesOption = "--sixteen-voices";

// Four one-second chords of 16 low notes over two channels, each chord
// strummed over 75 ms and released as the next begins.
juce::MidiMessageSequence sixteenVoicePhrase()
{
    constexpr int chords = 4, voices = 16;
    constexpr double chordSeconds = 1.0, strumStep = 0.005;
    juce::MidiMessageSequence sequence;
    for (int chord = 0; chord < chords; ++chord)
        for (int i = 0; i < voices; ++i)
        {
            const int channel = 1 + i / 8, note = 40 + (i % 8) + 2 * (chord % 2);
            const double on = chord * chordSeconds + i * strumStep;
            sequence.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (80 + 3 * i)), on);
            sequence.addEvent (juce::MidiMessage::noteOff (channel, note), on + chordSeconds - 0.001);
        }
    sequence.updateMatchedPairs();
    sequence.sort();
    return sequence;
}

void setParameter (pg::PvmsProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// All tracks merged, with event times in seconds.
bool readMidi (const juce::File& file, juce::MidiMessageSequence& sequence)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return false;
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        sequence.addSequence (*midi.getTrack (t), 0.0);
    sequence.sort();
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const juce::ScopedJuceInitialiser_GUI juceInit;
    const bool phrase = std::strcmp (argv[1], sixteenVoicesOption) == 0;
    const juce::File input = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const double sampleRate = argc > 3 ? std::atof (argv[3]) : 48000.0;
    const int blockSize = argc > 4 ? std::max (1, std::atoi (argv[4])) : 512;
    const double tailSeconds = phrase ? 1.0 : (argc > 5 ? std::max (0.0, std::atof (argv[5])) : 2.0);
    const int program = ! phrase && argc > 6 ? std::atoi (argv[6]) : -1;
    if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0))
        return usage();

    juce::MidiMessageSequence sequence;
    if (phrase)
        sequence = sixteenVoicePhrase();
    else if (! readMidi (input, sequence))
    {
        std::cerr << "could not read MIDI file " << input.getFullPathName() << "\n";
        return 1;
    }

    pg::PvmsProcessor processor;
    if (program >= 0)
    {
        if (program >= processor.getNumPrograms())
            return usage();
        processor.applyFactoryPreset (program);
    }
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    if (phrase)
    {
        setParameter (processor, "allocationMode", 2.0f); // free voices
        setParameter (processor, "polyphony", 4.0f);      // the choice "16"
    }
    processor.prepareToPlay (sampleRate, blockSize);

    output.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (output.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }
    stream.release(); // the writer owns the stream now

    const double endTime = sequence.getEndTime() + tailSeconds;
    const auto totalSamples = (std::int64_t) std::ceil (endTime * sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    double renderSeconds = 0.0, threadSeconds = 0.0;
    int mostVoices = 0;

    for (std::int64_t start = 0; start < totalSamples; start += blockSize)
    {
        const int n = (int) std::min<std::int64_t> (blockSize, totalSamples - start);
        midi.clear();
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto at = (std::int64_t) std::floor (message.getTimeStamp() * sampleRate);
            if (at >= start + n)
                break;
            midi.addEvent (message, (int) std::max<std::int64_t> (0, at - start));
            ++nextEvent;
        }

        buffer.setSize (2, n, false, false, true);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuSeconds();
        processor.processBlock (buffer, midi);
        renderSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        threadSeconds += threadCpuSeconds() - c0;
        mostVoices = std::max (mostVoices, processor.getEngine().getLiveCount());
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    const double audioSeconds = (double) totalSamples / sampleRate;
    if (phrase)
        std::cout << "sixteen voices, mode kernel " << pg::modeKernelName (processor.getEngine().getModeKernel())
                  << ", most voices sounding " << mostVoices << "\n";
    std::cout << "rendered " << audioSeconds << " s at " << sampleRate << " Hz in blocks of " << blockSize
              << ": real-time factor " << (renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0)
              << " (by the rendering thread's processor time " << (threadSeconds > 0.0 ? audioSeconds / threadSeconds : 0.0)
              << ")\n";
    return 0;
}
