// Renders a standard MIDI file through the whole instrument into a 24-bit WAV
// and prints the real-time factor, so the chain can be heard and timed
// without a host.
//
//   render_midi input.mid output.wav [sampleRate] [blockSize] [tailSeconds] [program]
//
// program picks a factory program (0-based) before the render; without it the
// instrument starts from its defaults.

#include "processor/PvmsProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: render_midi input.mid output.wav [sampleRate=48000] [blockSize=512] [tailSeconds=2] [program]\n";
    return 2;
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
    const juce::File input = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const double sampleRate = argc > 3 ? std::atof (argv[3]) : 48000.0;
    const int blockSize = argc > 4 ? std::max (1, std::atoi (argv[4])) : 512;
    const double tailSeconds = argc > 5 ? std::max (0.0, std::atof (argv[5])) : 2.0;
    const int program = argc > 6 ? std::atoi (argv[6]) : -1;
    if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0))
        return usage();

    juce::MidiMessageSequence sequence;
    if (! readMidi (input, sequence))
    {
        std::cerr << "could not read MIDI file " << input.getFullPathName() << "\n";
        return 1;
    }

    pg::PvmsProcessor processor;
    if (program >= 0)
    {
        if (program >= processor.getNumPrograms())
            return usage();
        processor.setCurrentProgram (program);
    }
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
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
    double renderSeconds = 0.0;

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
        processor.processBlock (buffer, midi);
        renderSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }

    const double audioSeconds = (double) totalSamples / sampleRate;
    std::cout << "rendered " << audioSeconds << " s at " << sampleRate << " Hz in blocks of " << blockSize
              << ": real-time factor " << (renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0) << "\n";
    return 0;
}
