#pragma once

// Process-wide settings of the C allocator, applied first thing in main (before any thread).
class MemoryTuning
{
public:
    static void apply();
};
