#include "editor/ChoiceMenu.h"
#include "editor/DornChoice.h"
#include "editor/DornLookAndFeel.h"

#include "EditorTestSupport.h"

#include <vector>

namespace
{

using pg::ui::ChoiceMenu;

class ChoiceMenuPlacement : public pg::test::EditorTest
{
};

// The menu opens above the box when it fits there with its 4 px gap, even
// exactly; below when it fits only there, even exactly; above when it fits on
// neither side. Boxes 31 px high with three items give a 101 px menu.
TEST_F (ChoiceMenuPlacement, OpensAboveUpToTheLastPixelThatFits)
{
    const struct
    {
        const char* what;
        int hostHeight, boxY;
        int menuY;
        bool above;
    } rows[] = {
        { "exactly fits above", 660, 105, 0, true },
        { "one pixel short above", 660, 104, 139, false },
        { "exactly fits below", 186, 50, 85, false },
        { "one pixel short below too", 185, 50, -55, true },
    };

    pg::ui::DornLookAndFeel look;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::Component host;
        host.setLookAndFeel (&look);
        host.setSize (1000, row.hostHeight);
        pg::ui::DornChoice box;
        host.addAndMakeVisible (box);
        box.setBounds (300, row.boxY, 135, 31);
        for (int i = 0; i < 3; ++i)
            box.addItem ("Item " + juce::String (i + 1), i + 1);

        box.showPopup();
        auto* menu = box.getMenu();
        ASSERT_NE (menu, nullptr);
        menu->advanceAnimation (menu->getAnimationStartMs() + ChoiceMenu::animationMs);
        EXPECT_EQ (menu->isOpenAbove(), row.above);
        EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (300, row.menuY, 135, 101));

        host.removeAllChildren();
        host.setLookAndFeel (nullptr);
    }
}

// Opening the box again closes its menu, also when it has a single item.
TEST_F (ChoiceMenuPlacement, TheBoxTogglesItsMenuWhateverItsItemCount)
{
    pg::ui::DornLookAndFeel look;
    for (const int items : { 1, 2 })
    {
        juce::Component host;
        host.setLookAndFeel (&look);
        host.setSize (1000, 660);
        pg::ui::DornChoice box;
        host.addAndMakeVisible (box);
        box.setBounds (300, 300, 135, 31);
        for (int i = 0; i < items; ++i)
            box.addItem ("Item " + juce::String (i + 1), i + 1);

        box.showPopup();
        ASSERT_NE (box.getMenu(), nullptr);
        EXPECT_FALSE (box.getMenu()->isClosing());
        box.showPopup();
        ASSERT_NE (box.getMenu(), nullptr);
        EXPECT_TRUE (box.getMenu()->isClosing()) << items;

        host.removeAllChildren();
        host.setLookAndFeel (nullptr);
    }
}

} // namespace
