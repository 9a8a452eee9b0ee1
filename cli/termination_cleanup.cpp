#include "termination_cleanup.h"

#include "termination_cleanup_slots.h"

namespace qifvalidate {

RemovedOnTermination::~RemovedOnTermination()
{
    if (slot_ < 0) return;
    const TerminationSignalsHeld held;
    GiveBackSlot(slot_);
}

}  // namespace qifvalidate
