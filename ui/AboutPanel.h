#pragma once

#include "ui/AboutCloseButton.h"
#include "ui/AboutLayout.h"
#include "ui/LanguageSelector.h"
#include "ui/VectorArtwork.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace pg::ui
{

class Style;
class AboutPanel;

// The operating system's name as the platform line shows it ("Windows 11",
// "Linux", ...); "Unknown OS" for a system without a name here.
juce::String getOperatingSystemName (juce::SystemStats::OperatingSystemType type);

// The plug-in format's name as the platform line shows it ("VST3", "Standalone", ...).
juce::String getWrapperName (juce::AudioProcessor::WrapperType type);

// "<operating system> / <wrapper>", the platform line of the About panel.
juce::String makePlatformText (juce::SystemStats::OperatingSystemType os, const juce::String& wrapperName);

// Everything the About panel shows and the state of its pointer gestures.
struct AboutPanelContent
{
    AboutPanelContent (AboutPanel& owner, Style& style, const juce::String& wrapperName);

    AboutTextStyle getTextStyle() const;

    // Lays the paragraphs out again when the interface language changed since the last build.
    void rebuildElements();
    juce::Rectangle<float> getVersionBounds() const { return layout.getVersionBounds(); }
    juce::String getLinkAt (juce::Point<float> point);

    void setSecretVisible (bool shouldBeVisible);
    void handleLanguageChange (UiLanguage language);

    // Clears the click state a showing or hiding of the panel starts afresh.
    void resetGestures();

    AboutPanel* panel;
    Style* style;
    AboutLayoutModel layout; // the parsed layout, its paragraphs, and the hovered and pressed links
    std::unique_ptr<juce::Drawable> wordmark;
    VectorArtwork makerLogo;
    VectorArtwork studioLogo;
    LanguageSelector languageSelector;
    AboutCloseButton closeButton;
    int versionClicks = 0;
    juce::String versionText { "0.12.0" };
    juce::String buildText;
    juce::String platformText;
    bool secretVisible = false;
    bool pressedOnVersion = false;
    bool hoverWordmark = false;
    bool pressedOnWordmark = false;
    bool gestureMoved = false;
    juce::Point<float> pressPoint;

    JUCE_DECLARE_NON_COPYABLE (AboutPanelContent)
};

// The About overlay: the header with the wordmark, the language buttons and
// the close button over the About layout in a 1000 x 660 design space.
// Choosing a language here stores and saves it. Links open in the system
// browser, and only the allowed ones. Starts hidden.
class AboutPanel : public juce::Component
{
public:
    // The platform line starts as this system's name and the wrapper name
    // (see getWrapperName) until setBuildInfo replaces it.
    explicit AboutPanel (Style& style, const juce::String& wrapperName = "Standalone");
    ~AboutPanel() override;

    std::function<void()> onClose;
    std::function<void (bool)> onSecretVisibilityChanged;
    std::function<void (UiLanguage)> onLanguageChanged;
    // Opens an allowed link; the system browser unless replaced.
    std::function<void (const juce::URL&)> launchLink;

    void setBuildInfo (const juce::String& version, const juce::String& build, const juce::String& platform);
    void show();
    void hide();
    void refreshTexts();

    AboutPanelContent& getContent() noexcept { return *content; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    static constexpr float designWidth = 1000.0f, designHeight = 660.0f;
    // A press that travels this far (design units) is no longer a click.
    static constexpr float clickTolerance = 6.0f;

private:
    juce::Point<float> toDesign (juce::Point<float> position) const;
    bool isClick (const juce::MouseEvent& e, juce::Point<float> point) const;
    void updateHover (juce::Point<float> point);

    std::unique_ptr<AboutPanelContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};

} // namespace pg::ui
