#pragma once
// How the OpenGL members of the automation objects reach OpenGL: each calls
// the function of its name with its own arguments converted to the
// function's parameter types, on the context current on the calling thread.
// A VARIANT stands for an untyped data pointer: its 8-byte value field is the
// address, whatever its type word says. Calls that come over the bus act only
// inside the caller's own BeginGraphicsCommands ... EndGraphicsCommands
// bracket (see GraphicsBracket.h).

#include "automation/GraphicsBracket.h"
#include "platform/com/CallContext.h"
#include "platform/com/Variant.h"

#include <GL/gl.h>

#include <type_traits>

namespace tvauto {

// The address in a VARIANT's value field (null for a null VARIANT*).
inline void* DataPointer(const VARIANT& v) { return v.byref; }
inline void* DataPointer(const VARIANT* v) { return v ? v->byref : nullptr; }

template <class To, class From>
inline To GLArg(From value)
{
    if constexpr (std::is_pointer_v<To>)
        return reinterpret_cast<To>(value);
    else
        return static_cast<To>(value);
}

// fn(args...) with each argument converted to fn's parameter type.
template <class R, class... P, class... A>
inline R CallGL(R (*fn)(P...), A... args)
{
    static_assert(sizeof...(P) == sizeof...(A), "one argument per parameter");
    return fn(GLArg<P>(args)...);
}

// Whether an OpenGL call of the running member may act: always in this
// process; from the bus only inside the caller's bracket, whose context is
// then made current.
inline bool GLCallAllowed()
{
    return !tvcom::IsRemoteCall() || RemoteGraphicsCallAllowed();
}

} // namespace tvauto
