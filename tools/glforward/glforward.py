#!/usr/bin/env python3
"""Writes the members of COpenGLView from IOpenGLView in resources/Tarvelin.idl.

    glforward.py <input.idl> <output folder>

writes <output folder>/OpenGLViewMembers.h (the member declarations, included
inside the class) and OpenGLViewMembers.cpp (their definitions). Every member
calls the OpenGL function of its own name; the few that differ are written by
hand in automation/OpenGLView.cpp and listed in HANDWRITTEN.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'idlgen'))
import idlgen  # noqa: E402
import idlparse  # noqa: E402

# Members with a body of their own in automation/OpenGLView.cpp.
HANDWRITTEN = {'glClearAccum', 'glGetString'}

# Names of the parameter that receives a function's returned value.
RESULT_NAMES = {'pResult', 'bResult'}

# Calls from another process: their pointer parameters point to the bus
# server's own storage of at least tvauto::kRemoteElements elements. Members
# that would read or write past that from the arguments refuse with
# E_INVALIDARG; members whose pointer OpenGL keeps beyond the call refuse
# with DISP_E_TYPEMISMATCH; members whose pointer is read or written under
# the pixel-store settings run with the default settings.
REMOTE_REFUSED = {'glSelectBuffer', 'glFeedbackBuffer'}
# The client arrays' pointers can't be set from another process, so it may
# not enable the arrays either, nor draw from arrays enabled here.
REMOTE_REFUSED |= {'glEnableClientState'}
REMOTE_ARRAY_DRAWS = {'glArrayElement', 'glDrawArrays'}
REMOTE_LIMITS = {
    'glAreTexturesResident': 'n <= tvauto::kRemoteElements',
    'glDeleteTextures': 'n <= tvauto::kRemoteElements',
    'glGenTextures': 'n <= tvauto::kRemoteElements',
    'glPrioritizeTextures': 'n <= tvauto::kRemoteElements',
    'glPixelMapfv': 'mapsize <= tvauto::kRemoteElements',
    'glPixelMapuiv': 'mapsize <= tvauto::kRemoteElements',
    'glPixelMapusv': 'mapsize <= tvauto::kRemoteElements',
    'glMap1d': 'tvauto::MapFits(stride, order)',
    'glMap1f': 'tvauto::MapFits(stride, order)',
    'glMap2d': 'tvauto::MapFits(ustride, uorder, vstride, vorder)',
    'glMap2f': 'tvauto::MapFits(ustride, uorder, vstride, vorder)',
    'glBitmap': 'tvauto::BitmapFits(Width, height)',
}
REMOTE_DEFAULT_PIXEL_STORE = {'glBitmap', 'glPolygonStipple', 'glGetPolygonStipple'}

# The 17 members whose data pointer is the value field of a VARIANT.
DATA_TYPES = {'VARIANT': 'value', 'VARIANT*': 'ref'}


def signature(m):
    return ', '.join(f'{idlgen.cpp_type(p.type)} {p.name}' for p in m.params)


def argument(p):
    kind = DATA_TYPES.get(p.type.text())
    if kind is not None:
        return f'tvauto::DataPointer({p.name})'
    return p.name


def body(m):
    params = list(m.params)
    result = None
    if params and params[-1].name in RESULT_NAMES:
        result = params.pop()
    uses_data = any(p.type.text() in DATA_TYPES for p in params)
    o = []
    call = f'tvauto::CallGL(&::{m.name}' + ''.join(', ' + argument(p) for p in params) + ')'
    if result is None:
        act = [f'{call};']
    else:
        ctype = idlgen.cpp_type(idlparse.Type(result.type.base))
        act = [f'const auto value = {call};',
               f'if ({result.name})',
               f'    *{result.name} = static_cast<{ctype}>(value);']
    if uses_data:
        # An address from another process means nothing here.
        o.append('    if (tvcom::IsRemoteCall())')
        o.append('        return DISP_E_TYPEMISMATCH;')
        o.extend('    ' + line for line in act)
        o.append('    return S_OK;')
        return o
    # A call from another process goes to an out-of-line path, so that the
    # common one keeps its arguments in registers.
    args = ''.join(', ' + argument(p) for p in params)
    if result is not None:
        remote = f'tvauto::RemoteGLResult({result.name}, &::{m.name}{args})'
    elif m.name in REMOTE_ARRAY_DRAWS:
        remote = f'tvauto::RemoteGLArrayDraw(&::{m.name}{args})'
    elif m.name in REMOTE_DEFAULT_PIXEL_STORE:
        remote = f'tvauto::RemoteGLDefaultPixelStore(&::{m.name}{args})'
    else:
        remote = f'tvauto::RemoteGL(&::{m.name}{args})'
    if m.name in REMOTE_REFUSED:
        o.append('    if (tvcom::IsRemoteCall())')
        o.append('        return DISP_E_TYPEMISMATCH;')
    elif m.name in REMOTE_LIMITS:
        o.append('    if (tvcom::IsRemoteCall())')
        o.append(f'        return {REMOTE_LIMITS[m.name]} ? {remote} : E_INVALIDARG;')
    else:
        o.append('    if (tvcom::IsRemoteCall())')
        o.append(f'        return {remote};')
    o.extend('    ' + line for line in act)
    o.append('    return S_OK;')
    return o


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding='utf-8') as f:
        lib = idlparse.parse(f.read())
    itf = lib.interface('IOpenGLView')
    if itf is None:
        sys.stderr.write('IOpenGLView is not in the definition\n')
        return 1
    os.makedirs(argv[2], exist_ok=True)

    h = ['// Generated by tools/glforward/glforward.py from resources/Tarvelin.idl. Do not edit.',
         '// Included inside class COpenGLView.']
    for m in itf.members:
        h.append(f'STDMETHOD({m.name})({signature(m)}) override;')
    idlgen.write_file(os.path.join(argv[2], 'OpenGLViewMembers.h'), '\n'.join(h) + '\n')

    c = ['// Generated by tools/glforward/glforward.py from resources/Tarvelin.idl. Do not edit.',
         '#include "automation/OpenGLView.h"',
         '#include "automation/GLCall.h"',
         '#include "platform/com/CallContext.h"',
         '']
    for m in itf.members:
        if m.name in HANDWRITTEN:
            continue
        c.append(f'STDMETHODIMP COpenGLView::{m.name}({signature(m)})')
        c.append('{')
        c.extend(body(m))
        c.append('}')
        c.append('')
    idlgen.write_file(os.path.join(argv[2], 'OpenGLViewMembers.cpp'), '\n'.join(c))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
