#pragma once

#include "ui/FactoryPresetCatalogue.h"
#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace pg::ui
{

// The overlay in which the user picks a factory preset: a dimmed backdrop with
// a panel of categories, the presets of the catalogue and an information pane.
// It only reports the user's intentions through its callbacks; the owner gives
// them their meaning. All geometry lives in a fixed 1000 x 660 design space
// stretched over the component's bounds. Message thread only.
class PresetBrowserComponent : public juce::Component,
                               public juce::SettableTooltipClient,
                               public juce::Timer
{
public:
    // One slot of the scrolling list, either a category heading or a preset. Painting skips a slot
    // whose category index is out of range.
    struct Row
    {
        int category = 0;
        // Index into the category's entries, not a program number. Painting reads it only when
        // header is false and skips the row at -1.
        int entry = -1;
        bool header = false;
    };

    enum class HitKind : int
    {
        none = 0,
        category = 1,
        preset = 2,
        cancel = 3,
        preview = 4,
        // The numbering leaves out 5, so the values do not form a dense range to index an array
        // with.
        save = 6,
        open = 7,
        confirm = 8
    };

    struct HitTarget
    {
        HitKind kind = HitKind::none;
        // For a category hit this is the category index; for a preset hit it is the index into
        // rows, not the entry index.
        int index = -1;

        bool operator== (const HitTarget& other) const noexcept { return kind == other.kind && index == other.index; }
        bool operator!= (const HitTarget& other) const noexcept { return ! operator== (other); }
    };

    static constexpr float designWidth = 1000.0f;
    static constexpr float designHeight = 660.0f;
    // Eight rows at a pitch of 51 units fill the list's clip height of 408.
    static constexpr int visibleRowCount = 8;

    explicit PresetBrowserComponent (Style& style);
    ~PresetBrowserComponent() override;

    void setCategories (const std::vector<FactoryPresetCategory>& newCategories);
    // Opens on a program. A program outside the catalogue (a custom sound) selects
    // nothing; the information pane then shows the sound's name.
    void show (int program, const juce::String& soundName = {});
    void hide();
    void setModified (bool isModified);
    void setPreviewState (bool playing, float progress);

    void scrollToSelection();
    void selectRow (int row);
    void selectCategory (int category);
    void cancel();
    void confirm();
    HitTarget findHitTarget (juce::Point<float> designPoint) const;
    int findRow (int category, int entry) const;
    void setScrollTarget (float value, bool animated);

    const FactoryPresetEntry* getSelectedEntry() const;
    int getSelectedProgram() const;

    // The design point of a point in component coordinates.
    juce::Point<float> toDesign (juce::Point<float> componentPoint) const;

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void paintCategoryList (juce::Graphics& g);
    void paintPresetList (juce::Graphics& g);
    void paintInfoPane (juce::Graphics& g);
    void updateDescriptionLayout (const FactoryPresetEntry& entry);

    std::function<void (int)> onSelect;
    std::function<void (int)> onLoad;
    std::function<void()> onClose;
    std::function<bool (int)> canPreview;
    std::function<void (int)> onPreview;
    std::function<void()> onSave;
    std::function<void()> onOpen;

    Style& style;
    std::vector<FactoryPresetCategory> categories;
    std::vector<Row> rows;
    int currentProgram = -1;
    juce::String currentSoundName;
    int selectedCategory = 0;
    // Painting highlights this category, not selectedCategory.
    int focusedCategory = 0;
    int selectedEntry = 0;
    // Measured in rows and may be fractional: 2.5 puts row 2 half a pitch above the top of the
    // list.
    float scrollPosition = 0.0f;
    float scrollTarget = 0.0f;
    double lastTickMs = 0.0;
    // Matches the three cached values below it; they are its key and have to change with it.
    juce::TextLayout descriptionLayout;
    juce::String cachedDescriptionText;
    juce::String cachedDescriptionId;
    UiLanguage cachedDescriptionLanguage = UiLanguage::english;
    HitTarget hover;
    bool previewPlaying = false;
    bool modified = false;
    // Fraction of a full turn of the preview ring: 0.25 draws a quarter circle.
    float previewProgress = 0.0f;

private:
    bool isPreviewAvailable() const;
    void paintCurrentName (juce::Graphics& g, const juce::String& name, bool edited);
    void rebuildRows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};

} // namespace pg::ui
