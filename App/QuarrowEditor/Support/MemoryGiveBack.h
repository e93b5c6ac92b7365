#pragma once

namespace quarrow::app {

/// Gives the memory that freed work leaves with the allocator back to the system. The allocator keeps what the pool
/// threads of an export or a render freed (its frames, the encoder's buffers) in their own arenas for their next
/// use, which in an editor may never come: the process stayed gigabytes larger after an export until it ended.
/// Walks every arena under its lock: called on a worker once such work has ended, never on the GUI thread. Any
/// thread.
void giveBackFreedMemory();

/// From now on the allocator hands out blocks of a megabyte or more (a video frame, an encoder's buffer) as mappings
/// of their own, which go back to the system as each block is freed, rather than from the arenas it keeps: once, for
/// the process; called before work that allocates such blocks by the hundred. Any thread.
void keepLargeBlocksApart();

/// Calls `giveBackFreedMemory` when it goes: held for the length of work whose memory goes with it, however the work
/// ends.
class GiveBackFreedMemory {
public:
    GiveBackFreedMemory() = default;
    GiveBackFreedMemory(const GiveBackFreedMemory&) = delete;
    GiveBackFreedMemory& operator=(const GiveBackFreedMemory&) = delete;
    ~GiveBackFreedMemory() { giveBackFreedMemory(); }
};

}  // namespace quarrow::app
