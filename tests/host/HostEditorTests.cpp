#include "VstHost.h"

#include <gtest/gtest.h>

#include "ScreenPointer.h"
#include "WaitUntil.h"

#include <mutex>
#include <vector>

using namespace pg::test;

namespace
{

// What the host hears about parameter edits, in order.
struct EditRecorder : juce::AudioProcessorListener
{
    struct Edit
    {
        char kind; // 'b' begin, 'v' value, 'e' end
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add ({ 'v', index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ 'b', index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ 'e', index, 0.0f }); }

    void add (Edit edit)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        edits.push_back (edit);
    }

    std::vector<Edit> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (edits, {});
    }

    // The edits of one parameter up to the end of its gesture. Pointer events
    // reach the editor through the X server and the message loop, late on a
    // loaded machine, so this waits for the gesture to end.
    std::vector<Edit> takeGesture (int index)
    {
        std::vector<Edit> mine;
        waitUntil ([&]
        {
            for (const auto& e : take())
                if (e.index == index)
                    mine.push_back (e);
            return ! mine.empty() && mine.back().kind == 'e';
        }, [] { pumpMessages (20); });
        return mine;
    }

    std::mutex mutex;
    std::vector<Edit> edits;
};

int parameterIndex (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p->getParameterIndex();
    return -1;
}

// The host-side window of the plug-in's editor, shown at a known place on the screen.
struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (600);
    }

    ~OpenWindow()
    {
        if (editor != nullptr)
            editor->getAudioProcessor()->editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (100);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The Brightness knob's face on the BASIC page, in design (and 1x window) units.
const juce::Point<int> brightnessKnob { 92, 526 };

std::vector<float> allValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}

} // namespace

// The editor opened through the real VST3 path: a knob dragged with the
// pointer reaches the host as one begin, values, end gesture; host automation
// moves the knob, so the next drag starts where the host put it; closing and
// reopening the editor keeps every value.
TEST (Vst3HostEditor, KnobGesturesAutomationAndReopening)
{
    ScreenPointer pointer ([] (int ms) { pumpMessages (ms); });
    if (! pointer.isAvailable())
        GTEST_SKIP() << "no X server with the test extension";

    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    EditRecorder recorder;
    plugin->addListener (&recorder);
    const int brightness = parameterIndex (*plugin, "Brightness");
    ASSERT_GE (brightness, 0);
    auto* parameter = plugin->getParameters()[brightness];
    const float before = parameter->getValue();

    {
        OpenWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (window.editor->getWidth(), 1000);
        EXPECT_EQ (window.editor->getHeight(), 660);
        recorder.take();

        const auto origin = window.editor->getScreenPosition();
        pointer.drag (origin + brightnessKnob, origin + brightnessKnob - juce::Point<int> (0, 40));

        const auto mine = recorder.takeGesture (brightness);
        ASSERT_GE (mine.size(), 3u);
        EXPECT_EQ (mine.front().kind, 'b');
        EXPECT_EQ (mine.back().kind, 'e');
        for (size_t i = 1; i + 1 < mine.size(); ++i)
            EXPECT_EQ (mine[i].kind, 'v') << i;
        EXPECT_GT (parameter->getValue(), before + 0.05f);

        // Host automation moves the knob: a small drag now continues from the automated value.
        parameter->setValueNotifyingHost (0.2f);
        pumpMessages (200);
        recorder.take();
        pointer.drag (origin + brightnessKnob, origin + brightnessKnob - juce::Point<int> (0, 3));
        recorder.takeGesture (brightness);
        EXPECT_NEAR (parameter->getValue(), 0.2f, 0.05f);
    }

    const auto values = allValues (*plugin);
    {
        OpenWindow window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (allValues (*plugin), values);
    }
    EXPECT_EQ (allValues (*plugin), values);
    plugin->removeListener (&recorder);
}
