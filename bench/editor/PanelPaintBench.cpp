// The editor panel's paint at 1x and 2x, and one whole 33 ms timer tick with
// the paint it causes at 1x: the open editor's message-thread cost per frame
// (its share of one core is the time over the 33 ms frame).
// Run under a display (Xvfb), pinned to one core.
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"
#include "WindowManagerAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <memory>

namespace juce
{
// The Linux message loop's single step (this program has no modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

struct OpenEditor
{
    OpenEditor()
    {
        processor.prepareToPlay (48000.0, 256);
        editor.reset (processor.createEditor());
    }

    ~OpenEditor() { processor.editorBeingDeleted (editor.get()); }

    pg::ui::PvmsPanel& panel() { return dynamic_cast<pg::ui::PvmsEditor&> (*editor).getPanel(); }

    pg::PvmsProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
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

void timerTickAndPaint (benchmark::State& state)
{
    OpenEditor open;
    juce::Image image (juce::Image::ARGB, 1000, 660, true);

    for (auto _ : state)
    {
        open.panel().timerCallback();
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (500, 330));
    }
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The editor open in a window for a second of its own timer and repaints, at
// 1x or 2x, with the page shown or the preset browser open over it: the
// message thread's CPU time over the wall time is its share of one core.
void openEditorOnScreen (benchmark::State& state)
{
    OpenEditor open;
    const int scale = (int) state.range (0);
    open.editor->setSize (1000 * scale, 660 * scale);
    open.editor->addToDesktop (0);
    open.editor->setVisible (true);

    if (state.range (1) != 0)
        open.panel().onFactoryPresetClicked();

    const auto runFor = [] (double milliseconds)
    {
        const double until = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < until)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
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

BENCHMARK (openEditorOnScreen)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (paintPanel)->ArgsProduct ({ { 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMillisecond);
BENCHMARK (timerTickAndPaint)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    pg::test::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
