#include "app/MemoryTuning.h"

#include <malloc.h>

void MemoryTuning::apply()
{
    // The player allocates and frees buffers of a megabyte and more (decoded frames, demuxer
    // packets, textures of the software renderer). glibc's default raises its mmap threshold
    // after the first such free, so later ones come from the heap arenas, where fragments stay
    // resident after the episode is ejected and the next episode adds to them (measured: the
    // peak grew by 50 MiB and more per episode). A fixed threshold keeps large buffers in their
    // own mappings, returned to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void MemoryTuning::release()
{
    // glibc gives back only the free space at the top of each arena by itself; what an episode's
    // threads freed in the middle (packets, frames, the decoder's pools) would stay resident
    // under the next episode's peak.
    malloc_trim(0);
}
