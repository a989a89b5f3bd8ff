/*
 * Builds a preset browser on a scratch settings folder, feeds it synthetic mouse and key events,
 * and records its callbacks for comparison. Tests give points in the 1000 x 660 design, which are
 * scaled to the component's size before an event is made. The derived fixture changes that size
 * before the shared set-up runs and adds painting into an image.
 */
#pragma once

#include "ui/LanguageSetting.h"
#include "ui/PresetBrowserComponent.h"
#include "ui/Style.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pg::test
{

// A browser on the factory catalogue, with every callback recorded. The
// settings path points at a scratch folder so language changes stay there.
class PresetBrowserFixture : public ::testing::Test
{
protected:
    using Browser = pg::ui::PresetBrowserComponent;
    using Kind = Browser::HitKind;

    // One recorded callback. Callbacks without an argument are stored with program -1, and the
    // default of -2 keeps an unset value apart from them.
    struct Call
    {
        juce::String name;
        int program = -2;

        bool operator== (const Call& other) const { return name == other.name && program == other.program; }
    };

    void SetUp() override
    {
        // Must come before the style is built, because a Style reads its language from the
        // settings file on construction.
        pg::ui::setUiSettingsBaseFolder (base.getFile());
        style = std::make_unique<pg::ui::Style>();
        browser = std::make_unique<Browser> (*style);
        browser->setCategories (pg::ui::makeFactoryPresetCatalogue());
        browser->setSize (width, height);

        browser->onSelect = [this] (int p) { calls.push_back ({ "select", p }); };
        browser->onLoad = [this] (int p) { calls.push_back ({ "load", p }); };
        browser->onClose = [this] { calls.push_back ({ "close", -1 }); };
        browser->onPreview = [this] (int p) { calls.push_back ({ "preview", p }); };
        browser->onSave = [this] { calls.push_back ({ "save", -1 }); };
        browser->onOpen = [this] { calls.push_back ({ "open", -1 }); };
    }

    void TearDown() override
    {
        // The browser was built with a reference to the style, so it has to go first. The settings
        // path is reset last.
        browser.reset();
        style.reset();
        pg::ui::setUiSettingsBaseFolder ({});
    }

    // The component point of a design point at the browser's size.
    juce::Point<float> fromDesign (float x, float y) const
    {
        // At the default 500 x 330 both factors are 0.5, so design (300, 225) becomes (150,
        // 112.5).
        return { x * (float) width / 1000.0f, y * (float) height / 660.0f };
    }

    // The press position equals the release position and the drag flag is false, so the event
    // reads as a plain click.
    juce::MouseEvent mouseAt (float designX, float designY, int clicks = 1) const
    {
        const auto pos = fromDesign (designX, designY);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, browser.get(), browser.get(), now, pos, now, clicks, false);
    }

    void releaseAt (float designX, float designY, int clicks = 1) { browser->mouseUp (mouseAt (designX, designY, clicks)); }
    bool press (int keyCode, juce::ModifierKeys mods = {}) { return browser->keyPressed (juce::KeyPress (keyCode, mods, 0)); }

    // Finds the first row that shows the program, or -1. The header test must come first, since a
    // header's entry of -1 would turn into a huge index.
    int rowOfProgram (int program) const
    {
        for (int r = 0; r < (int) browser->rows.size(); ++r)
        {
            const auto& row = browser->rows[(size_t) r];
            if (! row.header && browser->categories[(size_t) row.category].entries[(size_t) row.entry].program == program)
                return r;
        }
        return -1;
    }

    // An unset and an empty DISPLAY both count as no display.
    static bool hasDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    int width = 500, height = 330;
    ScratchFolder base;
    std::unique_ptr<pg::ui::Style> style;
    std::unique_ptr<Browser> browser;
    std::vector<Call> calls;
};

// The browser at the editor's full 1000 x 660 size, painted into an image.
class FullSizePresetBrowserFixture : public PresetBrowserFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp sizes the browser from these two values, so they have to be set before it
        // is called.
        width = 1000;
        height = 660;
        PresetBrowserFixture::SetUp();
    }

    // The image starts out transparent. Calling paint directly needs no window, and it does not
    // draw child components.
    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        browser->paint (g);
        return image;
    }
};

} // namespace pg::test
