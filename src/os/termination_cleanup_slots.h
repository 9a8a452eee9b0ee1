// The table of registered names that the termination handler removes: one
// way of taking and giving back a slot for both platforms, whose slots
// hold the name in the form their handler removes it by. Internal to
// termination_cleanup*.cpp.
#ifndef ORVEL_OS_TERMINATION_CLEANUP_SLOTS_H
#define ORVEL_OS_TERMINATION_CLEANUP_SLOTS_H

#include <cstddef>

namespace QIFValidation::os {

// Called with the termination signals held. Fills the first free slot with
// `fill` and marks it used only then, so that the handler never sees a
// half-written name; its index, or -1 when every slot is taken.
template <typename Slot, std::size_t N, typename Fill>
int TakeFreeSlot(Slot (&slots)[N], Fill fill)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (slots[i].used) continue;
        fill(slots[i]);
        slots[i].used = 1;
        return static_cast<int>(i);
    }
    return -1;
}

// Called with the termination signals held: the slot is free again.
void GiveBackSlot(int slot);

}  // namespace QIFValidation::os

#endif
