#pragma once

#include "EditorTestSupport.h"
#include "RunMessages.h"
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"

#include <functional>
#include <memory>

namespace pg::test
{

// The first visible desktop window of a type, or null.
template <typename WindowType>
WindowType* desktopWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* w = dynamic_cast<WindowType*> (juce::Desktop::getInstance().getComponent (i)))
            if (w->isVisible())
                return w;

    return nullptr;
}

// The first desktop window of a type, waiting for it to appear.
template <typename WindowType>
WindowType* findDesktopWindow()
{
    runMessagesUntil ([] { return desktopWindow<WindowType>() != nullptr; });
    return desktopWindow<WindowType>();
}

// Whether every desktop window of a type has gone (or hidden), waiting for it.
template <typename WindowType>
bool desktopWindowsGone()
{
    return runMessagesUntil ([] { return desktopWindow<WindowType>() == nullptr; });
}

// Waits until a window has closed (deleted or hidden); whether it has.
inline bool waitUntilGone (const juce::Component::SafePointer<juce::Component>& window)
{
    return runMessagesUntil ([&window] { return window == nullptr || ! window->isShowing(); });
}

// Dismisses a window, as its buttons do, and waits until it has gone.
inline bool dismiss (juce::Component& window, int result = 0)
{
    const juce::Component::SafePointer<juce::Component> safe (&window);
    window.exitModalState (result);
    return waitUntilGone (safe);
}

// The text of the alert now showing (title, ". ", message), which is then
// dismissed; empty when no alert shows.
inline juce::String takeAlert()
{
    auto* alert = findDesktopWindow<juce::AlertWindow>();
    if (alert == nullptr)
        return {};

    const auto text = alert->getDescription();
    EXPECT_TRUE (dismiss (*alert));
    return text;
}

// The first component under root (depth first, root included) that passes the test.
inline juce::Component* findComponent (juce::Component& root, const std::function<bool (juce::Component&)>& test)
{
    if (test (root))
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponent (*child, test))
            return found;

    return nullptr;
}

// A child found by its component ID, or else by its name.
inline juce::Component* findControl (juce::Component& root, const juce::String& idOrName)
{
    if (auto* byId = findComponent (root, [&] (juce::Component& c) { return c.getComponentID() == idOrName; }))
        return byId;

    return findComponent (root, [&] (juce::Component& c) { return c.getName() == idOrName; });
}

inline void forEachComponent (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    visit (root);

    for (auto* child : root.getChildren())
        forEachComponent (*child, visit);
}

// The real editor, created through the processor as a host would.
class PanelTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        processor = std::make_unique<PvmsProcessor>();
        processor->prepareToPlay (48000.0, 256);
        openEditor();
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        EditorTest::TearDown();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<ui::PvmsEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    ui::PvmsPanel& panel() { return editor->getPanel(); }

    juce::Component& control (const juce::String& idOrName)
    {
        auto* c = findControl (panel(), idOrName);
        EXPECT_NE (c, nullptr) << idOrName;
        static juce::Component none;
        return c != nullptr ? *c : none;
    }

    juce::ComboBox& choiceBox (const juce::String& id) { return dynamic_cast<juce::ComboBox&> (control (id)); }

    // The tab, sub-tab and section chosen through their own handlers.
    void showPage (int tab, int subTab = 0, int section = 0)
    {
        panel().onMainTabClicked (tab);
        panel().onPerformanceSubTabClicked (subTab);
        panel().onFxSectionClicked (section);
    }

    void setParameter (const juce::String& id, float value) { processor->setParameterValue (id, value); }

    std::unique_ptr<PvmsProcessor> processor;
    std::unique_ptr<ui::PvmsEditor> editor;
};

// The real editor in a window on the (virtual) screen, as a user sees it.
class DesktopPanelTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessagesFor (100);
    }
};

} // namespace pg::test
