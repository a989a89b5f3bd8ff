#include "PanelTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

using pg::test::DesktopPanelTest;
using pg::test::PanelTest;

// Opening the browser takes a snapshot; selections apply at once; closing the
// editor while browsing puts the snapshot back, like the browser's cancel.
TEST_F (PanelTest, ClosingTheEditorWhileBrowsingRestoresTheState)
{
    setParameter ("decay", 6.0f);
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    panel().onFactoryPresetClicked();
    ASSERT_TRUE (panel().getPresetBrowser().isVisible());
    for (int program : { 3, 7, 11 })
    {
        panel().onBrowserSelect (program);
        EXPECT_EQ (processor->currentPresetIndex.load(), program);
    }

    closeEditor();
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, before);
}

TEST_F (PanelTest, ConfirmKeepsTheSelectionAndCancelRestores)
{
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    panel().onFactoryPresetClicked();
    panel().onBrowserSelect (5);
    panel().onBrowserLoad (5);
    EXPECT_FALSE (panel().getPresetBrowser().isVisible());
    EXPECT_EQ (processor->currentPresetIndex.load(), 5);
    closeEditor();
    EXPECT_EQ (processor->currentPresetIndex.load(), 5);

    openEditor();
    juce::MemoryBlock confirmed;
    processor->getStateInformation (confirmed);
    panel().onFactoryPresetClicked();
    panel().onBrowserSelect (9);
    panel().onBrowserPreview (9);
    EXPECT_TRUE (processor->isAuditionPlaying() || processor->getCurrentProgram() == 9);
    panel().getPresetBrowser().cancel();
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, confirmed);
}

// A custom sound (a preset file, program -1) is not taken for a factory
// program: the browser opens with nothing selected and names the sound, and
// Confirm keeps it; a selection then confirmed applies as before.
TEST_F (PanelTest, ConfirmOnACustomSoundKeepsIt)
{
    setParameter ("decay", 6.0f);
    ASSERT_TRUE (base.createDirectory());
    ASSERT_TRUE (processor->savePresetFile (base.getChildFile ("My Sound.pvg")).wasOk());
    ASSERT_EQ (processor->currentPresetIndex.load(), -1);
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    auto& browser = panel().getPresetBrowser();
    panel().onFactoryPresetClicked();
    ASSERT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getSelectedEntry(), nullptr);
    EXPECT_EQ (browser.currentSoundName, "My Sound");
    browser.confirm();
    EXPECT_FALSE (browser.isVisible());
    EXPECT_TRUE (panel().getStateSnapshot().isEmpty());
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (processor->getCurrentPresetName(), "My Sound");

    panel().onFactoryPresetClicked();
    browser.selectRow (browser.findRow (0, 0));
    ASSERT_EQ (browser.getSelectedProgram(), 0);
    EXPECT_EQ (processor->currentPresetIndex.load(), 0);
    browser.confirm();
    EXPECT_EQ (processor->currentPresetIndex.load(), 0);
    EXPECT_NE (processor->parameters.getRawParameterValue ("decay")->load(), 6.0f);
}

// The timer repaints the page when something it paints changed, not on
// every tick, and never while an overlay covers it (that would repaint the
// full-size overlay too); the browser repaints its own parts.
TEST_F (DesktopPanelTest, TimerRepaintsThePageOnlyForChanges)
{
    // The panel's repaint requests (its own and its children's) are logged as
    // they are made, so a tick's are known when it returns, and the window
    // system's own exposures, which may come in at any time, are not counted.
    std::vector<pg::test::RepaintLog*> logs;
    auto* log = new pg::test::RepaintLog (panel(), logs);
    panel().setCachedComponentImage (log); // the panel owns it
    const juce::Rectangle<int> corner (0, 0, 10, 10); // away from the fretboard and the plot

    const auto ticksRepaint = [this, log, corner] (const std::function<void()>& change)
    {
        panel().timerCallback(); // what changed before is repainted first
        log->areas.clear();
        change();
        for (int i = 0; i < 3; ++i)
            panel().timerCallback();
        return std::count_if (log->areas.begin(), log->areas.end(),
                              [corner] (const juce::Rectangle<int>& area) { return area.intersects (corner); });
    };

    EXPECT_EQ (ticksRepaint ([] {}), 0);
    EXPECT_GT (ticksRepaint ([this] { processor->setKeySwitch (0, 30); }), 0);
    panel().onMainTabClicked (3);
    panel().onFxSectionClicked (5);
    EXPECT_GT (ticksRepaint ([this] { processor->peakLevel = 0.5f; }), 0);

    panel().onFactoryPresetClicked();
    EXPECT_EQ (ticksRepaint ([this] { processor->peakLevel = 0.25f; }), 0);
    panel().setCachedComponentImage (nullptr);
}

// Host automation and preset loads reach the handlers synchronously through
// the attachments; the page follows at once, and nothing runs once closing starts.
TEST_F (PanelTest, HandlersFollowHostChangesSynchronously)
{
    showPage (1);
    setParameter ("stringCount", 4.0f);
    EXPECT_TRUE (control ("pg-wound3-control").isVisible());
    EXPECT_FALSE (control ("pg-wound4-control").isVisible());

    showPage (2, 0);
    setParameter ("articulationMode", 1.0f);
    EXPECT_TRUE (control ("pg-articulationSplit-control").isVisible());

    showPage (1);
    processor->applyFactoryPreset (0);
    EXPECT_EQ (control ("pg-wound5-control").isVisible(), processor->getStringCount() > 5);
}

// The editor opened and closed many times while another thread renders:
// nothing crashes, no editor note is left sounding, nothing leaks (the leak
// detector would fail the run at exit).
TEST_F (PanelTest, OpenAndCloseWhileRendering)
{
    closeEditor();
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([this, &running, &blocks]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            processor->processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        openEditor();
        panel().timerCallback();
        // A fretboard note held as the window closes (the timer would end it, as no real button is down).
        auto& fretboard = panel().getFretboard();
        fretboard.setBounds (30, 150, 940, 180);
        const juce::Point<float> onString (400.0f, 90.0f);
        fretboard.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onString, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
                                               0.0f, 0.0f, 0.0f, 0.0f, &fretboard, &fretboard, juce::Time::getCurrentTime(),
                                               onString, juce::Time::getCurrentTime(), 1, false));
        ASSERT_NE (fretboard.getNoteId(), 0u);
        // Closing mid-preview too, with the browser open or not (the last round previews).
        if (i % 4 == 1)
            panel().onFactoryPresetClicked();
        if (i % 2 == 1)
            panel().onBrowserPreview (2);
        closeEditor();
    }

    // A few blocks rendered after the last close.
    for (const int target = blocks.load() + 4; blocks.load() < target;)
        std::this_thread::yield();
    running = false;
    audio.join();

    // Past the pick lead and the latency of the last strike: no editor note is still held.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
        processor->processBlock (buffer, midi);

    for (const auto& voice : processor->voiceDisplays)
        EXPECT_FALSE (voice.held.load());
    EXPECT_FALSE (processor->isAuditionPlaying());
}

} // namespace
