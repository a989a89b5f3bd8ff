#pragma once

#include <atomic>

namespace pg
{

// What the editor shows of one voice slot. The audio thread writes each field
// by its own exchange after every block; a reader may see fields of two blocks.
struct VoiceDisplay
{
    std::atomic<int> note { -1 };
    std::atomic<int> string { -1 };
    std::atomic<int> fret { -1 };
    std::atomic<float> level { 0.0f };
    std::atomic<float> fretPosition { 0.0f };
    std::atomic<bool> held { false };
};

} // namespace pg
