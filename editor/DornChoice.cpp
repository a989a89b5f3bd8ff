#include "editor/DornChoice.h"

namespace pg::ui
{

DornChoice::DornChoice() : juce::ComboBox (juce::String()) {}

DornChoice::~DornChoice()
{
    // The menu sits in the parent's child list and mouse listeners; it must go
    // before the combo box it belongs to.
    menu.reset();
}

void DornChoice::showPopup()
{
    if (menu != nullptr)
    {
        if (isEnabled() && getNumItems() > 0 && ! menu->isClosing())
            menu->close();

        return;
    }

    if (! isEnabled() || getNumItems() == 0)
    {
        // The framework marks the popup active before asking for it; with
        // nothing to show, clear that mark or the box would never open again.
        hidePopup();
        return;
    }

    auto* style = dynamic_cast<Style*> (&getLookAndFeel());

    if (style == nullptr)
    {
        hidePopup();
        return;
    }

    juce::StringArray texts;

    for (int i = 0; i < getNumItems(); ++i)
        texts.add (getItemText (i));

    const auto token = ++popupCounter;
    juce::Component::SafePointer<DornChoice> safeThis (this);

    menu = std::make_unique<ChoiceMenu> (
        *style, std::move (texts),
        [safeThis] (int index)
        {
            if (safeThis != nullptr)
                safeThis->onMenuItemChosen (index);
        },
        [safeThis, token]
        {
            if (safeThis != nullptr)
                safeThis->onMenuClosed (token);
        },
        getSelectedItemIndex());

    menu->showFor (*this);

    // Without a parent there is nowhere to show the menu: drop it at once so
    // the box is not left marked as open.
    if (menu->getParentComponent() == nullptr)
    {
        menu.reset();
        hidePopup();
    }
}

void DornChoice::visibilityChanged()
{
    juce::ComboBox::visibilityChanged();

    if (isVisible())
        return;

    ++popupCounter;
    menu.reset();
    hidePopup();
}

void DornChoice::onMenuItemChosen (int index)
{
    // Synchronous, so onChange runs before the menu starts closing.
    setSelectedId (getItemId (index), juce::sendNotificationSync);
}

void DornChoice::onMenuClosed (std::uint64_t token)
{
    if (token != popupCounter)
        return;

    menu.reset();
    hidePopup();
}

} // namespace pg::ui
