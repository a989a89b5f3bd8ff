#include "PanelTestSupport.h"

namespace
{

class BrowserPreview : public pg::test::PanelTest
{
};

// Previewing the current program plays it as edited; previewing another
// program loads that program first. A second press stops the phrase.
TEST_F (BrowserPreview, PreviewKeepsEditsOfTheCurrentProgramAndLoadsAnother)
{
    processor->applyFactoryPreset (3);
    setParameter ("decay", 9.0f);

    panel().onBrowserPreview (3);
    EXPECT_TRUE (processor->isAuditionPlaying());
    EXPECT_FLOAT_EQ (processor->getParameterValue ("decay"), 9.0f);
    EXPECT_EQ (processor->currentPresetIndex.load(), 3);

    panel().onBrowserPreview (3);
    EXPECT_FALSE (processor->isAuditionPlaying());

    panel().onBrowserPreview (5);
    EXPECT_TRUE (processor->isAuditionPlaying());
    EXPECT_EQ (processor->currentPresetIndex.load(), 5);
    EXPECT_FLOAT_EQ (processor->getParameterValue ("decay"), 6.8f);
}

} // namespace
