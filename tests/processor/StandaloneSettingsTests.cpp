/*
 * Checks the guard that decides whether a stored settings file may be read, and the step that
 * moves a refused file out of the way. The first test shows that a missing file and a well-formed
 * one stay untouched. The second feeds in hostile or broken files and follows each from refusal,
 * through the move to a ".bad" neighbour, to a fresh start on the same path. Each case works in
 * its own scratch folder, so no file carries over.
 */
#include "processor/StandaloneSettingsGuard.h"
#include "ui/ScratchFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>

using namespace pg;

namespace
{
// Gives depth copies of open followed by depth copies of close: depth 2 with "<a>" and "</a>"
// gives "<a><a></a></a>". The text grows in a std::string, which keeps the 200000-level case quick
// to build.
juce::String nested (int depth, const char* open, const char* close)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    for (int i = 0; i < depth; ++i)
        s += close;
    return juce::String (s);
}

// A settings file as the standalone program writes it: the audio device setup
// stored as XML, the saved state and a flag.
void writeGoodSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", "default");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("filterState", juce::MemoryBlock (3000, true).toBase64Encoding());
    settings.setValue ("shouldMuteInput", true);
    // A failed ASSERT here leaves only this helper, so the calling test would carry on without a
    // good file.
    ASSERT_TRUE (settings.save());
}
} // namespace

TEST (StandaloneSettings, AMissingOrWrittenFileIsLeftAlone)
{
    test::ScratchFolder scratch;
    const auto file = scratch.getFile().getChildFile ("Palvern Guitar.settings");
    EXPECT_TRUE (isSettingsFileSafeToRead (file));
    // An empty line means that nothing was moved. Asking about a missing file must not create it
    // either.
    EXPECT_EQ (setAsideUnsafeSettingsFile (file), juce::String());
    EXPECT_FALSE (file.exists());

    writeGoodSettings (file);
    const auto before = file.loadFileAsString();
    EXPECT_EQ (setAsideUnsafeSettingsFile (file), juce::String());
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_FALSE (juce::File (file.getFullPathName() + ".bad").exists());
}

TEST (StandaloneSettings, AnUnsafeFileIsMovedAsideAndTheProgramStartsFresh)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "deep nesting", header + "<PROPERTIES>" + nested (200000, "<a>", "</a>") + "</PROPERTIES>" },
        { "a document type", header + "<!DOCTYPE x [<!ENTITY e \"e\">]><PROPERTIES/>" },
        { "deep XML inside a stored value",
          header + "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + nested (5000, "&lt;a&gt;", "&lt;/a&gt;")
              + "\"/></PROPERTIES>" },
        { "not XML", "PROP\x01\x02garbage" },
    };

    for (const auto& c : cases)
    {
        test::ScratchFolder scratch;
        const auto file = scratch.getFile().getChildFile ("Palvern Guitar.settings");
        const juce::File aside (file.getFullPathName() + ".bad");
        // The path for the refused file is already taken, so the move has to replace what an
        // earlier refusal left there.
        ASSERT_TRUE (aside.replaceWithText ("an older refused file"));
        const juce::MemoryBlock bytes (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_FALSE (isSettingsFileSafeToRead (file)) << c.what;

        const auto line = setAsideUnsafeSettingsFile (file);
        EXPECT_FALSE (file.exists()) << c.what;
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept) && kept == bytes) << c.what; // the same bytes, kept for the user
        EXPECT_TRUE (line.contains (file.getFullPathName()) && line.contains (aside.getFullPathName())) << c.what;
        EXPECT_FALSE (line.containsChar ('\n')) << c.what;

        // The framework then opens the path as a new, empty settings file.
        juce::PropertiesFile fresh (file, juce::PropertiesFile::Options());
        EXPECT_EQ (fresh.getAllProperties().size(), 0) << c.what;
    }
}
