/*
 * Drives the fretboard component with synthetic mouse events and checks the outcome in three
 * places: the component's own hover and note state, the processor's parameters, and the pixels it
 * paints. A press, drag or release only queues note events, so a test that reads the recorder must
 * first call run(), which renders audio until the processor has executed them. Pickup drags and
 * parameter edits are read back at once, without rendering. Pictures come from paint(), which
 * refreshes the component before drawing, so a change to parameters or voice displays shows up in
 * the next picture.
 */
#include "editor/EditorPalette.h"
#include "editor/StringArtwork.h"

#include "EditorTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include <thread>
#include <atomic>
#include <algorithm>

namespace
{

using pg::PerformanceEvent;
using pg::PvmsProcessor;
using pg::ui::StringArtwork;

// Collects the events the processor has executed, in order of arrival. The vector has no lock, so
// it fits only tests that render on their own thread; the test with a separate audio thread
// detaches it first.
struct Recorder : PvmsProcessor::EventListener
{
    void eventExecuted (const PerformanceEvent& event, std::uint64_t) override { events.push_back (event); }

    std::vector<PerformanceEvent> ofType (int type) const
    {
        std::vector<PerformanceEvent> out;
        for (const auto& e : events)
            if (e.type == type)
                out.push_back (e);
        return out;
    }

    std::vector<PerformanceEvent> events;
};

// Counts parameter notifications from the processor without telling parameters apart, so a test
// has to zero it after its own setup edits and before the gesture it measures.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0, changes = 0;
};

// The component is 940 x 180, so local points are design points.
class StringArtworkTest : public pg::test::EditorTest
{
protected:
    // The listener is attached before the fretboard exists, so no event of a test is missed. The
    // fixed size makes one local pixel equal one design unit, which the literal coordinates below
    // depend on.
    void SetUp() override
    {
        EditorTest::SetUp();
        processor = std::make_unique<PvmsProcessor>();
        processor->prepareToPlay (48000.0, 512);
        processor->setEventListener (&recorder);
        art = std::make_unique<StringArtwork> (*processor);
        art->setSize (940, 180);
    }

    void TearDown() override
    {
        // The fretboard goes first because it was built on a reference to the processor and still
        // queues a release for a sounding note when destroyed. The listener is detached before the
        // processor goes.
        art.reset();
        processor->setEventListener (nullptr);
        processor.reset();
        EditorTest::TearDown();
    }

    // Each event carries its own position as the mouse-down point as well, so its distance from
    // the drag start reads as zero. A gesture under test therefore has to remember its start from
    // mouseDown itself.
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, art.get(), art.get(),
                                 now, p, now, 1, false);
    }

    void press (float x, float y) { art->mouseDown (event ({ x, y })); }
    void drag (float x, float y) { art->mouseDrag (event ({ x, y })); }
    // The modifiers are empty because the button is already up when a release is delivered.
    void release (float x, float y) { art->mouseUp (event ({ x, y }, {})); }

    // Enough audio for every queued editor event to pass the scheduling lead.
    void run()
    {
        // Six blocks of 512 samples are 3072 samples, 64 ms at the 48 kHz set in SetUp.
        for (int i = 0; i < 6; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
    }

    // The board as the panel's timer would show it: refreshed, then painted.
    juce::Image paint() const
    {
        art->refresh();
        return pg::test::drawInto (940, 180, [this] (juce::Graphics& g) { art->paint (g); });
    }

    static bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        // Compares channel by channel and demands full opacity, so a transparent or half-blended
        // pixel never matches, whatever its colour values are.
        return a.getAlpha() == 255 && std::abs (a.getRed() - b.getRed()) <= tolerance
               && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    Recorder recorder;
    std::unique_ptr<PvmsProcessor> processor;
    std::unique_ptr<StringArtwork> art;
};

TEST_F (StringArtworkTest, ComponentIdentity)
{
    EXPECT_EQ (art->getComponentID(), "pg-fretboard");
    EXPECT_EQ (art->getName(), "Guitar fretboard");
    // Focus matters beyond the keyboard: losing it is one of the ways a held note is ended, and a
    // component that never takes focus would never be told that it lost it.
    EXPECT_TRUE (art->getWantsKeyboardFocus());
}

TEST_F (StringArtworkTest, FretAndStringGeometry)
{
    // The three values fit a string 876 units long starting at 44, with frets at 44 + 876 * (1 -
    // 2^(-fret/12)): fret 12 gives 44 + 438 = 482 and fret 24 gives 44 + 657 = 701.
    EXPECT_FLOAT_EQ (StringArtwork::fretX (0.0f), 44.0f);
    EXPECT_NEAR (StringArtwork::fretX (12.0f), 482.0f, 1e-3);
    EXPECT_NEAR (StringArtwork::fretX (24.0f), 701.0f, 1e-3);

    const float f4 = StringArtwork::fretX (4.0f), f5 = StringArtwork::fretX (5.0f);
    // With frets, a point between two of them plays the higher one, as a finger behind a fret
    // does: midway between 4 and 5 gives 5. A point exactly on fret 7 stays 7, left of the nut is
    // the open string, and past the last fret the result is held at 24.
    EXPECT_EQ (art->fretPositionAt (0.5f * (f4 + f5)), 5.0f);
    EXPECT_EQ (art->fretPositionAt (StringArtwork::fretX (7.0f)), 7.0f);
    EXPECT_EQ (art->fretPositionAt (30.0f), 0.0f);
    EXPECT_EQ (art->fretPositionAt (StringArtwork::fretX (24.0f) + 5.0f), 24.0f);

    processor->setParameterValue ("fretless", 1.0f);
    // x is about 236.4, three tenths of the way from fret 4 to fret 5. Fret spacing is not linear,
    // so the true position is about 4.29 and not exactly 4.3, hence the wider tolerance below. The
    // last check proves that no rounding took place.
    const float x = f4 + 0.3f * (f5 - f4);
    EXPECT_NEAR (art->fretPositionAt (x), StringArtwork::fretPositionFromX (x), 1e-5);
    EXPECT_NEAR (art->fretPositionAt (x), 4.3f, 0.05f);
    EXPECT_NE (art->fretPositionAt (x), std::round (art->fretPositionAt (x)));

    // String 0 is the lowest on screen; each next string lies 16 units higher.
    const float expected[] { 124, 108, 92, 76, 60, 44 };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (art->stringY (i), expected[i]);
}

TEST_F (StringArtworkTest, OneStringLiesMidwayAndCatchesTheWholeHeight)
{
    processor->setParameterValue ("stringCount", 1.0f);
    // 84 is the middle between the outer strings of the six-string layout, (124 + 44) / 2.
    EXPECT_FLOAT_EQ (art->stringY (0), 84.0f);

    // The outer two heights are 50 units away from the string, yet still pick it.
    for (float y : { 34.0f, 60.0f, 134.0f })
    {
        art->mouseMove (event ({ 300.0f, y }, {}));
        EXPECT_EQ (art->getHoverString(), 0) << y;
    }
}

TEST_F (StringArtworkTest, HoverPicksStringsHandlesAndBodies)
{
    const float f4 = StringArtwork::fretX (4.0f), f5 = StringArtwork::fretX (5.0f);
    // y = 77 is one unit off string 3 at 76, so this also shows that the nearest string is taken
    // without an exact hit.
    art->mouseMove (event ({ 0.5f * (f4 + f5), 77.0f }, {}));
    EXPECT_EQ (art->getHoverString(), 3);
    EXPECT_EQ (art->getHoverFret(), 5.0f);
    EXPECT_EQ (art->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    // Pickup positions are fractions of the string length measured back from its far end at 44 +
    // 876 = 920: 920 - 0.1 * 876 = 832.4 and 920 - 0.22 * 876 = 727.28.
    EXPECT_NEAR (art->pickupX (0), 832.4f, 1e-3);
    EXPECT_NEAR (art->pickupX (1), 727.28f, 1e-3);

    art->mouseMove (event ({ 832.0f, 21.0f }, {}));
    EXPECT_EQ (art->getHoverPickup(), 0);
    EXPECT_EQ (art->getHoverString(), -1);
    EXPECT_EQ (art->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    art->mouseMove (event ({ 727.0f, 145.0f }, {}));
    EXPECT_EQ (art->getHoverPickup(), 1);

    art->mouseMove (event ({ 727.0f, 76.0f }, {})); // the neck pickup's body over string 3
    EXPECT_EQ (art->getHoverPickup(), 1);
    EXPECT_EQ (art->getHoverString(), -1);

    // This height is exactly that of string 3, so it is the distance left of the nut alone that
    // leaves nothing hovered.
    art->mouseMove (event ({ 5.0f, 76.0f }, {}));
    EXPECT_EQ (art->getHoverPickup(), -1);
    EXPECT_EQ (art->getHoverString(), -1);
}

TEST_F (StringArtworkTest, SlantedAndSplitPickupOutlines)
{
    processor->setParameterValue ("pickupTypeBridge", 1.0f);
    const auto slanted = art->pickupOutline (0).getBounds();
    // The slant is 6 mm across six strings: the pole piece of string 5 stays at the pickup's
    // position and that of string 0 moves the full amount towards the nut. The outline must reach
    // more than 2 units past that pole piece.
    const float lean = art->metresToDesign (0.006f);
    EXPECT_NEAR (art->polePieceX (0, 5), art->pickupX (0), 1e-4);
    EXPECT_NEAR (art->polePieceX (0, 0), art->pickupX (0) - lean, 1e-4);
    EXPECT_LT (slanted.getX(), art->pickupX (0) - lean - 2.0f);

    processor->setParameterValue ("stringCount", 1.0f);
    const auto shifted = art->pickupOutline (0).getBounds();
    // With a single string the outline is centred halfway along the slant, so it shifts by 3 mm,
    // half of the 6 mm above.
    EXPECT_NEAR (shifted.getCentreX(), art->pickupX (0) - art->metresToDesign (0.003f), 1e-3);

    // A split coil on one string is one box, not a phantom second half.
    processor->setParameterValue ("pickupTypeBridge", 3.0f);
    const auto split = art->pickupOutline (0).getBounds();
    // The box is centred on the lone string at 84. A second half would move the centre or increase
    // the height.
    EXPECT_NEAR (split.getCentreY(), 84.0f, 1e-3);
    EXPECT_NEAR (split.getHeight(), 20.0f, 1e-3);
}

TEST_F (StringArtworkTest, OffPickupIsNeitherHitNorDrawnAndItsStringPlays)
{
    processor->setParameterValue ("pickupTypeNeck", 6.0f);
    art->mouseMove (event ({ 727.0f, 145.0f }, {}));
    EXPECT_EQ (art->getHoverPickup(), -1);

    const auto image = paint();
    // The rectangle surrounds the point where the neck pickup's handle is drawn when that pickup
    // is on, so even one pixel with some alpha means it was still painted.
    EXPECT_FALSE (pg::test::anyPixel (image, { 720, 142, 15, 7 }, [] (juce::Colour c) { return c.getAlpha() > 0; }));

    // Its body no longer catches a press: nothing starts and the cursor stays a crosshair.
    press (727.0f, 76.0f);
    EXPECT_FALSE (art->isGestureRunning());
    EXPECT_EQ (art->getHoverPickup(), -1);
    EXPECT_EQ (art->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    // The bridge pickup still is hit where it lies.
    art->mouseMove (event ({ 832.4f, 76.0f }, {}));
    EXPECT_EQ (art->getHoverPickup(), 0);
}

TEST_F (StringArtworkTest, PressStrikesDragSlidesAndReleaseReleases)
{
    const float f4 = StringArtwork::fretX (4.0f), f5 = StringArtwork::fretX (5.0f);
    press (0.5f * (f4 + f5), 92.0f);
    // The id is read while the note is held, because it returns to 0 on release and the tag is
    // needed afterwards to match the recorded events.
    const auto id = art->getNoteId();
    ASSERT_NE (id, 0u);
    EXPECT_EQ (art->getActiveString(), 2);

    // The x lies just behind fret 7, so the slide goes to 7. The height is nearest to string 5,
    // but a running note keeps the string it was struck on.
    drag (StringArtwork::fretX (7.0f) - 3.0f, 40.0f); // far off the string vertically
    EXPECT_EQ (art->getHoverString(), 2);
    release (StringArtwork::fretX (7.0f) - 3.0f, 40.0f);
    EXPECT_EQ (art->getNoteId(), 0u);
    run();

    const auto tag = PvmsProcessor::editorTag (id);
    const auto strikes = recorder.ofType (PerformanceEvent::stringStrike);
    ASSERT_EQ (strikes.size(), 1u);
    EXPECT_EQ (strikes[0].tag, tag);
    EXPECT_EQ (strikes[0].string, 2);
    EXPECT_EQ (strikes[0].fretPosition, 5.0f);
    // A mouse gives no usable pen pressure, so the strike has the default velocity.
    EXPECT_FLOAT_EQ (strikes[0].amount, 0.78f);

    const auto slides = recorder.ofType (PerformanceEvent::slideTag);
    // Exactly one slide is expected: the drag changed the fret from 5 to 7, and the release at the
    // same point must not add another.
    ASSERT_EQ (slides.size(), 1u);
    EXPECT_EQ (slides[0].tag, tag);
    EXPECT_EQ (slides[0].fretPosition, 7.0f);

    const auto releases = recorder.ofType (PerformanceEvent::releaseTag);
    ASSERT_EQ (releases.size(), 1u);
    EXPECT_EQ (releases[0].tag, tag);

    press (300.0f, 124.0f);
    // Ids keep rising from note to note, so a late event for the old note cannot be mistaken for
    // one that belongs to the new note.
    EXPECT_GT (art->getNoteId(), id);
}

TEST_F (StringArtworkTest, RightPressAndSecondPressStartNothing)
{
    art->mouseDown (event ({ 300.0f, 92.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (art->getNoteId(), 0u);

    press (300.0f, 92.0f);
    const auto id = art->getNoteId();
    // This point is on string 0, so a second strike would show up as a new id, another active
    // string and an additional recorded event.
    press (400.0f, 124.0f);
    EXPECT_EQ (art->getNoteId(), id);
    EXPECT_EQ (art->getActiveString(), 2);
    run();
    EXPECT_EQ (recorder.ofType (PerformanceEvent::stringStrike).size(), 1u);
}

TEST_F (StringArtworkTest, HidingLosingFocusOrATickWithoutAButtonReleasesTheNote)
{
    juce::Component parent;
    parent.setSize (940, 180);
    parent.addAndMakeVisible (*art);

    // Each entry ends a held note without a mouseUp. The third works because the synthetic press
    // holds down no real mouse button, which is the condition cancelGestureIfReleased looks for.
    const std::vector<std::function<void()>> endings {
        [this] { art->setVisible (false); },
        [this] { art->focusLost (juce::Component::focusChangedByMouseClick); },
        [this] { art->cancelGestureIfReleased(); },
        [&parent, this] { parent.removeChildComponent (art.get()); },
    };

    for (size_t i = 0; i < endings.size(); ++i)
    {
        // Puts back what the previous ending may have undone, a removal from the parent or a
        // hidden component, so that each pass starts from a visible fretboard and the order of the
        // endings does not matter.
        if (art->getParentComponent() == nullptr)
            parent.addAndMakeVisible (*art);
        art->setVisible (true);
        press (300.0f, 92.0f);
        ASSERT_NE (art->getNoteId(), 0u) << i;
        endings[i]();
        EXPECT_EQ (art->getNoteId(), 0u) << i;
    }

    run();
    // One release for each ending, so none is lost and none is sent twice, for example by a
    // removal that also changes focus or visibility.
    EXPECT_EQ (recorder.ofType (PerformanceEvent::releaseTag).size(), endings.size());
}

TEST_F (StringArtworkTest, PlaysAndPaintsWhileTheProcessorRendersOnAnotherThread)
{
    // The audio thread renders blocks on its own, as in a host, while the
    // message thread strikes, slides, releases, paints and moves pickups.
    processor->setEventListener (nullptr);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    float peak = 0.0f;   // the audio thread's own until it is joined
    bool finite = true;

    // Between this start and the join below there must be no fatal assertion: returning early
    // would destroy a thread that is still joinable, which terminates the process. The checks
    // therefore wait until after the join.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            processor->processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float v = buffer.getSample (c, i);
                    finite = finite && std::isfinite (v);
                    peak = std::max (peak, std::abs (v));
                }

            ++blocks;
        }
    });

    // Waits until the given number of further blocks has finished. One block may already be in
    // progress when this is called, so a count of 2 guarantees at least one block that began after
    // the call and could see what was just queued.
    auto waitForBlocks = [&blocks] (int count)
    {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    for (int i = 0; i < 24; ++i)
    {
        const float y = 28.0f + 16.0f * (float) (i % 6);
        press (StringArtwork::fretX ((float) (1 + i % 9)) - 4.0f, y);
        waitForBlocks (2);
        drag (StringArtwork::fretX ((float) (3 + i % 9)) - 4.0f, y);
        processor->setParameterValue ("pickup", 0.1f + 0.03f * (float) i);
        paint();
        waitForBlocks (2);
        release (StringArtwork::fretX ((float) (3 + i % 9)) - 4.0f, y);
    }

    waitForBlocks (8);
    stop = true;
    // The join also makes the plain variables peak and finite readable here, since the audio
    // thread's writes are complete and visible once it returns.
    audio.join();

    EXPECT_TRUE (finite);
    // Guards against passing on silence: the strikes must really have sounded while the two
    // threads ran side by side.
    EXPECT_GT (peak, 1.0e-4f);
}

TEST_F (StringArtworkTest, DestroyingTheFretboardReleasesItsNote)
{
    press (300.0f, 92.0f);
    const auto tag = PvmsProcessor::editorTag (art->getNoteId());
    art.reset();
    run();
    const auto releases = recorder.ofType (PerformanceEvent::releaseTag);
    ASSERT_EQ (releases.size(), 1u);
    EXPECT_EQ (releases[0].tag, tag);
}

TEST_F (StringArtworkTest, ARefusedStrikeLeavesNoGestureAndAFullQueueDropsEverything)
{
    // Tag 999 belongs to no held note; these slides only take up room, so that the strike that
    // follows finds no free place.
    for (int i = 0; i < PvmsProcessor::uiQueueSize; ++i)
        processor->slideUiNote (999, 1.0f); // fills the queue
    press (300.0f, 92.0f);
    EXPECT_EQ (art->getNoteId(), 0u);
    EXPECT_EQ (art->getActiveString(), -1);

    run();
    // Clears what the first half recorded, so the final check sees only the second strike.
    recorder.events.clear();
    press (300.0f, 92.0f);
    ASSERT_NE (art->getNoteId(), 0u);
    // The strike itself is already waiting in the queue, so this many slides overflow it and leave
    // no place for the release.
    for (int i = 0; i < PvmsProcessor::uiQueueSize; ++i)
        processor->slideUiNote (art->getNoteId(), 2.0f);
    art->cancelGesture(); // the release cannot be queued
    EXPECT_EQ (art->getNoteId(), 0u);
    run();
    // The strike had been queued before the overflow and still must not run. Its release was lost,
    // so executing it would leave a note sounding with nothing to end it.
    EXPECT_TRUE (recorder.ofType (PerformanceEvent::stringStrike).empty());
}

TEST_F (StringArtworkTest, VelocityFollowsValidPenPressure)
{
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (false, true, 0.6f), 0.78f);
    // A valid pressure below 0.1 is raised to 0.1, so a very light touch still sounds. The values
    // 0 and 1.5 are not clamped but count as no reading and give the default 0.78.
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (true, true, 0.05f), 0.1f);
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (true, true, 0.6f), 0.6f);
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (true, false, 0.6f), 0.78f);
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (true, true, 0.0f), 0.78f);
    EXPECT_FLOAT_EQ (StringArtwork::strikeVelocity (true, true, 1.5f), 0.78f);
}

TEST_F (StringArtworkTest, NoteIdsNeverZero)
{
    // The counter is shared by the whole process, so its value is saved here and put back at the
    // end. The checks in between are non-fatal, which means the restore is always reached.
    auto& counter = pg::ui::uiNoteIdCounter();
    const auto saved = counter.load();
    counter.store (std::numeric_limits<std::uint64_t>::max());
    // The stored value is handed out first and then advanced, so the largest id is still used.
    // Zero has to be skipped because getNoteId() returns it for "no note".
    EXPECT_EQ (pg::ui::nextUiNoteId(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ (pg::ui::nextUiNoteId(), 1u); // 0 skipped after the wrap
    EXPECT_EQ (pg::ui::nextUiNoteId(), 2u);
    counter.store (saved);
}

TEST_F (StringArtworkTest, DraggingPickupsKeepsTheirSpacingInOneGesture)
{
    GestureCounter gestures;
    processor->addListener (&gestures);

    struct Case
    {
        int neckType;
        float pressX, pressY, dragBy;
        const char* id;
        float expected;
    };
    // Pickups keep 0.025 of the string length between them: the bridge stops at 0.22 - 0.025 =
    // 0.195 and the neck at 0.1 + 0.025 = 0.125. Dragging 200 units moves a pickup by 200 / 876,
    // about 0.228, so without a limit the bridge would reach 0.328; with the neck off it stops at
    // 0.24.
    const Case cases[] {
        { 0, 832.4f, 21.0f, -200.0f, "pickup", 0.195f },     // stops short of the neck pickup
        { 6, 832.4f, 21.0f, -200.0f, "pickup", 0.24f },      // neck off: the range end
        { 0, 727.28f, 145.0f, 300.0f, "pickupNeck", 0.125f }, // stops beyond the bridge pickup
    };

    for (const auto& c : cases)
    {
        // Both positions are set again for every case, since the press points are the handles'
        // places at 0.1 and 0.22 and the previous drag moved one of them.
        processor->setParameterValue ("pickup", 0.1f);
        processor->setParameterValue ("pickupNeck", 0.22f);
        processor->setParameterValue ("pickupTypeNeck", (float) c.neckType);
        // Reset after the edits above, which may have been counted as changes too.
        gestures = {};

        press (c.pressX, c.pressY);
        EXPECT_TRUE (art->isGestureRunning());
        // Two drag steps inside one press show that the begin and end notifications frame the
        // whole movement, not each step.
        drag (c.pressX + c.dragBy * 0.5f, c.pressY);
        drag (c.pressX + c.dragBy, c.pressY);
        release (c.pressX + c.dragBy, c.pressY);

        EXPECT_NEAR (processor->getParameterValue (c.id), c.expected, 1e-4) << c.id << c.neckType;
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_GE (gestures.changes, 1);
        EXPECT_FALSE (art->isGestureRunning());
    }

    // The counter is a local object, so it must be unregistered before it goes out of scope.
    processor->removeListener (&gestures);
}

TEST_F (StringArtworkTest, APickupOutsideItsRangeMayStay)
{
    // The gap is only 0.01, under the spacing that drags normally keep. A drag of one unit towards
    // the neck would add about 0.0011, more than the tolerance below, so the check catches both
    // that move and a jump back to 0.195.
    processor->setParameterValue ("pickup", 0.21f);
    processor->setParameterValue ("pickupNeck", 0.22f);
    const float x = art->pickupX (0);
    press (x, 21.0f);
    drag (x - 1.0f, 21.0f);
    release (x - 1.0f, 21.0f);
    EXPECT_NEAR (processor->getParameterValue ("pickup"), 0.21f, 1e-4);
}

TEST_F (StringArtworkTest, PaintShowsBoardPickupsAndVoices)
{
    auto image = paint();
    EXPECT_TRUE (near (image.getPixelAt (44, 70), pg::ui::textColour, 10)); // the nut
    const int fret3 = juce::roundToInt (StringArtwork::fretX (3.0f));
    processor->setParameterValue ("fretless", 1.0f);
    // The strip covers heights 38 to 41, above the top string at 44, so only the fret itself can
    // differ between the two pictures.
    EXPECT_FALSE (pg::test::sameImage (image.getClippedImage ({ fret3 - 2, 38, 5, 4 }),
                                       paint().getClippedImage ({ fret3 - 2, 38, 5, 4 })));
    processor->setParameterValue ("fretless", 0.0f);

    // Handles: gold bridge above the strings, cyan neck below them.
    const auto bridgeHandle = image.getPixelAt (832, 21), neckHandle = image.getPixelAt (727, 145);
    EXPECT_GT (bridgeHandle.getRed(), bridgeHandle.getBlue() + 40);
    EXPECT_GT (neckHandle.getBlue(), neckHandle.getRed() + 40);

    // Six strings at their heights, nothing between them at fret 1's middle.
    const int sx = 60;
    for (int i = 0; i < 6; ++i)
        EXPECT_GT (image.getPixelAt (sx, (int) art->stringY (i)).getAlpha(), 0) << i;

    // Fills in a voice display by hand in place of a sounding note. The index is a voice slot and
    // is unrelated to the string, which is its own field.
    auto& voice = processor->voiceDisplays[5];
    voice.note = 64;
    voice.string = 2;
    voice.fretPosition = 5.0f;
    voice.level = 0.5f;
    voice.held = true;
    const int vx = juce::roundToInt (StringArtwork::fretX (5.0f)), vy = (int) art->stringY (2);
    // The earlier picture, taken before the voice was set, shows that the colour found next comes
    // from the marker and not from the board.
    EXPECT_FALSE (near (image.getPixelAt (vx, vy + 2), pg::ui::cyanColour));
    EXPECT_TRUE (near (paint().getPixelAt (vx, vy + 2), pg::ui::cyanColour));

    voice.held = false;
    EXPECT_TRUE (near (paint().getPixelAt (vx, vy + 2), pg::ui::goldColour));

    // A voice this quiet counts as silent and loses its marker, although its string and fret are
    // still filled in.
    voice.level = 0.00005f;
    EXPECT_FALSE (near (paint().getPixelAt (vx, vy + 2), pg::ui::goldColour));
}

TEST_F (StringArtworkTest, FretlessBoardDrawsOnlyTheNutButKeepsInlays)
{
    const int x = juce::roundToInt (StringArtwork::fretX (2.0f));
    const auto fretted = paint();
    processor->setParameterValue ("fretless", 1.0f);
    const auto fretless = paint();
    const juce::Rectangle<int> column { x - 2, 38, 5, 4 };
    EXPECT_FALSE (pg::test::sameImage (fretted.getClippedImage (column), fretless.getClippedImage (column)));
    const int nut = juce::roundToInt (StringArtwork::nutX);
    EXPECT_EQ (fretted.getPixelAt (nut, 40), fretless.getPixelAt (nut, 40));

    const int inlay = juce::roundToInt (0.5f * (StringArtwork::fretX (11.0f) + StringArtwork::fretX (12.0f)));
    EXPECT_EQ (fretted.getPixelAt (inlay, 63), fretless.getPixelAt (inlay, 63));
    // The spot beside the inlay must look different; otherwise the comparison above would also
    // hold for a board with no inlay at all.
    EXPECT_NE (fretless.getPixelAt (inlay, 63), fretless.getPixelAt (inlay, 56));
}

TEST_F (StringArtworkTest, HoverRingAndStrumChordRings)
{
    art->mouseMove (event ({ StringArtwork::fretX (9.0f) - 2.0f, 60.0f }, {}));
    const auto image = paint();
    // The pointer is 2 units behind fret 9, yet the ring is centred on the fret line. The area
    // searched lies 5 to 8 units above string 4, on the ring's upper edge, and looks for a gold
    // tone.
    const float cx = StringArtwork::fretX (9.0f), cy = art->stringY (4);
    EXPECT_TRUE (pg::test::anyPixel (image, { (int) cx - 1, (int) cy - 8, 3, 4 }, [] (juce::Colour c) {
        return c.getRed() > c.getBlue() + 60 && c.getGreen() > c.getBlue() + 40;
    }));

    processor->setParameterValue ("strumMode", 1.0f);
    processor->strumFrets[1] = 3;
    const auto strum = paint();
    // The chord ring is sampled 6 units above string 1 at fret 3 and must be bluish, which sets it
    // apart from the gold hover ring.
    const auto ring = strum.getPixelAt (juce::roundToInt (StringArtwork::fretX (3.0f)), (int) (art->stringY (1) - 6.0f));
    EXPECT_GT (ring.getBlue(), ring.getRed() + 40);
}

} // namespace
