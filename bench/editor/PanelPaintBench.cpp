// The editor panel's paint at 1x and 2x, and one whole 33 ms timer tick with
// the paint it causes at 1x: the open editor's message-thread cost per frame
// (its share of one core is the time over the 33 ms frame).
// Run under a display (Xvfb), pinned to one core.
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

} // namespace

BENCHMARK (paintPanel)->ArgsProduct ({ { 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMillisecond);
BENCHMARK (timerTickAndPaint)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
