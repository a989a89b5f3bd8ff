/*
 * Runs a preset picker whose areas are kept in design units, so mouse positions pass through
 * toDesign before findHitTarget matches them. Categories are flattened into rows, and a row's
 * index is also its scroll position, which ties selection, hit testing and scrolling to one
 * numbering. Mouse and keys end in the same selectRow, selectCategory, confirm and cancel, which
 * report to the owner through optional callbacks. Scrolling sets a target that the timer eases
 * towards. The focused category can differ from the selected one: browsing moves the focus, and
 * choosing a row brings both together.
 */
#include "ui/PresetBrowserComponent.h"

#include <cmath>

namespace pg::ui
{

namespace
{

// Rectangles in design units; each includes its left and top edges only.
const juce::Rectangle<float> panelArea { 105.0f, 88.0f, 790.0f, 460.0f };
// Starts at presetRowTop, and its height of 408 is eight row pitches of 51.
const juce::Rectangle<float> listClipArea { 277.0f, 99.0f, 246.0f, 408.0f };
// Larger than the clip area, so the wheel also works in the margins around the rows.
const juce::Rectangle<float> listColumnArea { 265.0f, 88.0f, 270.0f, 460.0f };
const juce::Rectangle<float> saveIconArea { 800.0f, 100.0f, 30.0f, 30.0f };
const juce::Rectangle<float> openIconArea { 842.0f, 100.0f, 30.0f, 30.0f };
const juce::Rectangle<float> previewButtonArea { 558.0f, 498.0f, 34.0f, 34.0f };
const juce::Rectangle<float> cancelButtonArea { 602.0f, 498.0f, 98.0f, 34.0f };
const juce::Rectangle<float> confirmButtonArea { 714.0f, 498.0f, 158.0f, 34.0f };
// The preview button's area grown by 2 units on each side.
const juce::Rectangle<float> previewRepaintArea { 556.0f, 496.0f, 38.0f, 38.0f };

constexpr float categoryRowTop = 98.0f;
constexpr float categoryRowPitch = 62.0f;
constexpr float presetRowTop = 99.0f;
// The pitch exceeds the height by 3 units, a gap between rows that hits no preset.
constexpr float presetRowPitch = 51.0f;
constexpr float presetRowHeight = 48.0f;
constexpr int scrollTickMs = 16;
// A 16 ms tick covers about 23% of the remaining distance, and 60 ms about 63%.
constexpr double scrollTimeConstantMs = 60.0;
// Caps the time a late tick may count, so a stall moves the list by at most about 81% of the
// remaining distance.
constexpr double longestTickMs = 100.0;
constexpr float wheelRowsPerUnit = 7.0f;

juce::Rectangle<float> categoryRowArea (int index)
{
    return { 106.0f, categoryRowTop + categoryRowPitch * (float) index, 158.0f, 58.0f };
}

} // namespace

PresetBrowserComponent::PresetBrowserComponent (Style& s) : style (s)
{
    setName ("Preset browser");
    setComponentID ("pg-preset-browser");
    setVisible (false);
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    stopTimer();
}

// Lists each category's header, with entry -1, followed by its entries: categories of 2 and 1
// entries give a header at rows 0 and 3 and presets at 1, 2 and 4. Must run again whenever
// categories changes, since rows hold indices into it.
void PresetBrowserComponent::rebuildRows()
{
    rows.clear();

    for (int c = 0; c < (int) categories.size(); ++c)
    {
        rows.push_back ({ c, -1, true });

        for (int e = 0; e < (int) categories[(size_t) c].entries.size(); ++e)
            rows.push_back ({ c, e, false });
    }
}

void PresetBrowserComponent::setCategories (const std::vector<FactoryPresetCategory>& newCategories)
{
    // Passing the browser's own list skips the copy but still rebuilds the rows and resets the
    // selection.
    if (&newCategories != &categories)
        categories = newCategories;

    rebuildRows();
    // Keeps the category index where it still exists: 4 becomes 2 when three categories remain. An
    // empty list gives 0, which getSelectedEntry rejects.
    selectedCategory = juce::jlimit (0, juce::jmax (0, (int) categories.size() - 1), selectedCategory);
    selectedEntry = 0;
    focusedCategory = selectedCategory;
    scrollPosition = scrollTarget = 0.0f;
    stopTimer();
    cachedDescriptionText.clear();
}

// The pointer refers into categories, so it must not be kept across setCategories. Null means that
// nothing is selected.
const FactoryPresetEntry* PresetBrowserComponent::getSelectedEntry() const
{
    if (selectedCategory < 0 || selectedCategory >= (int) categories.size())
        return nullptr;

    const auto& entries = categories[(size_t) selectedCategory].entries;

    if (selectedEntry < 0 || selectedEntry >= (int) entries.size())
        return nullptr;

    return &entries[(size_t) selectedEntry];
}

int PresetBrowserComponent::getSelectedProgram() const
{
    const auto* entry = getSelectedEntry();
    return entry != nullptr ? entry->program : -1;
}

bool PresetBrowserComponent::isPreviewAvailable() const
{
    return canPreview && canPreview (getSelectedProgram());
}

juce::Point<float> PresetBrowserComponent::toDesign (juce::Point<float> p) const
{
    // The floor on the scale avoids a division by zero while the component has no size.
    return { p.x / juce::jmax (0.001f, (float) getWidth() / designWidth),
             p.y / juce::jmax (0.001f, (float) getHeight() / designHeight) };
}

void PresetBrowserComponent::show (int program, const juce::String& soundName)
{
    currentProgram = program;
    currentSoundName = soundName;
    selectedCategory = 0;
    selectedEntry = -1;

    // The search runs to the end, so a program listed twice selects its last place. One that is
    // not listed leaves entry -1, and confirm then reports -1.
    for (int c = 0; c < (int) categories.size(); ++c)
        for (int e = 0; e < (int) categories[(size_t) c].entries.size(); ++e)
            if (categories[(size_t) c].entries[(size_t) e].program == program)
            {
                selectedCategory = c;
                selectedEntry = e;
            }

    focusedCategory = selectedCategory;

    // Open already scrolled to the selection, without easing.
    scrollPosition = scrollTarget = 0.0f;
    scrollToSelection();
    // Puts the position on the target just found and stops the timer that scrollToSelection may
    // have started.
    setScrollTarget (scrollTarget, false);

    hover = {};
    // Has to come before grabKeyboardFocus, which needs a component that is showing.
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    repaint();
}

// Closes without calling onClose or onLoad, unlike cancel and confirm.
void PresetBrowserComponent::hide()
{
    stopTimer();
    hover = {};
    setVisible (false);
}

void PresetBrowserComponent::setModified (bool isModified)
{
    if (isModified == modified)
        return;

    modified = isModified;
    repaint();
}

void PresetBrowserComponent::setPreviewState (bool playing, float progress)
{
    if (playing == previewPlaying && progress == previewProgress)
        return;

    previewPlaying = playing;
    previewProgress = juce::jlimit (0.0f, 1.0f, progress);

    // Only the preview button changes, so only its area is drawn again.
    const float sx = (float) getWidth() / designWidth;
    const float sy = (float) getHeight() / designHeight;
    const auto area = previewRepaintArea.transformedBy (juce::AffineTransform::scale (sx, sy));
    repaint (area.getSmallestIntegerContainer());
}

void PresetBrowserComponent::scrollToSelection()
{
    // Moves the list just far enough to show the row: if visibleRowCount were 8, row 10 with
    // target 0 would give target 3. Comparing with the target, not the eased position, keeps quick
    // key presses right while the list is still moving.
    const int r = findRow (selectedCategory, selectedEntry);

    if (r < 0)
        return;

    if (scrollTarget > (float) r)
        setScrollTarget ((float) r, true);
    else if ((float) r >= scrollTarget + (float) visibleRowCount)
        setScrollTarget ((float) (r - (visibleRowCount - 1)), true);
}

void PresetBrowserComponent::selectRow (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto& chosen = rows[(size_t) row];

    if (chosen.header || chosen.category < 0 || chosen.entry < 0)
        return;

    // Read before the selection changes, so that onSelect is called only when the program differs,
    // not when the same row is clicked again.
    const int previousProgram = getSelectedProgram();
    selectedCategory = focusedCategory = chosen.category;
    selectedEntry = chosen.entry;
    scrollToSelection();

    const int program = getSelectedProgram();

    if (onSelect && program != previousProgram)
        onSelect (program);

    repaint();
}

// Moves the focus and the list but leaves the selected preset alone, so browsing categories does
// not call onSelect.
void PresetBrowserComponent::selectCategory (int category)
{
    if (category < 0 || category >= (int) categories.size())
        return;

    focusedCategory = category;

    // A category's header is its first row, so the first match is the header.
    int headerRow = 0;
    for (int r = 0; r < (int) rows.size(); ++r)
        if (rows[(size_t) r].category == category)
        {
            headerRow = r;
            break;
        }

    setScrollTarget ((float) headerRow, true);
    repaint();
}

void PresetBrowserComponent::cancel()
{
    setVisible (false);

    if (onClose)
        onClose();
}

void PresetBrowserComponent::confirm()
{
    // With nothing selected the current sound stays: the owner is told -1.
    const auto* entry = getSelectedEntry();
    const int program = entry != nullptr ? entry->program : -1;

    // An entry without a valid program keeps the browser open, as passing its negative number on
    // would read as nothing selected.
    if (entry != nullptr && program < 0)
        return;

    setVisible (false);

    if (onLoad)
        onLoad (program);
}

PresetBrowserComponent::HitTarget PresetBrowserComponent::findHitTarget (juce::Point<float> p) const
{
    if (saveIconArea.contains (p))
        return { HitKind::save, 0 };
    if (openIconArea.contains (p))
        return { HitKind::open, 0 };
    if (confirmButtonArea.contains (p))
        return { HitKind::confirm, 0 };
    if (cancelButtonArea.contains (p))
        return { HitKind::cancel, 0 };
    // Without an available preview the button counts as empty panel, so a release on it does
    // nothing.
    if (previewButtonArea.contains (p) && isPreviewAvailable())
        return { HitKind::preview, 0 };

    for (int i = 0; i < (int) categories.size(); ++i)
        if (categoryRowArea (i).contains (p))
            return { HitKind::category, i };

    if (listClipArea.contains (p))
    {
        for (int r = 0; r < (int) rows.size(); ++r)
        {
            if (rows[(size_t) r].header)
                continue;

            // Uses the eased position, not the target: row 3 at scroll position 1.5 has its top at
            // 99 + 51 x 1.5 = 175.5.
            const float top = presetRowTop + presetRowPitch * ((float) r - scrollPosition);

            if (p.y >= top && p.y < top + presetRowHeight)
                return { HitKind::preset, r };
        }
    }

    return {};
}

// Entry -1 matches nothing because headers are skipped; callers treat the resulting -1 as no row.
int PresetBrowserComponent::findRow (int category, int entry) const
{
    for (int r = 0; r < (int) rows.size(); ++r)
    {
        const auto& row = rows[(size_t) r];

        if (! row.header && row.category == category && row.entry == entry)
            return r;
    }

    return -1;
}

void PresetBrowserComponent::setScrollTarget (float value, bool animated)
{
    // The last row is the limit, so the list can scroll until only that row shows.
    const float lastRow = (float) juce::jmax (0, (int) rows.size() - 1);
    scrollTarget = value < 0.0f ? 0.0f : juce::jmin (value, lastRow);

    if (animated)
    {
        // A running timer keeps its last tick time, so a new target in mid-scroll just redirects
        // the movement. A fresh start sets the time, or the first tick would count the idle
        // period.
        if (! isTimerRunning())
        {
            lastTickMs = juce::Time::getMillisecondCounterHiRes();
            startTimer (scrollTickMs);
        }
    }
    else
    {
        scrollPosition = scrollTarget;
        stopTimer();
    }
}

bool PresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool plain = ! (key.getModifiers().isShiftDown() || key.getModifiers().isCtrlDown()
                          || key.getModifiers().isAltDown());

    // Handled before the modifier check, so space works with modifiers too, and it is consumed
    // even when no preview is available.
    if (code == juce::KeyPress::spaceKey)
    {
        if (isPreviewAvailable() && onPreview)
            onPreview (getSelectedProgram());
        return true;
    }

    if (! plain)
        return false;

    const int count = (int) categories.size();

    if (code == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        confirm();
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (count > 0)
        {
            const int step = code == juce::KeyPress::leftKey ? -1 : 1;
            // Adding count keeps the remainder from going negative: left from category 0 of 4
            // gives (0 - 1 + 4) % 4 = 3.
            selectCategory ((focusedCategory + step + count) % count);
        }
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const int c = focusedCategory;

        if (c >= 0 && c < count)
        {
            const int n = (int) categories[(size_t) c].entries.size();

            if (n >= 1)
            {
                const int step = code == juce::KeyPress::upKey ? -1 : 1;
                // When the focused category does not hold the selection, either arrow picks its
                // first entry. Otherwise the step wraps: up from entry 0 of 5 gives 4.
                const bool inSelection = c == selectedCategory && getSelectedEntry() != nullptr;
                const int entry = inSelection ? (selectedEntry + step + n) % n : 0;
                selectRow (findRow (c, entry));
            }
        }
        return true;
    }

    return false;
}

void PresetBrowserComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto target = findHitTarget (toDesign (event.position));

    if (target != hover)
    {
        hover = target;
        repaint();
    }

    setMouseCursor (target.kind == HitKind::none ? juce::MouseCursor::NormalCursor
                                                  : juce::MouseCursor::PointingHandCursor);

    if (target.kind == HitKind::save)
        setTooltip (style.translate ("Save preset (.pvg)"));
    else if (target.kind == HitKind::open)
        setTooltip (style.translate ("Open preset (.pvg)"));
    else
        setTooltip ({});
}

void PresetBrowserComponent::mouseExit (const juce::MouseEvent&)
{
    hover = {};
    setTooltip ({});
    repaint();
}

void PresetBrowserComponent::mouseUp (const juce::MouseEvent& event)
{
    const auto point = toDesign (event.position);
    const auto target = findHitTarget (point);

    switch (target.kind)
    {
        case HitKind::none:
            // A release on the dimmed backdrop closes the browser.
            if (! panelArea.contains (point))
                cancel();
            break;
        case HitKind::category:
            selectCategory (target.index);
            break;
        case HitKind::preset:
            selectRow (target.index);
            // The first click has already selected the row, so the second one loads it.
            if (event.getNumberOfClicks() >= 2)
                confirm();
            break;
        case HitKind::cancel:
            cancel();
            break;
        case HitKind::confirm:
            confirm();
            break;
        case HitKind::preview:
            if (onPreview)
                onPreview (getSelectedProgram());
            break;
        case HitKind::save:
            if (onSave)
                onSave();
            break;
        case HitKind::open:
            if (onOpen)
                onOpen();
            break;
    }
}

void PresetBrowserComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Adds to the target, so wheel steps accumulate during easing; a deltaY of 0.1 moves the
    // target 0.7 rows towards the start.
    if (listColumnArea.contains (toDesign (event.position)))
        setScrollTarget (scrollTarget - wheel.deltaY * wheelRowsPerUnit, true);
}

void PresetBrowserComponent::timerCallback()
{
    // cancel and confirm hide the browser without stopping the timer, so a scroll still running
    // ends here.
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    const double dt = juce::jlimit (0.0, longestTickMs, now - lastTickMs);
    lastTickMs = now;

    // Exponential approach on the elapsed time, so the speed does not depend on the tick rate.
    scrollPosition += (float) (1.0 - std::exp (-dt / scrollTimeConstantMs)) * (scrollTarget - scrollPosition);

    // The easing only ever nears its target, so the last thousandth of a row is skipped to let the
    // timer stop.
    if (std::abs (scrollTarget - scrollPosition) < 0.001f)
    {
        scrollPosition = scrollTarget;
        stopTimer();
    }

    // The hovered row follows the list as it moves under a resting pointer.
    hover = findHitTarget (toDesign (getMouseXYRelative().toFloat()));
    repaint();
}

// Areas stay in design units and toDesign reads the current size on each call, so hit testing
// needs no update here.
void PresetBrowserComponent::resized() {}

} // namespace pg::ui
