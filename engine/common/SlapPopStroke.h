#pragma once

namespace pg
{

// The detailed slap and pop model's two strokes, as its technique argument.
struct SlapPopStroke
{
    static constexpr int slap = 1; // slap and muted slap
    static constexpr int pop = 2;
};

} // namespace pg
