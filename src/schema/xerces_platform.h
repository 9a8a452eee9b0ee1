// Starting the XML library once per process, from whichever thread asks
// first.
//
// Xerces counts its initialisations in a plain integer and builds its mutexes
// inside the first one, so two threads starting it at once can each find it
// half built. Every use of Xerces in this library therefore goes through
// StartXerces(), which serialises the start and never stops the library
// again: the kept schema sets (schema_cache) hold Xerces objects for the
// life of the process, and a report document lives as long as its
// validator, so there is no moment at which stopping would be safe.
#ifndef ORVEL_SCHEMA_XERCES_PLATFORM_H
#define ORVEL_SCHEMA_XERCES_PLATFORM_H

#include <stdexcept>

namespace QIFValidation {

// What the XML library reports through its panic handler (by default it
// prints the reason and ends the process): it cannot start, or one of its
// mutexes failed.
class XercesPanic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts Xerces for the process unless this library already did. Throws
// when the start fails (XercesPanic, xercesc::OutOfMemoryException,
// xercesc::XMLException or std::bad_alloc). Xerces cannot undo a failed
// start, so every later call throws XercesPanic: the host lives on, but no
// validation in this process can run. A host that started Xerces itself
// keeps its own memory manager and panic handler: Xerces takes them from
// the first start only.
void StartXerces();

}  // namespace QIFValidation

#endif
