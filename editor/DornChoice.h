#pragma once

#include "editor/ChoiceMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace pg::ui
{

// A combo box whose popup is a ChoiceMenu opening inside the editor instead
// of the framework's popup menu window. Items, selection and onChange are the
// combo box's own.
class DornChoice : public juce::ComboBox
{
public:
    DornChoice();
    ~DornChoice() override;

    // Opens a menu, or closes the open one.
    void showPopup() override;
    void visibilityChanged() override;

    ChoiceMenu* getMenu() const noexcept { return menu.get(); }
    std::uint64_t getPopupCounter() const noexcept { return popupCounter; }

private:
    void onMenuItemChosen (int index);
    void onMenuClosed (std::uint64_t token);

    std::unique_ptr<ChoiceMenu> menu;
    // Raised at every opening and every hiding; a posted close callback
    // carries the value of its opening and does nothing once it differs.
    std::uint64_t popupCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DornChoice)
};

} // namespace pg::ui
