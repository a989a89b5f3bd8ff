/*
 * Saves and loads preset files through PvmsProcessor inside a scratch folder. Most crafted files
 * begin as a real saved preset that is parsed to a juce::var, changed in one place and written out
 * again, so a refused load can be traced to that change. Good loads are judged by comparing
 * parameters, key switches and cabinet between processors. Failed loads and saves are judged by
 * their error message and by the instrument staying as it was before the attempt.
 */
#include "StateTestSupport.h"
#include "processor/PresetFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace pg;
using pg::test::makeImpulseWav;
using pg::test::stateOf;

namespace
{
// Gives each test its own folder and the builders for preset JSON. A failed ASSERT in SetUp skips
// the test body, so no test writes outside a folder that exists.
class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Uuid keeps test processes that run at the same time out of each other's files.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pvg-tests-" + juce::Uuid().toString());
        ASSERT_TRUE (dir.createDirectory().wasOk());
    }
    void TearDown() override { dir.deleteRecursively(); }

    // A saved file of an edited instrument, parsed back for crafting.
    juce::var savedJson()
    {
        // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function
        // that returns one. Each call overwrites base.pvg.
        PvmsProcessor p;
        p.applyFactoryPreset (13);
        const auto f = dir.getChildFile ("base.pvg");
        EXPECT_TRUE (p.savePresetFile (f).wasOk());
        return juce::JSON::parse (f.loadFileAsString());
    }

    // Passing nullptr for the line endings keeps the text as given, and the two false flags leave
    // out UTF-16 and its header bytes. A second call with the same name replaces the earlier file,
    // so load one before writing the next.
    juce::File write (const juce::String& text, const juce::String& name = "crafted.pvg")
    {
        const auto f = dir.getChildFile (name);
        f.replaceWithText (text, false, false, nullptr);
        return f;
    }

    // Writes on one line, the layout that savePresetFile is expected to produce.
    juce::File writeJson (const juce::var& json, const juce::String& name = "crafted.pvg")
    {
        return write (juce::JSON::toString (json, true), name);
    }

    // A version-1 file: the first 23 parameters and six key switches.
    juce::var versionOneJson()
    {
        // Values come from an untouched processor, so they are in range. The raw DynamicObject
        // pointers are reference counted and belong to the juce::var that wraps them.
        PvmsProcessor fresh;
        auto* params = new juce::DynamicObject();
        for (int i = 0; i < 23; ++i)
            params->setProperty (ParameterIds[(size_t) i], (double) fresh.getParameterValue (ParameterIds[(size_t) i]));
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("format", "PVGuitar");
        obj->setProperty ("version", 1);
        obj->setProperty ("name", "old");
        obj->setProperty ("parameters", juce::var (params));
        obj->setProperty ("keySwitches", juce::Array<juce::var> { 10, 11, 12, 13, 14, 15 });
        return juce::var (obj);
    }

    juce::File dir;
};

// A plain copy of a juce::var shares the same object, so editing it would change the source too.
// The deep clone keeps each crafted file independent.
juce::var copyOf (const juce::var& v) { return v.clone(); }
} // namespace

TEST_F (PresetFiles, SaveWritesOneLineInMemberOrderAndLoadGivesTheSameInstrument)
{
    PvmsProcessor p;
    p.applyFactoryPreset (16);
    p.setParameterValue ("decay", 3.3f);
    // Neither 3.3f nor 0.123f is exact in binary, so the exact comparison after loading shows that
    // the decimal text keeps every float bit.
    p.setParameterValue ("pickupNeck", 0.123f);
    // 39 is the last note below 40, which the fault cases expect to be refused.
    p.keySwitches.setKeySwitch (4, 39);
    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav (300), "Booth").wasOk());
    ASSERT_TRUE (p.isPresetModified());

    const auto file = dir.getChildFile ("My Sound.pvg");
    ASSERT_TRUE (p.savePresetFile (file).wasOk());
    // A save moves the instrument from the factory preset to the file: index -1, the file name
    // without its extension as the preset name, and the modified flag cleared.
    EXPECT_EQ (p.currentPresetIndex.load(), -1);
    EXPECT_EQ (p.getCurrentPresetName(), "My Sound");
    EXPECT_FALSE (p.isPresetModified());

    // Reads raw bytes because loadFileAsString interprets a byte-order mark and would hide one.
    juce::MemoryBlock raw;
    ASSERT_TRUE (file.loadFileAsData (raw));
    const juce::String text = juce::String::fromUTF8 (static_cast<const char*> (raw.getData()), (int) raw.getSize());
    EXPECT_TRUE (text.startsWith ("{\"format\": \"PVGuitar\", \"version\": 7, \"name\": \"My Sound\", \"parameters\": {"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.endsWithChar ('}'));
    // Starting at -1 also catches a missing key: indexOf then returns -1, which is not greater
    // than any earlier position.
    int last = -1;
    for (const auto* key : { "\"format\"", "\"version\"", "\"name\"", "\"parameters\"", "\"keySwitches\"", "\"cabinetName\"", "\"cabinetData\"" })
    {
        const int at = text.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }
    const auto json = juce::JSON::parse (text);
    EXPECT_EQ (json["parameters"].getDynamicObject()->getProperties().size(), numParameters);
    EXPECT_EQ (json["keySwitches"].size(), 8);

    // A second processor has seen none of the edits, so whatever matches must have come through
    // the file.
    PvmsProcessor q;
    ASSERT_TRUE (q.loadPresetFile (file).wasOk());
    for (const auto* id : ParameterIds)
        EXPECT_EQ (q.getParameterValue (id), p.getParameterValue (id)) << id;
    EXPECT_EQ (q.keySwitches.getWord(), p.keySwitches.getWord());
    EXPECT_EQ (q.getCabinetName(), "Booth");
    EXPECT_TRUE (q.getCabinetData() == p.getCabinetData());
    EXPECT_EQ (q.currentPresetIndex.load(), -1);
    EXPECT_EQ (q.getCurrentPresetName(), "My Sound");
    EXPECT_FALSE (q.isPresetModified());
}

TEST_F (PresetFiles, EachFaultGivesItsMessageAndChangesNothing)
{
    // The three helpers below clone this value before changing it, so changes do not pile up from
    // case to case.
    const auto base = savedJson();
    auto with = [&base] (const char* key, const juce::var& v) {
        auto j = copyOf (base);
        j.getDynamicObject()->setProperty (key, v);
        return juce::JSON::toString (j, true);
    };
    // Hands the callback the parameters object inside the clone. The object is shared by
    // reference, so the edit shows up in the text without setting it back.
    auto withParams = [&base] (auto&& change) {
        auto j = copyOf (base);
        change (*j["parameters"].getDynamicObject());
        return juce::JSON::toString (j, true);
    };
    auto withKeySwitches = [&base] (juce::Array<juce::var> notes) {
        auto j = copyOf (base);
        j.getDynamicObject()->setProperty ("keySwitches", notes);
        return juce::JSON::toString (j, true);
    };

    const char* damaged = presetFile::damagedFile;
    const char* missing = presetFile::missingParameters;
    const char* invalidValues = presetFile::invalidValues;
    // These two messages are spelled out instead of taken from presetFile, so a change of wording
    // fails the test.
    const char* invalidData = "Missing, unknown or invalid parameter data.";
    const char* badCabinet = "Invalid embedded cabinet IR.";

    const auto good = juce::JSON::toString (base, true);
    // Grouped by expected message. Broken text, a wrong format or a version that is not an integer
    // from 1 to 7 is damaged; 7.0 and "7" both count as wrong. A wrong set of parameters or number
    // of key switches is missing. A parameter of the wrong type is an invalid value, while a
    // number out of range, or 1e999 which overflows to infinity, is invalid data. So seven notes
    // give the missing message, but eight notes with a 40 or a repeated 6 give invalid data. The
    // long bracket runs check that deep nesting is refused without exhausting the stack.
    const std::pair<juce::String, const char*> cases[] = {
        { with ("format", "pvguitar"), damaged },
        { with ("format", juce::var()), damaged },
        { with ("version", 8), damaged },
        { with ("version", 0), damaged },
        { with ("version", -3), damaged },
        { good.replace ("\"version\": 7", "\"version\": 7.0"), damaged },
        { with ("version", "7"), damaged },
        { good.replace ("\"version\": 7", "\"version\": 99999999999"), damaged },
        { good.dropLastCharacters (1), damaged },
        { good + " trailing", damaged },
        { "[" + good + "]", damaged },
        { "{\"format\": \"PVGuitar\", \"version\": 7, \"x\": " + juce::String::repeatedString ("[", 100000), damaged },
        { juce::String::repeatedString ("{\"a\":", 5000), damaged },
        { "nonsense", damaged },
        { "{\"x\": ['\"', " + juce::String::repeatedString ("[", 100000) + "'\"']}", damaged }, // quotes of the other kind
        { withParams ([] (juce::DynamicObject& o) { o.removeProperty ("strumDynamics"); }), missing },
        { withParams ([] (juce::DynamicObject& o) { o.setProperty ("extra", 1); }), missing },
        { withParams ([] (juce::DynamicObject& o) { o.removeProperty ("decay"); o.setProperty ("Decay", 4.8); }), missing },
        { with ("parameters", juce::Array<juce::var> { 1, 2 }), missing },
        { with ("parameters", "none"), missing },
        { with ("keySwitches", 5), missing },
        { withKeySwitches ({ 0, 1, 2, 3, 4, 5, 6 }), missing },
        { withParams ([] (juce::DynamicObject& o) { o.setProperty ("decay", true); }), invalidValues },
        { withParams ([] (juce::DynamicObject& o) { o.setProperty ("decay", "0.5"); }), invalidValues },
        { withParams ([] (juce::DynamicObject& o) { o.setProperty ("decay", juce::Array<juce::var> { 1 }); }), invalidValues },
        { withParams ([] (juce::DynamicObject& o) { o.setProperty ("decay", 100.0); }), invalidData },
        { good.replace ("\"decay\": 20.0", "\"decay\": 1e999"), invalidData },
        { withKeySwitches ({ 0, 1, 2, 3, 4, 5, 6, 40 }), invalidData },
        { withKeySwitches ({ 0, 1, 2, 3, 4, 5, 6, 6 }), invalidData },
        { withKeySwitches ({ 0, 1, 2, 3, 4, 5, 6, "x" }), invalidData },
        { with ("cabinetData", "-1."), badCabinet },
        { with ("cabinetData", "4000000000.AAAA"), badCabinet },
        { with ("cabinetData", 12), badCabinet },
        { with ("cabinetName", juce::var()), badCabinet },
    };
    // String::replace returns the text unchanged when nothing matches. The 1e999 case would then
    // be the good file and fail for a misleading reason.
    ASSERT_TRUE (good.contains ("\"decay\": 20.0"));

    PvmsProcessor p;
    // Starts from an edited factory preset, so a load that resets or half applies something shows
    // up. One snapshot serves all cases because none of them may change the state.
    p.applyFactoryPreset (2);
    p.setParameterValue ("release", 2.0f);
    const auto before = stateOf (p);
    for (const auto& [text, message] : cases)
    {
        const auto result = p.loadPresetFile (write (text));
        // The substring keeps a failure readable, as some texts hold 100000 brackets.
        EXPECT_EQ (result.getErrorMessage(), message) << text.substring (0, 200);
        EXPECT_TRUE (stateOf (p) == before);
    }

    // Files that are not there, empty, folders or too large.
    const auto big = dir.getChildFile ("big.pvg");
    {
        // The inner scope closes and flushes the stream before the file is loaded.
        juce::FileOutputStream out (big);
        juce::MemoryBlock chunk (1024 * 1024, true);
        for (int i = 0; i < 16; ++i)
            out.write (chunk.getData(), chunk.getSize());
        // Sixteen chunks of 1048576 bytes plus this one make 16777217 bytes, one more than 16 MiB.
        out.writeByte (' ');
    }
    // The list covers a path with no file, a file of zero bytes, the test folder itself, the
    // oversized file and a File with no path.
    for (const auto& f : { dir.getChildFile ("missing.pvg"), write ("", "empty.pvg"), dir, big, juce::File() })
    {
        EXPECT_EQ (p.loadPresetFile (f).getErrorMessage(), presetFile::notAPresetFile) << f.getFullPathName();
        EXPECT_TRUE (stateOf (p) == before);
    }

    // The good file itself loads.
    EXPECT_TRUE (p.loadPresetFile (write (good)).wasOk());
}

TEST_F (PresetFiles, OlderFilesAreMigrated)
{
    const auto v1 = versionOneJson();
    PvmsProcessor p;
    // A custom cabinet goes in first, so finding the default afterwards proves the load replaced
    // it and did not just leave it alone.
    ASSERT_TRUE (p.loadCabinetData (makeImpulseWav(), "Custom").wasOk());
    ASSERT_TRUE (p.loadPresetFile (writeJson (v1)).wasOk());
    PvmsProcessor fresh;
    EXPECT_EQ (p.getCabinetName(), "Test Cabinet 1x12"); // the default cabinet
    EXPECT_TRUE (p.getCabinetData() == fresh.getCabinetData());
    const auto notes = p.keySwitches.getKeySwitches();
    // The file's six notes keep their slots. The last two slots get their defaults 6 and 7, which
    // are free here.
    EXPECT_EQ (notes, (KeySwitchSet::Notes { 10, 11, 12, 13, 14, 15, 6, 7 }));
    EXPECT_EQ (p.getParameterValue ("polyphony"), 4.0f);
    EXPECT_EQ (p.getParameterValue ("techniqueEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("scaleLength"), 25.5f);
    EXPECT_NEAR (p.getParameterValue ("gaugeLow"), 0.046f, 1e-6);
    EXPECT_EQ (p.getParameterValue ("pickupTypeNeck"), 0.0f);
    EXPECT_FALSE (p.isPresetModified());

    // Key switches that take the defaults' notes push the defaults up; text notes are read.
    auto v1b = copyOf (v1);
    // Here 6 and 7 are taken, and so are 8 to 11, so the last two slots end up on 12 and 13.
    v1b.getDynamicObject()->setProperty ("keySwitches", juce::Array<juce::var> { 6, 7, "8", 9, 10, 11 });
    ASSERT_TRUE (p.loadPresetFile (writeJson (v1b)).wasOk());
    EXPECT_EQ (p.keySwitches.getKeySwitches(), (KeySwitchSet::Notes { 6, 7, 8, 9, 10, 11, 12, 13 }));

    // A version-1 file must hold exactly six notes; the eight that version 7 needs are refused.
    auto eightSwitches = copyOf (v1);
    eightSwitches.getDynamicObject()->setProperty ("keySwitches", juce::Array<juce::var> { 0, 1, 2, 3, 4, 5, 6, 7 });
    EXPECT_EQ (p.loadPresetFile (writeJson (eightSwitches)).getErrorMessage(), presetFile::missingParameters);

    // Version 3 (64 parameters) must carry its cabinet.
    const auto base = savedJson();
    auto v3 = copyOf (base);
    // This pointer leads into v3 itself, so removing properties through it changes the file to be
    // written.
    auto* params = v3["parameters"].getDynamicObject();
    for (int i = 64; i < numParameters; ++i)
        params->removeProperty (ParameterIds[(size_t) i]);
    // The version must agree with the parameter count, so it is lowered along with the removal.
    v3.getDynamicObject()->setProperty ("version", 3);
    ASSERT_TRUE (p.loadPresetFile (writeJson (v3)).wasOk());
    EXPECT_EQ (p.getParameterValue ("strumDynamics"), 0.5f);
    // Without cabinet data a version-1 file falls back to the default cabinet, but a version-3
    // file is an error.
    v3.getDynamicObject()->removeProperty ("cabinetData");
    EXPECT_EQ (p.loadPresetFile (writeJson (v3)).getErrorMessage(), "Invalid embedded cabinet IR.");
}

TEST_F (PresetFiles, NameComesFromTheFileName)
{
    auto json = savedJson();
    // Differs from both file names, so a name read from inside the file would be noticed.
    json.getDynamicObject()->setProperty ("name", "Inside");
    PvmsProcessor p;
    ASSERT_TRUE (p.loadPresetFile (writeJson (json, "a.b.pvg")).wasOk());
    // Only the last extension is dropped. The next file has none, and its backslash is an ordinary
    // character in a Linux file name.
    EXPECT_EQ (p.getCurrentPresetName(), "a.b");
    ASSERT_TRUE (p.loadPresetFile (writeJson (json, "back\\slash")).wasOk());
    EXPECT_EQ (p.getCurrentPresetName(), "back\\slash");
}

TEST_F (PresetFiles, FailedSavesLeaveTargetAndInstrumentAlone)
{
    PvmsProcessor p;
    p.applyFactoryPreset (5);
    // Leaves index 5 and the modified flag set. A successful save would change both, so they
    // reveal a save that updates the instrument before the file is in place.
    p.setParameterValue ("decay", 1.0f);
    const auto before = stateOf (p);

    // The folder is a file.
    const auto notAFolder = write ("x", "plain.txt");
    EXPECT_EQ (p.savePresetFile (notAFolder.getChildFile ("x.pvg")).getErrorMessage(), presetFile::cannotSave);

    // The target is a folder with content: the replacement fails and the folder stays.
    const auto folder = dir.getChildFile ("taken.pvg");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The content matters: a plain delete can remove an empty folder but not a filled one.
    write ("keep", "taken.pvg/inside.txt");
    EXPECT_EQ (p.savePresetFile (folder).getErrorMessage(), presetFile::cannotSave);
    EXPECT_EQ (folder.getChildFile ("inside.txt").loadFileAsString(), "keep");
    // Counts files directly in dir, so plain.txt is the one expected; taken.pvg is a folder.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left behind

    EXPECT_TRUE (stateOf (p) == before);
    EXPECT_EQ (p.currentPresetIndex.load(), 5);
    EXPECT_TRUE (p.isPresetModified());
}

TEST_F (PresetFiles, SavingIntoAFolderWithoutWritePermissionKeepsTheOldFile)
{
    const auto folder = dir.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("old.pvg");
    ASSERT_TRUE (target.replaceWithText ("old content"));

    // Root ignores permission bits, so an immutable folder stands in for a read-only one there.
    const auto path = folder.getFullPathName().toStdString();
    // locked tells whether the folder now refuses new entries, immutable by which means, so that
    // the matching undo runs later.
    bool locked = false, immutable = false;
    if (geteuid() == 0)
    {
        const int fd = open (path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            // Adds one bit to the flags just read, because the set call replaces the whole flag
            // word.
            flags |= FS_IMMUTABLE_FL;
            immutable = locked = ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close (fd);
    }
    else
    {
        // Not recursive, so old.pvg itself stays writable. The save has to fail because the folder
        // takes no new entries, and must not fall back to overwriting the old file in place.
        locked = folder.setReadOnly (true, false);
    }
    if (! locked)
        GTEST_SKIP() << "cannot make a folder unwritable here (root without the immutable attribute)";

    PvmsProcessor p;
    // The result is kept and checked only after the folder is unlocked; while locked, neither the
    // checks nor TearDown could rely on removing its contents.
    const auto result = p.savePresetFile (target);

    if (immutable)
    {
        const int fd = open (path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        ioctl (fd, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ioctl (fd, FS_IOC_SETFLAGS, &flags);
        close (fd);
    }
    else
    {
        folder.setReadOnly (false, false);
    }

    EXPECT_EQ (result.getErrorMessage(), presetFile::cannotSave);
    EXPECT_EQ (target.loadFileAsString(), "old content");
    // Still the name a new processor starts with; a successful save would have made it "old".
    EXPECT_EQ (p.getCurrentPresetName(), "S / Clean Steel");
}

TEST_F (PresetFiles, SavingOverAnExistingFileReplacesIt)
{
    const auto target = dir.getChildFile ("over.pvg");
    // If any of the old text were left behind the JSON, the load below would refuse the file, as
    // it does for trailing text.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("z", 100000)));
    PvmsProcessor p;
    ASSERT_TRUE (p.savePresetFile (target).wasOk());
    EXPECT_TRUE (target.loadFileAsString().startsWith ("{\"format\": \"PVGuitar\""));
    EXPECT_TRUE (p.loadPresetFile (target).wasOk());
}
