#pragma once

// Process-wide settings of the C allocator, applied first thing in main (before any thread).
class MemoryTuning
{
public:
    static void apply();
    // Hands the pages freed so far back to the system; for the moments when much has just been
    // freed (an episode closed).
    static void release();
};
