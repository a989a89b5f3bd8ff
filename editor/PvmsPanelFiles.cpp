/*
 * Runs the file dialogs for presets and cabinet responses and opens the panel's alert boxes. Both
 * dialogs are asynchronous: a launch method keeps the chooser in a member, its callback passes the
 * result to the matching result method, and the chooser is freed later from the message queue. The
 * processor reports failures as a juce::Result, whose message ends up in an alert.
 */
#include "editor/PvmsPanel.h"

#include <algorithm>

namespace pg::ui
{

namespace
{

const char* const presetExtension = ".pvg";
const char* const presetFilter = "*.pvg";
const char* const defaultPresetFileName = "Palvern Guitar.pvg";
const char* const cabinetFilter = "*.wav;*.aif;*.aiff";
// English source text; showFailure() translates it.
const char* const replacementRefusal =
    "The .pvg target already exists. Select that exact file to confirm replacement.";

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;

// Where the choosers open: the user's documents folder, else the home folder
// (an empty path would open wherever the process was started, in a host an
// arbitrary folder).
juce::File chooserFolder()
{
    for (const auto location : { juce::File::userDocumentsDirectory, juce::File::userHomeDirectory })
    {
        const auto folder = juce::File::getSpecialLocation (location);

        if (folder.isDirectory())
            return folder;
    }

    // With neither folder present the chooser gets an empty path after all.
    return {};
}

} // namespace

void PvmsPanel::launchPresetChooser (bool save)
{
    // The member stays set until the release has run, so it also marks a dialog as still in use.
    if (presetChooser != nullptr)
        return;

    processor.stopAudition();
    const auto folder = chooserFolder();
    // An empty folder is passed on as an empty path, not joined with the file name into a path
    // that leads nowhere useful.
    const auto initial = folder == juce::File() ? juce::File() : folder.getChildFile (defaultPresetFileName);
    presetChooser = std::make_unique<juce::FileChooser> (lookAndFeel.translate (save ? "Save preset" : "Open preset"),
                                                         initial, presetFilter, true, false, nullptr);

    // The panel can be closed while the dialog is open; the pointer is then null and the result is
    // ignored.
    juce::Component::SafePointer<PvmsPanel> safe (this);
    presetChooser->launchAsync (save ? saveFlags : openFlags, [safe, save] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->onPresetChooserResult (chooser, save);
    });
}

void PvmsPanel::onPresetChooserResult (const juce::FileChooser& chooser, bool save)
{
    // Queued first, so each return below still frees the chooser. It runs after this method has
    // ended, which keeps the chooser reference valid throughout.
    releasePresetChooserLater();
    const auto file = chooser.getResult();

    // An empty result is a cancelled dialog: the browser stays open and its snapshot is kept.
    if (file == juce::File())
        return;

    juce::Result result = juce::Result::ok();

    if (save)
    {
        // The dialog's overwrite warning covered only the name the user typed.
        const auto target = file.withFileExtension (presetExtension);
        // If the user types "Lead", the target becomes "Lead.pvg", a file the dialog never asked
        // about. If it exists, the save is refused; picking "Lead.pvg" itself makes both names
        // equal and lets it through.
        result = target != file && target.exists() ? juce::Result::fail (replacementRefusal)
                                                   : processor.savePresetFile (target);
    }
    else
    {
        result = processor.loadPresetFile (file);
    }

    if (result.failed())
    {
        // After a failure the browser and its snapshot stay, so the user can try again or close it
        // and get the earlier state back.
        showFailure ("Preset file", result.getErrorMessage());
        return;
    }

    // Saved or loaded, the current state is the one to keep, so there is nothing left to restore.
    stateSnapshot.reset();
    presetBrowser.hide();
    layOut();
    repaint();
}

void PvmsPanel::onLoadIrClicked()
{
    if (irChooser != nullptr || presetChooser != nullptr)
        return;

    irChooser = std::make_unique<juce::FileChooser> (lookAndFeel.translate ("Load cabinet IR"), chooserFolder(),
                                                     cabinetFilter, true, false, nullptr);
    juce::Component::SafePointer<PvmsPanel> safe (this);
    irChooser->launchAsync (openFlags, [safe] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->onIrChooserResult (chooser);
    });
}

void PvmsPanel::onIrChooserResult (const juce::FileChooser& chooser)
{
    releaseIrChooserLater();
    const auto file = chooser.getResult();

    if (file == juce::File())
        return;

    const auto result = processor.loadCabinetFile (file);

    if (result.failed())
        showFailure ("Cabinet IR", result.getErrorMessage());

    repaint();
}

void PvmsPanel::onResetIrClicked()
{
    processor.loadDefaultCabinet();
    repaint();
}

// A chooser is never deleted inside its own callback: the release waits for the message queue.
void PvmsPanel::releasePresetChooserLater()
{
    juce::Component::SafePointer<PvmsPanel> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        // The panel may be gone before the queue gets here; its destructor has then freed the
        // chooser already.
        if (safe != nullptr)
            safe->presetChooser.reset();
    });
}

void PvmsPanel::releaseIrChooserLater()
{
    juce::Component::SafePointer<PvmsPanel> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->irChooser.reset();
    });
}

// Takes both texts in English and translates them here, so callers must not translate them first.
void PvmsPanel::showFailure (const juce::String& englishTitle, const juce::String& englishMessage)
{
    openAlert (lookAndFeel.translate (englishTitle), lookAndFeel.translate (englishMessage), nullptr);
}

juce::AlertWindow* PvmsPanel::openAlert (const juce::String& title, const juce::String& message,
                                         std::function<void (int)> onClosed)
{
    // Opened as the framework's asynchronous message box opens one, with the
    // panel as its component, so it is drawn in the editor's look.
    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (
        title, message, TRANS ("OK"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1, this));
    // The final true makes the modal manager delete the alert when it is dismissed. That is why
    // the unique_ptr lets go of it below, and openAlerts merely watches it.
    alert->enterModalState (true, onClosed != nullptr ? juce::ModalCallbackFunction::create (std::move (onClosed)) : nullptr,
                            true);

    // Entries turn null when their alert is deleted; they are cleared out here so the list does
    // not grow.
    openAlerts.erase (std::remove (openAlerts.begin(), openAlerts.end(), nullptr), openAlerts.end());
    openAlerts.emplace_back (alert.release());
    // Seen at once: an alert that closes before the next tick is repainted away too.
    coveringWindows.refresh();
    // The caller does not own this pointer, and it dangles once the box closes unless held in
    // something that notices the deletion.
    return openAlerts.back().getComponent();
}

} // namespace pg::ui
