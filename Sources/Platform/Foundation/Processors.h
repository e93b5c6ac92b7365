#pragma once

namespace quarrow::base {

/// How many of `machine` processors the work behind what a person watches may keep busy: a playing
/// preview's decoding, drawing and pixel work, and the interactive tasks (thumbnails, preview builds).
/// All but one where there are more than four, so that the interface always finds a processor free to
/// turn its loop; all of them on smaller machines, where one fewer would cost the preview a third or half
/// of its pictures. At least one.
int interactiveProcessors(int machine);

/// The processors the process may run on (its main thread's affinity, else those online).
int machineProcessors();

/// Keeps the calling thread, and the threads it makes from now on (decoders and scalers size themselves
/// by what they may run on), to `interactiveProcessors` of the processors the process may run on, leaving
/// the last of them to the interface. Counts cannot do this alone: a preview's decoders, converters,
/// drawing threads and pixel workers are each sized to the machine, and together would fill every
/// processor. Does nothing on the main thread (the interface's own), where the rule keeps them all, or
/// where the system refuses.
void leaveProcessorToInterface();

/// Keeps the calling thread to the processors `leaveProcessorToInterface` leaves to the interface: for a
/// thread that works only while the interface waits for it (Qt's drawing helpers). Does nothing where no
/// processor is left to the interface, on the main thread, or where the system refuses.
void keepToInterface();

}  // namespace quarrow::base
