#include "PresetBrowserFixture.h"

namespace
{

class PresetBrowserSelectedRow : public pg::test::FullSizePresetBrowserFixture
{
protected:

    // The top of a list row as drawn at the current scroll position.
    int rowTop (int row) const { return (int) std::lround (99.0f + 51.0f * ((float) row - browser->scrollPosition)); }
};

// The current program's dot marks it only while another row is selected: a
// selected row looks the same whether or not it holds the current program.
TEST_F (PresetBrowserSelectedRow, SelectedRowHasNoDotEvenWhenItIsTheCurrentProgram)
{
    const int row = rowOfProgram (1);
    ASSERT_GE (row, 0);

    browser->show (1);
    ASSERT_EQ (browser->getSelectedProgram(), 1);
    const auto currentAndSelected = render();
    const int top = rowTop (row);

    browser->show (2);
    browser->selectRow (row);
    ASSERT_EQ (browser->getSelectedProgram(), 1);
    const auto onlySelected = render();
    const int otherTop = rowTop (row);

    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 277; x < 523; ++x)
            differing += currentAndSelected.getPixelAt (x, top + y) != onlySelected.getPixelAt (x, otherTop + y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // Program 2, current but not selected, keeps its dot.
    const auto dot = onlySelected.getPixelAt (287, rowTop (rowOfProgram (2)) + 24);
    EXPECT_EQ (dot.getARGB(), 0xff64d8dfu);
}

} // namespace
