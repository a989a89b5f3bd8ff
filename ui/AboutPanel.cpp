/*
 * Runs an overlay laid out in a fixed 1000 by 660 design space, drawing its header and layout
 * elements and turning clicks and Escape into closing, opening links or revealing a hidden
 * element. Pointer positions are converted from pixels to design units before hit tests, while
 * painting scales the other way, so both use the same rectangles. A press records its target in
 * the shared content object, a drag can spoil it, and the release acts only on a matching target.
 * Paragraphs are laid out for the current language before they are drawn or searched for links.
 */
#include "ui/AboutPanel.h"

#include "ui/Style.h"
#include "ui/Translations.h"
#include "ui/Wordmark.h"

#include <utility>

namespace pg::ui
{

namespace
{

// Fixed header geometry in design units.
const juce::Rectangle<float> headerStrip { 0.0f, 0.0f, 1000.0f, 58.0f };
// The selector and close button are child components, so resized() scales these two areas to
// pixels; the transform in paint() does not reach them.
const juce::Rectangle<float> languageSelectorArea { 804.0f, 17.0f, 116.0f, 25.0f };
const juce::Rectangle<float> closeButtonArea { 934.0f, 0.0f, 66.0f, 58.0f };
constexpr float wordmarkRight = 259.0f, wordmarkBottom = 58.0f;

constexpr juce::uint32 backgroundColour = 0xff242831;
constexpr juce::uint32 headerColour = 0xff1f1f23;

// Clicks add up from one show() or hide() to the next; clicking elsewhere in between does not
// restart the count.
constexpr int clicksToRevealSecret = 7;
const char* const secretPropertyName = "pgAboutSecretVisible";

bool inWordmarkArea (juce::Point<float> p)
{
    return p.x >= 0.0f && p.x < wordmarkRight && p.y >= 0.0f && p.y < wordmarkBottom;
}

// The right and bottom edges are outside, so an empty rectangle contains no point. When no element
// is bound to the version text, its empty bounds can therefore never be pressed.
bool containsHalfOpen (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

juce::String textOf (const juce::var& element, const char* key)
{
    return element.getProperty (key, juce::var()).toString();
}

} // namespace

juce::String getOperatingSystemName (juce::SystemStats::OperatingSystemType type)
{
    using OS = juce::SystemStats;
    static const std::pair<OS::OperatingSystemType, const char*> names[] = {
        { OS::Win2000, "Windows 2000" }, { OS::WinXP, "Windows XP" },   { OS::WinVista, "Windows Vista" },
        { OS::Windows7, "Windows 7" },   { OS::Windows8_0, "Windows 8.0" }, { OS::Windows8_1, "Windows 8.1" },
        { OS::Windows10, "Windows 10" }, { OS::Windows11, "Windows 11" }, { OS::Linux, "Linux" },
    };

    for (const auto& [os, name] : names)
        if (os == type)
            return name;

    // Reached by any type without a table entry, such as the macOS ones.
    return "Unknown OS";
}

juce::String getWrapperName (juce::AudioProcessor::WrapperType type)
{
    using P = juce::AudioProcessor;
    switch (type)
    {
        case P::wrapperType_VST: return "VST";
        case P::wrapperType_VST3: return "VST3";
        case P::wrapperType_AudioUnit: return "AU";
        case P::wrapperType_AudioUnitv3: return "AUv3";
        case P::wrapperType_AAX: return "AAX";
        case P::wrapperType_Standalone: return "Standalone";
        case P::wrapperType_Unity: return "Unity";
        case P::wrapperType_LV2: return "LV2";
        case P::wrapperType_Undefined:
        default: return "Undefined";
    }
}

// For example, Windows 11 with "VST3" gives "Windows 11 / VST3".
juce::String makePlatformText (juce::SystemStats::OperatingSystemType os, const juce::String& wrapperName)
{
    return getOperatingSystemName (os) + " / " + wrapperName;
}

//==============================================================================
AboutPanelContent::AboutPanelContent (AboutPanel& owner, Style& s, const juce::String& wrapperName)
    : panel (&owner),
      style (&s),
      wordmark (loadWordmark()),
      makerLogo (loadVectorArtwork ("VorsikLogo.rvdui")),
      studioLogo (loadVectorArtwork ("PalvernLabsLogo.rvdui")),
      languageSelector (s),
      platformText (makePlatformText (juce::SystemStats::getOperatingSystemType(), wrapperName))
{
    // This runs inside the panel's own constructor, before its content pointer is set, so nothing
    // here may call a panel method that uses the content.
    owner.addAndMakeVisible (languageSelector);
    owner.addAndMakeVisible (closeButton);
    languageSelector.onChange = [this] (UiLanguage language) { handleLanguageChange (language); };
    closeButton.onClick = [this] { panel->hide(); };
}

AboutTextStyle AboutPanelContent::getTextStyle() const
{
    // Built afresh for each use so that it carries the current language. It only borrows the
    // style's faces, so it must not outlive the style.
    return { style->getLanguage(), style->getTypeface (regularFont), &style->getTextFaces(),
             [] (const juce::String& key, UiLanguage language) { return translate (key, language); } };
}

void AboutPanelContent::rebuildElements()
{
    layout.rebuildElements (getTextStyle());
}

juce::String AboutPanelContent::getLinkAt (juce::Point<float> point)
{
    // Link boxes exist only once the paragraphs are laid out for the current language.
    rebuildElements();
    return layout.getLinkAt (point);
}

void AboutPanelContent::setSecretVisible (bool shouldBeVisible)
{
    // Without this return, each show() and hide() would report a change even though the element
    // was already hidden.
    if (shouldBeVisible == secretVisible)
        return;

    // The flag and the component property are updated before the callback, so a listener that
    // reads either one sees the new state.
    secretVisible = shouldBeVisible;
    panel->getProperties().set (secretPropertyName, shouldBeVisible);

    if (panel->onSecretVisibilityChanged)
        panel->onSecretVisibilityChanged (shouldBeVisible);

    panel->repaint();
}

void AboutPanelContent::handleLanguageChange (UiLanguage language)
{
    // Saved even when unchanged; a failed save still switches the texts.
    style->setLanguage (language);
    // The texts switch before the callback, so listeners find the panel already in the new
    // language.
    panel->refreshTexts();

    if (panel->onLanguageChanged)
        panel->onLanguageChanged (language);
}

// The pressed link is kept in the layout model and is not cleared here; hide() clears it
// separately.
void AboutPanelContent::resetGestures()
{
    versionClicks = 0;
    pressedOnVersion = false;
    gestureMoved = false;
    pressedOnWordmark = false;
    hoverWordmark = false;
}

//==============================================================================
AboutPanel::AboutPanel (Style& style, const juce::String& wrapperName)
    : launchLink ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
    // resized(), paint() and the mouse handlers use the content without a null check, so it has to
    // exist before any of them can run.
    content = std::make_unique<AboutPanelContent> (*this, style, wrapperName);

    setName ("About Palvern Guitar");
    setComponentID ("pg-about-panel");
    // An opaque component promises to cover its whole area, which paint() does by filling the
    // background first.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setVisible (false);
    // Set directly because setSecretVisible (false) would return early at this point and leave the
    // property missing.
    getProperties().set (secretPropertyName, false);
}

AboutPanel::~AboutPanel()
{
    // The child components go first, while the panel they remove themselves from still exists.
    content.reset();
}

void AboutPanel::setBuildInfo (const juce::String& version, const juce::String& build, const juce::String& platform)
{
    content->versionText = version;
    content->buildText = build;
    content->platformText = platform;
    // Each paint passes these texts to the layout anew, so a repaint is enough and no paragraphs
    // need rebuilding.
    repaint();
}

void AboutPanel::refreshTexts()
{
    content->rebuildElements();
    content->languageSelector.refresh();
    content->closeButton.setTooltip (translate ("Close", content->style->getLanguage()));
    repaint();
}

void AboutPanel::show()
{
    content->resetGestures();
    // Hidden again before the panel becomes visible, so every opening starts without the secret
    // element.
    content->setSecretVisible (false);
    refreshTexts();
    setVisible (true);
    toFront (false);

    // JUCE lets only a component that is really on screen take the focus; this one may be visible
    // inside a hidden parent.
    if (isShowing())
        grabKeyboardFocus();
}

void AboutPanel::hide()
{
    content->resetGestures();
    content->layout.pressedUrl.clear();
    content->setSecretVisible (false);
    setVisible (false);

    // Called last, when the panel is already hidden and reset. It runs on every call, even if the
    // panel was hidden before.
    if (onClose)
        onClose();
}

void AboutPanel::resized()
{
    const float sx = (float) getWidth() / designWidth, sy = (float) getHeight() / designHeight;

    // roundToInt rounds ties to even, as the header's pixel grid expects.
    auto scaled = [sx, sy] (juce::Rectangle<float> r)
    {
        // Position and size are rounded separately. At 1500 x 990 the scale is 1.5, so the
        // selector's 804, 17, 116, 25 becomes 1206, 26, 174, 38.
        return juce::Rectangle<int> (juce::roundToInt (r.getX() * sx), juce::roundToInt (r.getY() * sy),
                                     juce::roundToInt (r.getWidth() * sx), juce::roundToInt (r.getHeight() * sy));
    };

    content->languageSelector.setBounds (scaled (languageSelectorArea));
    content->closeButton.setBounds (scaled (closeButtonArea));
}

void AboutPanel::paint (juce::Graphics& g)
{
    auto& c = *content;
    // The style's language may have changed without refreshTexts() being called, so the layout is
    // brought up to date before drawing.
    c.rebuildElements();

    g.fillAll (juce::Colour (backgroundColour));

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / designWidth, (float) getHeight() / designHeight));

    g.setColour (juce::Colour (headerColour));
    g.fillRect (headerStrip);

    drawWordmark (c.wordmark.get(), g, c.hoverWordmark);

    const auto textStyle = c.getTextStyle();
    const AboutPanelTexts texts { c.versionText, c.buildText, c.platformText };

    for (const auto& element : c.layout.getElements())
    {
        // The secret element follows the flag alone and ignores its own "visible" property. Other
        // elements are shown when that property is missing or true.
        const bool shown = textOf (element, "id") == "aboutSecret"
                               ? c.secretVisible
                               : element.getProperty ("visible", juce::var()).isVoid() || (bool) element.getProperty ("visible", true);
        if (shown)
            c.layout.drawElement (g, element, textStyle, texts, c.makerLogo, c.studioLogo);
    }
}

//==============================================================================
juce::Point<float> AboutPanel::toDesign (juce::Point<float> position) const
{
    // The inverse of the paint scale: in a panel 1500 pixels wide, x 300 becomes 200. A width or
    // height of zero counts as 1 to avoid dividing by zero.
    return { position.x * designWidth / (float) juce::jmax (getWidth(), 1),
             position.y * designHeight / (float) juce::jmax (getHeight(), 1) };
}

bool AboutPanel::isClick (const juce::MouseEvent& e, juce::Point<float> point) const
{
    // The moved flag stays set until the next press or reset, so dragging away and back is not a
    // click. The distance is in design units: at half size, 6 units are 3 pixels.
    return ! content->gestureMoved && ! e.mouseWasDraggedSinceMouseDown()
           && point.getDistanceFrom (content->pressPoint) < clickTolerance;
}

void AboutPanel::updateHover (juce::Point<float> point)
{
    auto& c = *content;
    const auto url = c.getLinkAt (point);
    const bool overWordmark = inWordmarkArea (point);

    // Hovering repaints only when the wordmark or link under the pointer changes, not on every
    // mouse move.
    if (overWordmark != c.hoverWordmark)
    {
        c.hoverWordmark = overWordmark;
        repaint();
    }

    if (url != c.layout.hoveredUrl)
    {
        c.layout.hoveredUrl = url;
        repaint();
    }

    setMouseCursor (c.hoverWordmark || url.isNotEmpty() ? juce::MouseCursor::PointingHandCursor
                                                        : juce::MouseCursor::NormalCursor);
}

void AboutPanel::mouseMove (const juce::MouseEvent& e) { updateHover (toDesign (e.position)); }
void AboutPanel::mouseEnter (const juce::MouseEvent& e) { updateHover (toDesign (e.position)); }

void AboutPanel::mouseExit (const juce::MouseEvent&)
{
    auto& c = *content;
    c.layout.hoveredUrl.clear();
    c.hoverWordmark = false;

    // A wordmark press that left the panel no longer closes it, wherever it ends.
    if (c.pressedOnWordmark)
        c.gestureMoved = true;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void AboutPanel::mouseDown (const juce::MouseEvent& e)
{
    auto& c = *content;
    c.pressPoint = toDesign (e.position);
    c.gestureMoved = false;
    c.hoverWordmark = inWordmarkArea (c.pressPoint);

    if (e.mods.isLeftButtonDown())
    {
        c.pressedOnWordmark = c.hoverWordmark;
        c.pressedOnVersion = containsHalfOpen (c.getVersionBounds(), c.pressPoint);
        c.layout.pressedUrl = c.getLinkAt (c.pressPoint);
    }
    else
    {
        // A press without the left button clears all three targets, so its release cannot close
        // the panel, count a version click or open a link.
        c.pressedOnWordmark = false;
        c.pressedOnVersion = false;
        c.layout.pressedUrl.clear();
    }

    repaint();
}

void AboutPanel::mouseDrag (const juce::MouseEvent& e)
{
    auto& c = *content;
    const auto point = toDesign (e.position);

    // Uses >= where isClick() uses <, so a distance of exactly 6 units ends the click in both.
    if (e.mouseWasDraggedSinceMouseDown() || point.getDistanceFrom (c.pressPoint) >= clickTolerance)
        c.gestureMoved = true;

    c.hoverWordmark = inWordmarkArea (point);
    repaint();
}

void AboutPanel::mouseUp (const juce::MouseEvent& e)
{
    auto& c = *content;
    const auto point = toDesign (e.position);
    const bool click = isClick (e, point);

    c.hoverWordmark = inWordmarkArea (point);
    // Taking the flag and clearing it in one step makes each press count for one release at most.
    const bool wasOnWordmark = std::exchange (c.pressedOnWordmark, false);

    if (wasOnWordmark && c.hoverWordmark && click)
    {
        hide();
        return;
    }

    const bool wasOnVersion = std::exchange (c.pressedOnVersion, false);

    if (wasOnVersion && containsHalfOpen (c.getVersionBounds(), point) && click)
    {
        // The seventh click reveals the element; later ones still pass the test, but
        // setSecretVisible() then finds nothing to change.
        if (++c.versionClicks >= clicksToRevealSecret)
            c.setSecretVisible (true);
        return;
    }

    const auto url = c.getLinkAt (point);
    // Press and release are compared by address, not by box, so a link wrapped over two lines may
    // be pressed on one and released on the other.
    const auto pressed = std::exchange (c.layout.pressedUrl, juce::String());

    // Only the fixed allowed targets ever reach the browser launcher.
    if (pressed.isNotEmpty() && pressed == url && click && isAllowedAboutLink (url) && launchLink)
        launchLink (juce::URL (url));

    repaint();
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with Shift, Ctrl or Alt is left unhandled, so JUCE can offer the key to the parent
    // components.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        hide();
        return true;
    }

    return false;
}

} // namespace pg::ui
