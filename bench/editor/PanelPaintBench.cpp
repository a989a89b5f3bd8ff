// The editor panel's paint at 1x and 2x, its 33 ms timer tick, and the
// editor open in a window: the open editor's message-thread cost, at rest and
// while a chord rings.
// Run under a display (Xvfb), pinned to one core.
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"
#include "WindowManagerAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace juce
{
// The Linux message loop's single step (this program has no modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

struct OpenEditor
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    OpenEditor()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        editor.reset (processor.createEditor());
    }

    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    pg::ui::PvmsPanel& panel() { return dynamic_cast<pg::ui::PvmsEditor&> (*editor).getPanel(); }

    // One block of audio, starting a held chord when asked: the fretboard
    // shows its voices while they ring.
    void render (bool startChord = false)
    {
        juce::MidiBuffer midi;

        if (startChord)
            for (int note : { 40, 47, 52, 56, 59, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    pg::PvmsProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

// The audio thread of a host: blocks at their real pace while it lives, the
// first one starting a chord that then rings.
class RingingChord
{
public:
    explicit RingingChord (OpenEditor& openEditor)
        : thread ([this, &openEditor]
        {
            const auto period = std::chrono::duration<double> (OpenEditor::blockSize / OpenEditor::sampleRate);
            auto next = std::chrono::steady_clock::now();
            openEditor.render (true);

            while (running.load())
            {
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
                openEditor.render();
            }
        })
    {
    }

    ~RingingChord()
    {
        running = false;
        thread.join();
    }

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

void paintPanel (benchmark::State& state)
{
    OpenEditor open;
    const float scale = (float) state.range (0);
    open.editor->setSize (juce::roundToInt (1000.0f * scale), juce::roundToInt (660.0f * scale));
    open.panel().onMainTabClicked ((int) state.range (1));
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (500, 330));
    }
}

// One tick of the 33 ms timer on a page (0 to 3), at rest or while a chord
// rings (the audio between ticks is not timed).
void timerTick (benchmark::State& state)
{
    OpenEditor open;
    open.panel().onMainTabClicked ((int) state.range (0));
    const bool ringing = state.range (1) != 0;

    if (ringing)
        open.render (true);

    for (auto _ : state)
    {
        if (ringing)
        {
            state.PauseTiming();
            open.render();
            state.ResumeTiming();
        }

        open.panel().timerCallback();
    }
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The editor open in a window for a second of its own timer and repaints, at
// 1x or 2x, on a page (0 to 3) or with the preset browser open over it (4),
// at rest or while a chord rings: the message thread's CPU time over the wall
// time is its share of one core.
void openEditorOnScreen (benchmark::State& state)
{
    constexpr int browserShown = 4;
    OpenEditor open;
    const int scale = (int) state.range (0);
    open.editor->setSize (1000 * scale, 660 * scale);
    open.editor->addToDesktop (0);
    open.editor->setVisible (true);

    if (state.range (1) == browserShown)
        open.panel().onFactoryPresetClicked();
    else
        open.panel().onMainTabClicked ((int) state.range (1));

    std::unique_ptr<RingingChord> chord;
    if (state.range (2) != 0)
        chord = std::make_unique<RingingChord> (open);

    // The message loop as a program runs it: asleep until a message comes
    // (the timer's come every 33 ms), so that only the editor's work counts.
    const auto runFor = [] (double milliseconds)
    {
        const double until = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < until)
            juce::dispatchNextMessageOnSystemQueue (false);
    };

    runFor (300); // the new window's first exposures

    for (auto _ : state)
    {
        const double cpuStart = threadCpuSeconds();
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        runFor (1000.0);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
        state.counters["coreShare"] = (threadCpuSeconds() - cpuStart) / wall;
    }
}

} // namespace

BENCHMARK (openEditorOnScreen)
    ->ArgNames ({ "scale", "page", "chord" })
    ->ArgsProduct ({ { 1, 2 }, { 0, 1, 2, 3, 4 }, { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (paintPanel)->ArgNames ({ "scale", "page" })->ArgsProduct ({ { 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMillisecond);
BENCHMARK (timerTick)->ArgNames ({ "page", "chord" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    pg::test::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
