#include "os/termination_cleanup.h"

#include "os/termination_cleanup_slots.h"

namespace QIFValidation::os {

RemovedOnTermination::~RemovedOnTermination()
{
    if (slot_ < 0) return;
    const TerminationSignalsHeld held;
    GiveBackSlot(slot_);
}

}  // namespace QIFValidation::os
