#include "PanelTestSupport.h"

namespace
{

class EditorScale : public pg::test::PanelTest
{
};

// The panel scales by the smaller of the window's two ratios to the design
// size, so it always fits: a window taller than the design's proportion
// scales by its width.
TEST_F (EditorScale, PanelFitsByTheSmallerRatio)
{
    const struct
    {
        int w, h;
        float scale;
    } rows[] = { { 1000, 990, 1.0f }, { 600, 660, 0.6f }, { 1500, 660, 1.0f }, { 1500, 1320, 1.5f } };
    for (const auto& row : rows)
    {
        editor->setSize (row.w, row.h);
        EXPECT_FLOAT_EQ (panel().getTransform().mat00, row.scale) << row.w << " x " << row.h;
        EXPECT_FLOAT_EQ (panel().getTransform().mat11, row.scale) << row.w << " x " << row.h;
    }
}

} // namespace
