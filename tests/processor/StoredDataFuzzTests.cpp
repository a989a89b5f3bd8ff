/*
 * Throws seeded random damage at saved states and preset files, and checks that each input is
 * either applied in full or refused with nothing changed. Seeds taken from real saves are mutated,
 * then parsed and applied as a tree. State inputs go to one processor through the tree and to a
 * second through the host entry, and the two must stay equal; preset texts go to a third.
 * Fingerprints taken before and after show whether a refusal left a trace. The random sequence is
 * fixed by its seed, so a failing iteration can be repeated.
 */
#include "StateTestSupport.h"
#include "processor/PresetFile.h"
#include "processor/StoredDataGuards.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pg;
using pg::test::stateOf;

namespace
{
// Seeded mutations of stored data: byte changes, cuts, insertions of awkward
// tokens, deep nesting, wrong types and oversized inputs.
class Mutator
{
public:
    // The same seed gives the same inputs in the same order. Adding or removing a single draw
    // shifts all the inputs after it.
    explicit Mutator (juce::int64 seed) : rng (seed) {}

    // Works on its own copy, so the seed text stays intact for later iterations. The
    // structure-keeping half gets one to three number changes, the other half one to four rounds
    // of heavier damage.
    std::string mutate (std::string s)
    {
        // Half the inputs keep their structure and only change numbers, so that
        // many of them get past parsing and reach the value checks.
        if (rng.nextInt (2) == 0)
        {
            const int tweaks = 1 + rng.nextInt (3);
            for (int t = 0; t < tweaks; ++t)
                tweakNumber (s);
            return s;
        }
        const int rounds = 1 + rng.nextInt (4);
        for (int r = 0; r < rounds; ++r)
            mutateOnce (s);
        return s;
    }

    // Lets the test draw from the same generator, so the choice of seed text is part of the
    // repeatable sequence.
    int nextInt (int n) { return rng.nextInt (n); }

private:
    // Replaces the first number found at or after a random position, and does nothing if no digit
    // follows. The match starts at a digit, so a leading minus stays: "-0.5" with "2" becomes
    // "-2". A position inside a number replaces only its tail.
    void tweakNumber (std::string& s)
    {
        const auto at = s.find_first_of ("0123456789", position (s));
        if (at == std::string::npos)
            return;
        const auto end = s.find_first_not_of ("0123456789.e-", at);
        static const char* const numbers[] = { "0", "1", "2", "4", "7", "11", "39", "40", "0.5", "0.0000099", "1.000005",
                                               "-0.00001", "20.000001", "3.0000005", "1e-3", "128", "0.999" };
        // One time in three the number is random, from -1 up to but not including 2; otherwise it
        // comes from the list.
        const std::string replacement = rng.nextInt (3) == 0 ? std::to_string (rng.nextDouble() * 3.0 - 1.0)
                                                             : numbers[rng.nextInt ((int) std::size (numbers))];
        s.replace (at, (end == std::string::npos ? s.size() : end) - at, replacement);
    }

    // The result can equal the size, so that text can also be inserted at the very end. Callers
    // must not use it to index a character.
    size_t position (const std::string& s) { return s.empty() ? 0 : (size_t) rng.nextInt ((int) s.size() + 1); }

    void mutateOnce (std::string& s)
    {
        // The first eight entries are the number-like ones, and the case that replaces a number
        // draws from just those. Keep them in front when adding tokens.
        static const char* const tokens[] = {
            "nan", "inf", "1e999", "-1", "99999999999", "2.5", "+1", "0x10", "\"", "'", "<", ">", "/>", "{", "}", "[", "]",
            ",", ":", "true", "null", "\"7\"", "7.0", "&amp;", "&#0;", "<!DOCTYPE a>", "<!--", "]]>", "\\u0000", "\\", " ",
            "-1.", "8388609.", "PARAM", "PRESET_BASELINE", "id=\"decay\"", "value=\"", "version=\"3\"", "keySwitch0=\"40\"",
        };
        switch (rng.nextInt (9))
        {
            case 0: // change a byte
                if (! s.empty())
                    s[(size_t) rng.nextInt ((int) s.size())] = (char) rng.nextInt (256);
                break;
            case 1: // cut a range
            {
                const auto at = position (s);
                // Removes 0 to 4000 bytes, and never more than remain after the cut position.
                s.erase (at, (size_t) rng.nextInt (1 + (int) std::min<size_t> (s.size() - at, 4000)));
                break;
            }
            case 2: // insert a token
                s.insert (position (s), tokens[rng.nextInt ((int) std::size (tokens))]);
                break;
            case 3: // truncate
                s.resize (position (s));
                break;
            case 4: // duplicate a chunk
            {
                const auto at = position (s);
                // The chunk is copied before the insert, because the insert may move the text it
                // came from. It holds at most 1999 bytes and is empty when the position is the
                // end.
                const auto chunk = s.substr (at, (size_t) rng.nextInt (2000));
                s.insert (position (s), chunk);
                break;
            }
            case 5: // replace a number by an awkward token
            {
                const auto at = s.find_first_of ("0123456789", position (s));
                if (at != std::string::npos)
                {
                    const auto end = s.find_first_not_of ("0123456789.e-", at);
                    s.replace (at, (end == std::string::npos ? s.size() : end) - at, tokens[rng.nextInt (8)]);
                }
                break;
            }
            case 6: // deep nesting
            {
                static const char* const openers[] = { "<a>", "[", "{\"a\":", "<a b=\"1\">" };
                // One time in three the depth is 20 to 50019, to strain recursive parsers;
                // otherwise it is 1 to 20. The openers are not closed, so the result is also
                // unbalanced.
                const int depth = rng.nextInt (3) == 0 ? 20 + rng.nextInt (50000) : 1 + rng.nextInt (20);
                std::string nest;
                const std::string opener = openers[rng.nextInt (4)];
                for (int i = 0; i < depth; ++i)
                    nest += opener;
                s.insert (position (s), nest);
                break;
            }
            case 7: // wrong types for JSON values and XML attributes
            {
                static const char* const replacements[] = { "\"0.5\"", "true", "[1]", "{}", "null", "\"\"", "1e999" };
                // Looks for a colon and a space, as the JSON seeds have between key and value. The
                // value is taken to end at the next comma or brace, so a list is cut after its
                // first element: "[0, 1]" can become "true, 1]". Text without such a pair is left
                // as it is.
                const auto at = s.find (": ", position (s));
                if (at != std::string::npos)
                {
                    const auto end = s.find_first_of (",}", at + 2);
                    if (end != std::string::npos)
                        s.replace (at + 2, end - at - 2, replacements[rng.nextInt ((int) std::size (replacements))]);
                }
                break;
            }
            default: // oversized, now and then
                // One time in 400 the padding alone reaches 16 MiB, which with the frame's own
                // bytes puts the block over the limit tested in the loop. This is rare because
                // such inputs are slow to build. Otherwise up to 2999 copies of one digit are
                // added.
                if (rng.nextInt (400) == 0)
                    s.append ((size_t) (16 * 1024 * 1024 + rng.nextInt (1024)), ' ');
                else
                    s.append ((size_t) rng.nextInt (3000), (char) ('0' + rng.nextInt (10)));
                break;
        }
    }

    juce::Random rng;
};

// Wraps text in the binary layout of a saved state: a four-byte marker, a four-byte length, the
// text and a closing zero byte. The length is passed separately so that a header can disagree with
// the text behind it.
juce::MemoryBlock frame (const std::string& xml, int declaredLength)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt (0x21324356);
    out.writeInt (declaredLength);
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return b;
}

// Undoes the layout made by frame: 8 bytes go from the front and 1 from the end, so a 109-byte
// state gives 100 characters. The block must hold at least 9 bytes, or the length would wrap
// round.
std::string xmlOf (const juce::MemoryBlock& state)
{
    return std::string (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);
}

// What a restore may change, read cheaply: values, key switches, preset, cabinet and modified flag.
struct Fingerprint
{
    std::array<float, numParameters> values {};
    std::uint64_t keySwitchWord = 0;
    int presetIndex = 0;
    juce::String presetName, cabinetName, cabinetHash;
    bool modified = false;

    // The pointers in raw must come from the same processor as p; nothing here checks that.
    Fingerprint (PvmsProcessor& p, const std::array<std::atomic<float>*, numParameters>& raw)
        : keySwitchWord (p.keySwitches.getWord()), presetIndex (p.currentPresetIndex.load()),
          presetName (p.getCurrentPresetName()), cabinetName (p.getCabinetName()), cabinetHash (p.getCabinetHash()),
          modified (p.isPresetModified())
    {
        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = raw[(size_t) i]->load();
    }

    // Values are compared exactly, without a tolerance, since a refused input must not move a
    // parameter at all. A NaN is unequal even to itself, so it would show up as a change.
    bool operator== (const Fingerprint& o) const
    {
        return values == o.values && keySwitchWord == o.keySwitchWord && presetIndex == o.presetIndex
            && presetName == o.presetName && cabinetName == o.cabinetName && cabinetHash == o.cabinetHash
            && modified == o.modified;
    }
};

// Looks the parameters up by name once, so that the many fingerprints in the loop only load
// atomics. The pointers are valid as long as p lives.
std::array<std::atomic<float>*, numParameters> rawValuesOf (PvmsProcessor& p)
{
    std::array<std::atomic<float>*, numParameters> raw {};
    for (int i = 0; i < numParameters; ++i)
        raw[(size_t) i] = p.parameters.getRawParameterValue (ParameterIds[(size_t) i]);
    return raw;
}

// Every parameter holds a finite value in its range and the key switches are distinct notes.
void expectValidState (const std::vector<juce::NormalisableRange<float>>& ranges, const Fingerprint& f)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& range = ranges[(size_t) i];
        const float v = f.values[(size_t) i];
        ASSERT_TRUE (std::isfinite (v) && v >= range.start && v <= range.end) << ParameterIds[(size_t) i] << " " << v;
    }
    // The set drops duplicates, so a size of 8 proves that no two switches share a note.
    std::set<int> notes;
    for (int n : KeySwitchSet::unpack (f.keySwitchWord))
        notes.insert (n);
    ASSERT_EQ (notes.size(), 8u);
    ASSERT_LE (*notes.rbegin(), 39);
    // An index of -1 is also what the test expects after a preset file has been applied.
    ASSERT_TRUE (f.presetIndex >= -1 && f.presetIndex <= 18);
}

// The processor holds exactly the values of the applied tree, snapped by each parameter.
void expectApplied (PvmsProcessor& p, const juce::ValueTree& stored, bool strict)
{
    // Normalises the stored tree again to learn which values should have arrived. The strict flag
    // must match the one that suits the tree's version, or the expectation itself could be
    // invalid.
    const auto normalised = p.normaliseParameterTree (stored, strict);
    ASSERT_TRUE (normalised.isValid());
    for (const auto& child : normalised)
    {
        const auto id = child.getProperty ("id").toString();
        auto* param = p.parameters.getParameter (id);
        // Sending the value to the 0 to 1 range and back applies the parameter's own rounding, so
        // a value between two steps is compared with the step it lands on.
        const float expected = param->convertFrom0to1 (param->convertTo0to1 ((float) (double) child.getProperty ("value")));
        // The tolerance is 1e-6 for values up to 1 and grows with larger ones: an expected 20
        // allows 2e-5.
        ASSERT_NEAR (p.getParameterValue (id), expected, 1e-6f * std::max (1.0f, std::abs (expected))) << id;
    }
}
} // namespace

TEST (StoredDataFuzz, MutatedStatesAndPresetFilesApplyWholeOrNotAtAll)
{
    // Seeds: saved states of edited presets, an old state and preset files of versions 7 and 1.
    std::vector<std::string> stateSeeds, fileSeeds;
    {
        PvmsProcessor p;
        // The random name keeps test runs going on at the same time out of each other's folder.
        const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pvg-fuzz-" + juce::Uuid().toString());
        dir.createDirectory();
        for (int preset : { 0, 6, 13, 15, 18 })
        {
            p.applyFactoryPreset (preset);
            // Gives 0, 0.3, 0.65, 0.75 and 0.9 for the five presets, so the seeds differ from the
            // factory values in different ways.
            p.setParameterValue ("brightness", 0.1f * (float) preset / 2.0f);
            // Preset 13 sets switch 5 to note 33, and preset 18 sets switch 2 to note 38, still
            // below the highest note of 39 that expectValidState accepts.
            p.keySwitches.setKeySwitch (preset % 8, 20 + preset);
            // A small cabinet keeps the inputs short, so that many of them fit in the run.
            EXPECT_TRUE (p.loadCabinetData (pg::test::makeImpulseWav (24), "Tiny").wasOk());
            stateSeeds.push_back (xmlOf (stateOf (p)));
            const auto f = dir.getChildFile ("seed.pvg");
            EXPECT_TRUE (p.savePresetFile (f).wasOk());
            fileSeeds.push_back (f.loadFileAsString().toStdString());
        }
        dir.deleteRecursively();

        // The processor still holds the last edited preset, so this tree carries its values. Three
        // parameters and the key switches are left out, to reach the handling of older data.
        auto old = pg::test::fullTree (p, 4, { "scaleLength", "polyphony", "gaugeLow" }, false);
        stateSeeds.push_back (old.createXml()->toString (juce::XmlElement::TextFormat().singleLine()).toStdString());

        // The version 1 seed has only the first 23 parameters and six key switches, so applying it
        // depends on the rest being filled in.
        std::string v1 = "{\"format\": \"PVGuitar\", \"version\": 1, \"name\": \"x\", \"parameters\": {";
        for (int i = 0; i < 23; ++i)
            v1 += (i > 0 ? ", \"" : "\"") + std::string (ParameterIds[(size_t) i]) + "\": "
                + juce::String (p.getParameterValue (ParameterIds[(size_t) i])).toStdString();
        v1 += "}, \"keySwitches\": [0, 1, 2, 3, 4, 5]}";
        fileSeeds.push_back (v1);
    }

    // A refusal must carry one of these texts, so a new or reworded error message has to be
    // entered here too. The dash in the format message is split from "192" because a hex escape
    // would otherwise take in the digits after it.
    const std::set<juce::String> messages = {
        "Unsupported state version.", "Missing, unknown or invalid parameter data.", "Invalid embedded cabinet IR.",
        presetFile::damagedFile, presetFile::missingParameters, presetFile::invalidValues,
        "IR must be a WAV or AIFF file of at most 8 MiB.", "Cannot decode the WAV or AIFF impulse response.",
        juce::String::fromUTF8 ("IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds."),
        "The impulse response audio is incomplete.", "The impulse response contains non-finite samples.",
    };

    Mutator mutator (0x5eed2026);
    // host and direct start alike and must receive the same applied states, or their comparison
    // means nothing. Preset files go to a processor of their own so that they don't disturb that
    // pair.
    PvmsProcessor host, direct, files;
    const auto hostRaw = rawValuesOf (host), directRaw = rawValuesOf (direct), filesRaw = rawValuesOf (files);
    std::vector<juce::NormalisableRange<float>> ranges;
    for (const auto* id : ParameterIds)
        ranges.push_back (direct.parameters.getParameter (id)->getNormalisableRange());
    int appliedStates = 0, appliedFiles = 0;
    // PG_FUZZ_N runs a longer or shorter loop by hand.
    const int iterations = getenv ("PG_FUZZ_N") ? atoi (getenv ("PG_FUZZ_N")) : 100000;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < iterations; ++i)
    {
        if (i % 2 == 0)
        {
            // A host state: framed, read with the processor's guarded reader and applied
            // as a tree, so that the result can be checked.
            const Fingerprint before (direct, directRaw);
            const auto xml = mutator.mutate (stateSeeds[(size_t) mutator.nextInt ((int) stateSeeds.size())]);
            // One state in 50 declares a random length between -536870912 and 536870911 instead of
            // its true one.
            const int declared = mutator.nextInt (50) == 0 ? mutator.nextInt (1 << 30) - (1 << 29) : (int) xml.size();
            const auto block = frame (xml, declared);
            juce::ValueTree tree;
            juce::Result result = juce::Result::ok();
            // Stays false when the input is turned down before the tree is applied: too large,
            // unreadable or with another root tag. There is then no message to check, but the
            // processor must still be unchanged.
            bool attempted = false;
            if (block.getSize() <= 16u * 1024u * 1024u)
                if (const auto parsed = readStateXml (block.getData(), (int) block.getSize()))
                    if (parsed->getTagName().equalsIgnoreCase ("PVMS_STATE"))
                    {
                        tree = juce::ValueTree::fromXml (*parsed);
                        result = direct.applyStateTree (tree);
                        attempted = true;
                    }

            if (attempted && result.wasOk())
            {
                ++appliedStates;
                // Only version 11 is checked strictly. A tree without a version reads as 0 and
                // takes the lenient way.
                expectApplied (direct, tree, (int) tree.getProperty ("version", 0) == 11);
            }
            else
            {
                if (attempted)
                    ASSERT_EQ (messages.count (result.getErrorMessage()), 1u) << result.getErrorMessage();
                ASSERT_TRUE (Fingerprint (direct, directRaw) == before) << "iteration " << i;
            }
            const Fingerprint after (direct, directRaw);

            // The host entry must do the same. It sees every state that applied (so
            // that both stay in step) and a share of the refused ones.
            if ((attempted && result.wasOk()) || i % 16 == 0)
            {
                host.setStateInformation (block.getData(), (int) block.getSize());
                ASSERT_TRUE (Fingerprint (host, hostRaw) == after) << "iteration " << i;
            }
            expectValidState (ranges, after);
        }
        else
        {
            const auto text = mutator.mutate (fileSeeds[(size_t) mutator.nextInt ((int) fileSeeds.size())]);
            const Fingerprint before (files, filesRaw);
            juce::ValueTree tree;
            // The name given here is the one the processor must report once the file is applied.
            auto result = presetFile::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), "fuzz", tree);
            if (result.wasOk())
                result = files.applyStateTree (tree);

            if (result.wasOk())
            {
                ++appliedFiles;
                expectApplied (files, tree, false);
                EXPECT_EQ (files.getCurrentPresetName(), "fuzz");
                EXPECT_EQ (files.currentPresetIndex.load(), -1);
                EXPECT_FALSE (files.isPresetModified());
            }
            else
            {
                ASSERT_EQ (messages.count (result.getErrorMessage()), 1u) << result.getErrorMessage();
                // Covers both a text that failed to parse and a tree that was refused afterwards.
                ASSERT_TRUE (Fingerprint (files, filesRaw) == before) << "iteration " << i;
            }
            expectValidState (ranges, Fingerprint (files, filesRaw));
        }
    }

    std::cout << "fuzz: " << appliedStates << " states and " << appliedFiles << " files applied in "
              << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n";
    // The mutations leave enough inputs intact for both outcomes to be exercised.
    EXPECT_GT (appliedStates, 100);
    EXPECT_GT (appliedFiles, 100);
}
