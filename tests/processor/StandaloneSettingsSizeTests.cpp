#include "processor/StandaloneSettingsGuard.h"
#include "ui/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace pg;

namespace
{
// A small good settings file padded with spaces after its last element up to
// the given size.
void writePaddedSettings (const juce::File& file, juce::int64 size)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                            "<VALUE name=\"shouldMuteInput\" val=\"1\"/></PROPERTIES>\n";
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out << xml;
    const std::string spaces (1 << 20, ' ');
    for (auto left = size - (juce::int64) xml.size(); left > 0; left -= (juce::int64) spaces.size())
        out.write (spaces.data(), (std::streamsize) std::min<juce::int64> (left, (juce::int64) spaces.size()));
}
} // namespace

// A good file of exactly 64 MiB is read; one byte more and it is not.
TEST (StandaloneSettingsSize, FilesBeyondTheLimitAreNotRead)
{
    test::ScratchFolder scratch;
    const auto file = scratch.getFile().getChildFile ("Palvern Guitar.settings");

    writePaddedSettings (file, 64 * 1024 * 1024);
    EXPECT_TRUE (isSettingsFileSafeToRead (file));

    writePaddedSettings (file, 64 * 1024 * 1024 + 1);
    ASSERT_EQ (file.getSize(), 64 * 1024 * 1024 + 1);
    EXPECT_FALSE (isSettingsFileSafeToRead (file));
}
