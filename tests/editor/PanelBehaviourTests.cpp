/*
 * Drives the editor panel by calling its handlers directly, then compares the processor's values
 * with what the controls show. Changes travel both ways: typed or clicked input has to reach the
 * processor, and values set on the processor have to reach the controls, in several tests through
 * a timerCallback() made by hand instead of waiting for the timer. The processor keeps its values
 * while the editor is closed and reopened, which some tests rely on. Tests that need real keyboard
 * focus or a real pointer use the desktop fixture and pump messages until the state arrives.
 * Drawing is checked by painting into an image and sampling pixels.
 */
#include "PanelTestSupport.h"

#include "editor/EditorPalette.h"
#include "ScreenPointer.h"

namespace
{

using pg::test::PanelTest;

// The cast is to a reference, so a component of another type throws std::bad_cast and fails the
// test at the lookup instead of handing back a null pointer.
juce::TextEditor& textEditor (juce::Component& c) { return dynamic_cast<juce::TextEditor&> (c); }

// A new editor shows the processor's values at once, without loading a profile.
TEST_F (PanelTest, NewEditorShowsTheCurrentValues)
{
    // The values are set while no editor exists, so the controls can get them only from what the
    // new editor reads as it opens.
    closeEditor();
    processor->selectGuitarModel (3);
    processor->selectGuitarRange (2);
    processor->setKeySwitch (4, 30);
    // Taken after the edits above, so the modified flag starts out false; it must still be false
    // once the editor has opened.
    processor->capturePresetBaseline();
    openEditor();

    // Item ids are one above the parameter's index, because a JUCE ComboBox uses id 0 for "nothing
    // selected": model 3 is id 4 and range 2 is id 3.
    EXPECT_EQ (choiceBox ("pg-guitarModel-control").getSelectedId(), 4);
    EXPECT_EQ (choiceBox ("pg-guitarRange-control").getSelectedId(), 3);
    EXPECT_FALSE (processor->isPresetModified());
    EXPECT_EQ (textEditor (control ("Random seed")).getText(), juce::String ((int) processor->getParameterValue ("seed")));

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (textEditor (control ("pg-keyswitch-" + juce::String (i))).getText(),
                   juce::String (processor->getKeySwitch (i)));
}

// The About panel's build lines: the version, the build time and this system with the wrapper.
TEST_F (PanelTest, AboutPanelShowsTheBuild)
{
    const auto& content = panel().getAboutPanel().getContent();
    // A literal, so it has to change together with the program's version. The platform text below
    // likewise expects a Linux build.
    EXPECT_EQ (content.versionText, "0.12.0");
    EXPECT_EQ (content.buildText, pg::ui::getBuildTimeText());
    EXPECT_EQ (content.platformText, "Linux / " + pg::ui::getWrapperName (processor->wrapperType));
}

// Index 0 is the thickest string and the caption shows stringCount minus the index: with six
// strings, index 0 reads 6 and index 4 reads 2.
TEST_F (PanelTest, WoundCaptionsNumberTheStringsFromTheThickest)
{
    const char* expected[] { "6 / Wound", "5 / Wound", "4 / Wound", "3 / Plain", "2 / Plain", "1 / Plain" };
    setParameter ("stringCount", 6.0f);
    for (int i = 0; i < 3; ++i)
        setParameter ("wound" + juce::String (i), 1.0f);
    for (int i = 3; i < 6; ++i)
        setParameter ("wound" + juce::String (i), 0.0f);
    panel().timerCallback();

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (dynamic_cast<juce::Button&> (control ("pg-wound" + juce::String (i) + "-control")).getButtonText(),
                   expected[i]);

    // Clicking a wound button changes its parameter and its caption.
    dynamic_cast<juce::Button&> (control ("pg-wound4-control")).triggerClick();
    // triggerClick() posts the click as a message, so nothing has changed until the message loop
    // has run.
    EXPECT_TRUE (pg::test::runMessagesUntil ([this] { return processor->getParameterValue ("wound4") == 1.0f; }));
    EXPECT_EQ (dynamic_cast<juce::Button&> (control ("pg-wound4-control")).getButtonText(), "2 / Wound");
}

// A committed seed is brought into 1 to 999999 and the text is rewritten to match the stored
// value. Zero and an empty field both become 1.
TEST_F (PanelTest, SeedEntry)
{
    auto& seed = textEditor (control ("Random seed"));
    struct Case { const char* typed; int seed; };

    for (const auto& c : { Case { "0", 1 }, Case { "", 1 }, Case { "999999", 999999 }, Case { "1234", 1234 } })
    {
        // Set without notification, so the commit happens through the explicit onSeedCommitted()
        // call and not through a listener.
        seed.setText (c.typed, juce::dontSendNotification);
        panel().onSeedCommitted();
        EXPECT_EQ ((int) processor->getParameterValue ("seed"), c.seed) << c.typed;
        EXPECT_EQ (seed.getText(), juce::String (c.seed)) << c.typed;
    }

    // Escape drops the uncommitted 77 and puts back the stored seed. That is 1234 because it was
    // the last case in the loop above, so the order of the cases matters.
    seed.setText ("77", juce::dontSendNotification);
    panel().onSeedEscape();
    EXPECT_EQ (seed.getText(), "1234");
    EXPECT_EQ ((int) processor->getParameterValue ("seed"), 1234);

    for (int i = 0; i < 20; ++i)
    {
        panel().onNewSeedClicked();
        const int value = (int) processor->getParameterValue ("seed");
        EXPECT_GE (value, 1);
        EXPECT_LE (value, 999999);
        EXPECT_EQ (seed.getText(), juce::String (value));
    }

    // A host change shows at once.
    setParameter ("seed", 4321.0f);
    EXPECT_EQ (seed.getText(), "4321");
}

// The typed 45 ends as 39, a note slot 5 already holds. Two slots must not share a note, so slot 5
// receives slot 2's former one, and both text fields have to show the exchange.
TEST_F (PanelTest, KeySwitchEntrySwapsSlots)
{
    processor->setKeySwitch (5, 39);
    const int oldSlot2 = processor->getKeySwitch (2);
    auto& editor2 = textEditor (control ("pg-keyswitch-2"));
    editor2.setText ("45", juce::dontSendNotification);
    panel().onKeySwitchCommitted (2);

    EXPECT_EQ (processor->getKeySwitch (2), 39);
    EXPECT_EQ (processor->getKeySwitch (5), oldSlot2);
    EXPECT_EQ (editor2.getText(), "39");
    EXPECT_EQ (textEditor (control ("pg-keyswitch-5")).getText(), juce::String (oldSlot2));

    // This text is not committed, so Escape has to restore the field from slot 0's stored note.
    textEditor (control ("pg-keyswitch-0")).setText ("x", juce::dontSendNotification);
    panel().onKeySwitchEscape();
    EXPECT_EQ (textEditor (control ("pg-keyswitch-0")).getText(), juce::String (processor->getKeySwitch (0)));
}

using DesktopPanel = pg::test::DesktopPanelTest;

// A control's tooltip appears once the pointer rests on it, not before.
TEST_F (DesktopPanel, TooltipsAppearAfterThePointerRests)
{
    // The pointer is given a way to run messages while it waits, so the panel can react to the
    // movement in the meantime.
    pg::test::ScreenPointer pointer ([] (int ms) { pg::test::runMessagesFor (ms); });
    if (! pointer.isAvailable())
        GTEST_SKIP() << "no X server with the test extension";

    // Tips show only while the program is in front.
    editor->toFront (true);
    ASSERT_TRUE (pg::test::runMessagesUntil ([] { return juce::Process::isForegroundProcess(); }));
    auto& strum = control ("pg-strumMode-control");
    const auto centre = strum.getScreenBounds().getCentre();
    pointer.move (centre - juce::Point<int> (30, 0));
    pointer.move (centre);
    // The pointer has reached the control: no tip yet.
    ASSERT_TRUE (pg::test::runMessagesUntil ([&strum]
    { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &strum; }));
    // Checked as soon as the control is under the pointer, before the tooltip's delay can have
    // passed.
    EXPECT_FALSE (panel().getTooltipWindow().isVisible());
    // It comes after its delay, on the tooltip window's own timer.
    EXPECT_TRUE (pg::test::runMessagesUntil ([this] { return panel().getTooltipWindow().isVisible(); }));
    pointer.move ({ 5, 5 });
}

// The editor being typed into is never rewritten by the timer or the host.
TEST_F (DesktopPanel, FocusedEditorsKeepWhatIsTyped)
{
    // The key switch fields must be showing before one can take the keyboard focus, hence the tab
    // and sub-tab first.
    panel().onMainTabClicked (2);
    panel().onPerformanceSubTabClicked (1);

    auto& keys = textEditor (control ("pg-keyswitch-1"));
    keys.grabKeyboardFocus();
    ASSERT_TRUE (pg::test::runMessagesUntil ([&keys] { return keys.hasKeyboardFocus (true); }));
    keys.setText ("2", juce::dontSendNotification);
    // Changing another slot gives the timer something to refresh: slot 3 must show 20 while the
    // focused slot 1 keeps its half-typed "2".
    processor->setKeySwitch (3, 20);
    panel().timerCallback();
    EXPECT_EQ (keys.getText(), "2");
    EXPECT_EQ (textEditor (control ("pg-keyswitch-3")).getText(), "20");

    panel().onPerformanceSubTabClicked (0);
    auto& seed = textEditor (control ("Random seed"));
    seed.grabKeyboardFocus();
    ASSERT_TRUE (pg::test::runMessagesUntil ([&seed] { return seed.hasKeyboardFocus (true); }));
    seed.setText ("55", juce::dontSendNotification);
    // The same kind of host change rewrites the field in SeedEntry; here focus holds it back.
    setParameter ("seed", 999.0f);
    EXPECT_EQ (seed.getText(), "55");
}

TEST_F (PanelTest, ModelArrowsWrapAndTypeLoadsItsRange)
{
    // Model 5 is the last, so next wraps to 0 and previous returns to 5.
    processor->selectGuitarModel (5);
    panel().onNextModelClicked();
    EXPECT_EQ ((int) processor->getParameterValue ("guitarModel"), 0);
    EXPECT_EQ (choiceBox ("pg-guitarModel-control").getSelectedId(), 1);
    panel().onPreviousModelClicked();
    EXPECT_EQ ((int) processor->getParameterValue ("guitarModel"), 5);
    EXPECT_EQ (choiceBox ("pg-guitarModel-control").getSelectedId(), 6);

    // The synchronous notification runs the change handler inside this call, so the parameter can
    // be read on the next line.
    choiceBox ("pg-guitarRange-control").setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) processor->getParameterValue ("guitarRange"), 2);
    EXPECT_EQ (choiceBox ("pg-guitarRange-control").getSelectedId(), 3);
}

// With Slap / Pop off its controls are dimmed, not disabled.
TEST_F (PanelTest, ArticulationControlsDimWhenOff)
{
    panel().onMainTabClicked (2);
    auto& mode = control ("pg-articulationMode-control");
    auto& slap = control ("pg-slapVelocity-control");

    setParameter ("articulationEnabled", 0.0f);
    panel().timerCallback();
    // JUCE stores a component's alpha in 8 bits, so it is compared as a whole step: 115 of 255,
    // about 0.45.
    EXPECT_EQ ((int) std::round (mode.getAlpha() * 255.0f), 115);
    EXPECT_EQ ((int) std::round (slap.getAlpha() * 255.0f), 115);
    EXPECT_TRUE (mode.isEnabled());

    setParameter ("articulationEnabled", 1.0f);
    panel().timerCallback();
    EXPECT_EQ (mode.getAlpha(), 1.0f);
    EXPECT_EQ (slap.getAlpha(), 1.0f);
}

// Switching tabs, opening About or the browser and changing the playing mode end a fretboard note.
TEST_F (PanelTest, PageChangesEndAFretboardNote)
{
    // Each action looks up panel() when it runs, so it reaches the editor reopened for its own
    // pass. The last one adds a case: changing a pickup type ends the note too.
    const std::vector<std::function<void()>> actions {
        [this] { panel().onMainTabClicked (1); },
        [this] { panel().onAboutClicked(); },
        [this] { panel().onFactoryPresetClicked(); },
        [this] { setParameter ("allocationMode", 2.0f); },
        [this] { setParameter ("pickupTypeBridge", 2.0f); },
    };

    for (size_t a = 0; a < actions.size(); ++a)
    {
        // A fresh editor keeps the page, About panel or browser left by the previous action out of
        // this pass.
        closeEditor();
        openEditor();
        auto& fretboard = panel().getFretboard();
        const juce::Point<float> onString (400.0f, 90.0f);
        fretboard.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onString,
                                               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, &fretboard, &fretboard, juce::Time::getCurrentTime(),
                                               onString, juce::Time::getCurrentTime(), 1, false));
        // Without this check a press that missed the strings would let the test pass, since no
        // gesture would be running afterwards either.
        ASSERT_TRUE (fretboard.isGestureRunning()) << a;
        actions[a]();
        EXPECT_FALSE (fretboard.isGestureRunning()) << a;
    }
}

// Octaves count from -1, so 127 is 10 * 12 + 7, which gives G9. Notes outside 0 to 127 have no
// name.
TEST (PanelTexts, NoteNamesAndPeakLevels)
{
    struct Note { int note; const char* name; };
    for (const auto& n : { Note { 60, "C4" }, Note { 61, "C#4" }, Note { 0, "C-1" }, Note { 127, "G9" }, Note { -1, "" },
                           Note { 128, "" } })
        EXPECT_EQ (pg::ui::noteName (n.note), n.name) << n.note;

    struct Peak { float peak; const char* text; };
    // The text is 20 * log10 (peak): 0.5 gives -6.02, shown as -6.0. A peak of 0.001 is -60 dB and
    // already reads as -inf, while 0.00102, at -59.83, still shows a number.
    for (const auto& p : { Peak { 0.0f, "-inf dB" }, Peak { 1.0f, "0.0 dB" }, Peak { 0.001f, "-inf dB" },
                           Peak { 0.00102f, "-59.8 dB" }, Peak { 0.5f, "-6.0 dB" } })
        EXPECT_EQ (pg::ui::peakText (p.peak), p.text) << p.peak;

    // "Mmm dd yyyy  hh:mm:ss", the day padded with a space.
    const auto build = pg::ui::getBuildTimeText();
    // Eleven characters of date, two spaces and eight of time.
    EXPECT_EQ (build.length(), 21);
    EXPECT_EQ (build.substring (11, 13), "  ");
    EXPECT_TRUE (juce::String ("JanFebMarAprMayJunJulAugSepOctNovDec").contains (build.substring (0, 3)));
}

// The panel's own drawing: background, header, page band and cards; with
// About open only the background and the header band.
TEST_F (PanelTest, PaintsBackgroundsHeaderAndCards)
{
    const auto paintPanelOnly = [this]
    {
        // Calling paint() directly leaves the child components out, so they cannot cover the
        // sampled points.
        return pg::test::drawInto (1000, 660, [this] (juce::Graphics& g) { panel().paint (g); });
    };

    auto image = paintPanelOnly();
    EXPECT_EQ (image.getPixelAt (300, 30), juce::Colour (0xff1f1f23u));
    EXPECT_EQ (image.getPixelAt (390, 50), juce::Colour (0xff18181bu));
    EXPECT_EQ (image.getPixelAt (5, 435), juce::Colour (0xff1b1f25u));
    EXPECT_EQ (image.getPixelAt (20, 600), juce::Colour (0xff25292fu));

    panel().onMainTabClicked (1);
    image = paintPanelOnly();
    EXPECT_EQ (image.getPixelAt (995, 285), juce::Colour (0xff202429u));

    panel().onAboutClicked();
    image = paintPanelOnly();
    for (auto [x, y] : { std::pair { 300, 30 }, std::pair { 500, 20 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (0xff1f1f23u));
    // The last two points showed a card and the page band before About opened; now they share the
    // plain background colour.
    for (auto [x, y] : { std::pair { 300, 300 }, std::pair { 20, 600 }, std::pair { 995, 285 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (0xff242831u));
}

// In Keyswitch allocation a technique note taken by a played string's key switch is greyed.
TEST_F (PanelTest, TechniqueTableGreysTakenNotes)
{
    setParameter ("stringCount", 6.0f);
    // All eight notes differ, so no slot asks for a note that an earlier one was given. Slots 0 to
    // 5 belong to the six played strings, slots 6 and 7 to none.
    const int notes[] { 8, 9, 20, 21, 22, 23, 10, 11 };
    for (int i = 0; i < 8; ++i)
        processor->setKeySwitch (i, notes[i]);
    panel().onMainTabClicked (2);
    panel().onPerformanceSubTabClicked (1);

    const auto entryHasColour = [this] (int entry, juce::Colour colour)
    {
        const auto image = pg::test::drawInto (1000, 660, [this] (juce::Graphics& g) { panel().paint (g); });
        // Entries lie in rows of five, 188 apart across and 45 down: entry 2 starts at (406, 515)
        // and entry 5 at (30, 560).
        const int o = 30 + 188 * (entry % 5), t = 515 + 45 * (entry / 5);
        // One pixel of exactly this colour is enough, so blended glyph edges do not matter. A
        // greyed entry has none in cyan.
        return pg::test::anyPixel (image, { o, t, 26, 30 }, [colour] (juce::Colour c) { return c == colour; });
    };

    setParameter ("allocationMode", 1.0f);
    EXPECT_FALSE (entryHasColour (0, pg::ui::cyanColour));
    EXPECT_FALSE (entryHasColour (1, pg::ui::cyanColour));
    EXPECT_TRUE (entryHasColour (2, pg::ui::cyanColour)); // slot 6 holds 10, beyond six strings
    EXPECT_TRUE (entryHasColour (5, pg::ui::cyanColour));

    // Slot 0 still holds its note, but outside Keyswitch allocation that no longer greys the
    // entry.
    setParameter ("allocationMode", 0.0f);
    EXPECT_TRUE (entryHasColour (0, pg::ui::cyanColour));
}

} // namespace
