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
#include "platform/dbus/BusServer.h"

#include <GL/gl.h>

#include <cstdint>
#include <type_traits>

namespace tvauto {

// The elements a pointer parameter of a call from another process has at
// least: the bus server's own storage for it.
inline constexpr int64_t kRemoteElements = tvdbus::CBusServer::kMinPointerElements;

// Whether an evaluator map of the orders and strides reads within that
// storage (4 components at most per point). Orders or strides below 1 are
// refused by OpenGL before it reads anything.
inline bool MapFits(int64_t stride, int64_t order, int64_t vstride = 1, int64_t vorder = 1)
{
    if (order < 1 || stride < 1 || vorder < 1 || vstride < 1)
        return true;
    return (order - 1) * stride + (vorder - 1) * vstride + 4 <= kRemoteElements;
}

// Whether a bitmap of that size, read with the default pixel-store settings
// (rows padded to 4 bytes), lies within that storage.
inline bool BitmapFits(int64_t width, int64_t height)
{
    if (width < 0 || height < 0)
        return true;
    return ((width + 7) / 8 + 3) / 4 * 4 * height <= kRemoteElements;
}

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

// A member's call from another process: made only inside the caller's
// bracket. Out of line, so that the members' own path stays short.
template <class R, class... P, class... A>
[[gnu::noinline]] HRESULT RemoteGL(R (*fn)(P...), A... args)
{
    if (RemoteGraphicsCallAllowed())
        CallGL(fn, args...);
    return S_OK;
}

// The same with the default pixel-store settings, for members whose pointer
// OpenGL reads or writes under them: settings of the client's could move
// the access past the storage.
template <class R, class... P, class... A>
[[gnu::noinline]] HRESULT RemoteGLDefaultPixelStore(R (*fn)(P...), A... args)
{
    if (!RemoteGraphicsCallAllowed())
        return S_OK;
    ::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum name : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                        GL_UNPACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH,
                        GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
        ::glPixelStorei(name, 0);
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    CallGL(fn, args...);
    ::glPopClientAttrib();
    return S_OK;
}

// The same for a draw from the client arrays: refused (DISP_E_TYPEMISMATCH)
// while any of them is enabled, since their pointers are addresses set in
// this process, or never set.
template <class R, class... P, class... A>
[[gnu::noinline]] HRESULT RemoteGLArrayDraw(R (*fn)(P...), A... args)
{
    if (!RemoteGraphicsCallAllowed())
        return S_OK;
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
                         GL_EDGE_FLAG_ARRAY})
        if (::glIsEnabled(array))
            return DISP_E_TYPEMISMATCH;
    CallGL(fn, args...);
    return S_OK;
}

// The same for a function whose value goes through the member's last parameter.
template <class T, class R, class... P, class... A>
[[gnu::noinline]] HRESULT RemoteGLResult(T* result, R (*fn)(P...), A... args)
{
    if (RemoteGraphicsCallAllowed()) {
        const R value = CallGL(fn, args...);
        if (result)
            *result = static_cast<T>(value);
    }
    return S_OK;
}

// Whether an OpenGL call of the running member may act: always in this
// process; from the bus only inside the caller's bracket, whose context is
// then made current.
inline bool GLCallAllowed()
{
    return !tvcom::IsRemoteCall() || RemoteGraphicsCallAllowed();
}

} // namespace tvauto
