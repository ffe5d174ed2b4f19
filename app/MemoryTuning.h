#pragma once

// Process-wide settings of the C allocator, applied first thing in main (before any thread).
class MemoryTuning
{
public:
    static void apply();
    // Returns the pages freed since to the system; for the moments when much has just been freed.
    static void release();
};
