// Owners for objects of the XML library whose teardown may throw.
//
// Some of the library's destructors allocate (tearing down a compiled
// schema, for one), and so throw OutOfMemoryException when memory runs out.
// Declared without noexcept(false), they count as noexcept here, so such a
// throw would end the process whatever catches it. The grammar pool is
// therefore emptied first through clear(), an ordinary member that may
// throw and be caught: what it had not released yet is lost, the host goes
// on.
#ifndef ORVEL_SCHEMA_XERCES_OWNER_H
#define ORVEL_SCHEMA_XERCES_OWNER_H

#include <memory>

#include <xercesc/framework/XMLGrammarPool.hpp>

namespace QIFValidation {

struct DeleteCatchingFailure {
    template <typename T>
    void operator()(T* object) const noexcept
    {
        try {
            delete object;
        } catch (...) {
        }
    }
};

template <typename T>
using XercesOwner = std::unique_ptr<T, DeleteCatchingFailure>;

struct DeleteGrammarPool {
    void operator()(xercesc::XMLGrammarPool* pool) const noexcept
    {
        if (!pool) return;
        try {
            pool->unlockPool();
            pool->clear();
        } catch (...) {
        }
        delete pool;
    }
};

using GrammarPoolOwner = std::unique_ptr<xercesc::XMLGrammarPool, DeleteGrammarPool>;

}  // namespace QIFValidation

#endif
