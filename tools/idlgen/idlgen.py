#!/usr/bin/env python3
"""Turns resources/Tarvelin.idl into the C++ interface header, the dispatch
tables and the JSON description of the type library.

    idlgen.py <input.idl> <output folder>

writes <output folder>/Tarvelin.h, TarvelinTables.cpp, TarvelinDBus.cpp and
Tarvelin.json. A
definition that breaks the rules of the subset (unknown type, DISPIDs out of
order, a getter without its [out, retval] value, ...) stops the build with the
line at fault.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idlparse  # noqa: E402

COM_INCLUDES = ['platform/com/Interfaces.h']

# Value field of a VARIANT for each variant type.
FIELD = {
    'VT_I4': 'lVal', 'VT_UI4': 'ulVal', 'VT_I2': 'iVal', 'VT_UI2': 'uiVal',
    'VT_I1': 'cVal', 'VT_UI1': 'bVal', 'VT_R4': 'fltVal', 'VT_R8': 'dblVal',
    'VT_I8': 'llVal', 'VT_UI8': 'ullVal', 'VT_BSTR': 'bstrVal', 'VT_DISPATCH': 'pdispVal',
}


def vt_of(t):
    """Variant type of an IDL type without its pointer level (interfaces: VT_DISPATCH)."""
    if t.is_interface:
        return 'VT_DISPATCH'
    return idlparse.SCALARS[t.base][0]


def cpp_type(t):
    if t.is_interface:
        return t.base + '*' * t.stars
    return idlparse.SCALARS[t.base][1] + '*' * t.stars


def accessor(name, m):
    if m.kind == 'propget':
        return 'get_' + name
    if m.kind == 'propput':
        return 'put_' + name
    return name


def guid_literal(g):
    return f'GuidLiteral("{g}")'


def write_file(path, text):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)


def u16(s):
    return 'u"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def cstr(s):
    if s is None:
        return 'nullptr'
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


# ---------------------------------------------------------------- header

def emit_header(lib, src_name):
    o = []
    w = o.append
    w('#pragma once')
    w(f'// Generated from {src_name} by tools/idlgen; do not edit.')
    w(f'// The automation interfaces of the "{lib.name}" type library {lib.version}: abstract')
    w('// classes in COM\'s vtable order (IUnknown, IDispatch, then one entry per')
    w('// member, a property\'s get before its put), with the library\'s GUIDs. Add-ins')
    w('// compile against this header; it needs nothing but the COM headers.')
    w('')
    for inc in COM_INCLUDES:
        w(f'#include "{inc}"')
    w('')
    w(f'inline constexpr GUID LIBID_{lib.name} = {guid_literal(lib.libid)};')
    w(f'inline constexpr WORD {lib.name}_MajorVersion = {lib.version.split(".")[0]};')
    w(f'inline constexpr WORD {lib.name}_MinorVersion = {lib.version.split(".")[1] if "." in lib.version else 0};')
    w('')
    for itf in lib.interfaces:
        w(f'inline constexpr IID IID_{itf.name} = {guid_literal(itf.iid)};')
    w('')
    for c in lib.coclasses:
        w(f'inline constexpr CLSID CLSID_{c.name} = {guid_literal(c.clsid)};')
    w('')
    for itf in lib.interfaces:
        w(f'struct {itf.name};')
    for itf in lib.interfaces:
        w('')
        w(f'struct {itf.name} : public IDispatch {{')
        for m in itf.members:
            params = ', '.join(f'{cpp_type(p.type)} {p.name}' for p in m.params)
            w(f'    STDMETHOD({accessor(m.name, m)})({params}) = 0;')
        w('};')
        w(f'TV_COM_DECLARE_IID({itf.name}, IID_{itf.name})')
    w('')
    return '\n'.join(o) + '\n'


# ---------------------------------------------------------------- tables

def thunk_arg(p, i):
    """How the thunk hands the coerced argument i to the member."""
    t = p.type
    if t.stars == 0:
        if t.base == 'VARIANT':
            return f'a[{i}]'
        return f'a[{i}].{FIELD[vt_of(t)]}'
    if t.is_interface and t.stars == 1:
        if t.base == 'IDispatch':
            return f'a[{i}].pdispVal'
        return f'static_cast<{t.base}*>(a[{i}].pdispVal)'
    inner = idlparse.Type(t.base, t.stars - 1)
    return f'static_cast<{cpp_type(inner)}*>(a[{i}].byref)'


def retval_arg(p):
    t = idlparse.Type(p.type.base, p.type.stars - 1)
    if t.stars == 0 and t.base == 'VARIANT':
        return 'r'
    if t.is_interface:
        if t.base == 'IDispatch':
            return '&r->pdispVal'
        return f'reinterpret_cast<{t.base}**>(&r->pdispVal)'
    return f'&r->{FIELD[vt_of(t)]}'


def param_flags(t):
    flags = []
    if t.stars > (1 if t.is_interface else 0):
        flags.append('VT_BYREF')
    return flags


def emit_tables(lib, src_name):
    o = []
    w = o.append
    w(f'// Generated from {src_name} by tools/idlgen; do not edit.')
    w('// Dispatch tables of the type library: member names, DISPIDs, parameter')
    w('// types and the thunks that call a member through its vtable entry.')
    w('')
    w('#include "resources/typelib/Tarvelin.h"')
    w('#include "resources/typelib/DispatchTable.h"')
    w('')
    w('namespace {')
    w('using namespace tvtypelib;')
    w('')
    w('// a: the arguments coerced to the declared types, in declaration order;')
    w('// r: the value a getter hands back.')
    for itf in lib.interfaces:
        w('')
        w(f'// ---- {itf.name}')
        for k, m in enumerate(itf.members):
            tag = f'{itf.name}_{k}'
            args = [p for p in m.params if not p.is_retval]
            ret = [p for p in m.params if p.is_retval]
            call = [thunk_arg(p, i) for i, p in enumerate(args)] + [retval_arg(p) for p in ret]
            w(f'HRESULT T_{tag}(void* self, VARIANT*{" a" if args else ""}, VARIANT*{" r" if ret else ""})')
            w('{')
            w(f'    return static_cast<{itf.name}*>(self)->{accessor(m.name, m)}({", ".join(call)});')
            w('}')
            if args:
                w(f'const ParamInfo P_{tag}[] = {{')
                for p in args:
                    vt = vt_of(p.type)
                    flags = ' | '.join([vt] + param_flags(p.type))
                    iid = f'&IID_{p.type.base}' if p.type.is_interface and p.type.base != 'IDispatch' else 'nullptr'
                    w(f'    {{{u16(p.name)}, {cstr(p.type.text())}, VARTYPE({flags}), {iid}}},')
                w('};')
        w(f'const FuncInfo F_{itf.name}[] = {{')
        for k, m in enumerate(itf.members):
            tag = f'{itf.name}_{k}'
            args = [p for p in m.params if not p.is_retval]
            ret = [p for p in m.params if p.is_retval]
            kind = {'method': 'FuncKind::Method', 'propget': 'FuncKind::PropGet',
                    'propput': 'FuncKind::PropPut'}[m.kind]
            if ret:
                rt = idlparse.Type(ret[0].type.base, ret[0].type.stars - 1)
                rvt, rtext, rname = vt_of(rt), cstr(rt.text()), u16(ret[0].name)
            else:
                rvt, rtext, rname = 'VT_EMPTY', 'nullptr', 'nullptr'
            params = f'P_{tag}' if args else 'nullptr'
            w(f'    {{{u16(m.name)}, {m.dispid}, {kind}, {len(args)}, {params}, {rvt}, {rtext}, {rname}, '
              f'{7 + k}, &T_{tag}, {cstr(m.help)}}},')
        if not itf.members:
            w('    {nullptr, 0, FuncKind::Method, 0, nullptr, VT_EMPTY, nullptr, nullptr, 0, nullptr, nullptr},')
        w('};')
        dispids = len({m.dispid for m in itf.members})
        w(f'const InterfaceInfo I_{itf.name} = {{{u16(itf.name)}, IID_{itf.name}, {len(itf.members)}, '
          f'F_{itf.name}, {dispids}}};')
    w('')
    w('const InterfaceInfo* const kInterfaces[] = {')
    for itf in lib.interfaces:
        w(f'    &I_{itf.name},')
    w('};')
    w('')
    w('const CoclassInfo kCoclasses[] = {')
    for c in lib.coclasses:
        w(f'    {{{u16(c.name)}, CLSID_{c.name}, &I_{c.default}, {"true" if c.control else "false"}}},')
    w('};')
    w('} // namespace')
    w('')
    w('namespace tvtypelib {')
    w('')
    w('const LibraryInfo& Library()')
    w('{')
    major, _, minor = lib.version.partition('.')
    w(f'    static const LibraryInfo lib = {{{u16(lib.name)}, LIBID_{lib.name}, {major}, {minor or 0}, '
      f'0x{lib.lcid:04X}, {len(lib.interfaces)}, kInterfaces, {len(lib.coclasses)}, kCoclasses}};')
    w('    return lib;')
    w('}')
    w('')
    w('} // namespace tvtypelib')
    w('')
    return '\n'.join(o) + '\n'


# ---------------------------------------------------------------- D-Bus

DBUS_PREFIX = 'org.tarvelin.'

# D-Bus type of each variant type on the bus.
DBUS_TYPE = {
    'VT_I4': 'i', 'VT_UI4': 'u', 'VT_I2': 'n', 'VT_UI2': 'q', 'VT_I1': 'y', 'VT_UI1': 'y',
    'VT_R4': 'd', 'VT_R8': 'd', 'VT_I8': 'x', 'VT_UI8': 't', 'VT_BSTR': 's', 'VT_VARIANT': 'v',
    'VT_DISPATCH': 'o',
}


def dbus_type(t, pointer):
    """A parameter's D-Bus type: values as they are; a pointer to a number
    travels as an array (the values it points to), a pointer to a string, a
    VARIANT or an interface as the value itself."""
    base = DBUS_TYPE[vt_of(t)]
    if pointer and base not in ('s', 'v', 'o'):
        return 'a' + base
    return base


def dbus_method_name(m):
    return accessor(m.name, m)


def dbus_signature(m):
    """(in, out) of a member on the bus: in-parameters in order, pointer
    parameters in order too (their values go in and come back), out: the
    retval first, then the pointer parameters."""
    ins, outs = [], []
    ret = [p for p in m.params if p.is_retval]
    if ret:
        rt = idlparse.Type(ret[0].type.base, ret[0].type.stars - 1)
        outs.append((ret[0].name, dbus_type(rt, False)))
    for p in m.params:
        if p.is_retval:
            continue
        pointer = p.type.stars > (1 if p.type.is_interface else 0)
        sig = dbus_type(p.type, pointer)
        ins.append((p.name, sig))
        if pointer:
            outs.append((p.name, sig))
    return ins, outs


def dbus_xml(itf):
    o = [f'  <interface name="{DBUS_PREFIX}{itf.name}">']
    for m in itf.members:
        ins, outs = dbus_signature(m)
        o.append(f'    <method name="{dbus_method_name(m)}">')
        for name, sig in ins:
            o.append(f'      <arg name="{name}" type="{sig}" direction="in"/>')
        for name, sig in outs:
            o.append(f'      <arg name="{name}" type="{sig}" direction="out"/>')
        o.append('    </method>')
    o.append('  </interface>')
    return '\n'.join(o) + '\n'


def emit_dbus(lib, src_name):
    o = [f'// Generated from {src_name} by tools/idlgen/idlgen.py. Do not edit.',
         '// The introspection data of every interface on the bus (org.tarvelin.<name>).',
         '#include "resources/typelib/DispatchTable.h"', '#include "resources/typelib/Tarvelin.h"', '',
         'namespace tvtypelib {', '',
         'const char* DBusIntrospection(const IID& iid)', '{']
    for itf in lib.interfaces:
        text = dbus_xml(itf).replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n"\n        "')
        o.append(f'    if (iid == IID_{itf.name})')
        o.append(f'        return "{text}";')
    o.append('    return nullptr;')
    o.append('}')
    o.append('')
    o.append('} // namespace tvtypelib')
    return '\n'.join(o) + '\n'


# ---------------------------------------------------------------- JSON

def emit_json(lib):
    def ptype(t):
        d = {'type': t.text(), 'vt': vt_of(t)}
        if t.stars > (1 if t.is_interface else 0):
            d['byref'] = True
        if t.is_interface and t.base != 'IDispatch':
            d['interface'] = t.base
        return d

    out = {
        'library': {'name': lib.name, 'libid': '{' + lib.libid + '}', 'version': lib.version,
                    'lcid': lib.lcid},
        'interfaces': [],
        'coclasses': [],
    }
    for itf in lib.interfaces:
        members = []
        for k, m in enumerate(itf.members):
            entry = {'name': m.name, 'dispid': m.dispid, 'kind': m.kind, 'vtable': 7 + k,
                     'params': [dict(name=p.name, **ptype(p.type)) for p in m.params if not p.is_retval]}
            ret = [p for p in m.params if p.is_retval]
            if ret:
                rt = idlparse.Type(ret[0].type.base, ret[0].type.stars - 1)
                entry['retval'] = dict(name=ret[0].name, **ptype(rt))
            if m.help:
                entry['help'] = m.help
            ins, outs = dbus_signature(m)
            entry['dbus'] = {'method': dbus_method_name(m), 'in': ''.join(t for _, t in ins),
                             'out': ''.join(t for _, t in outs)}
            members.append(entry)
        out['interfaces'].append({'name': itf.name, 'iid': '{' + itf.iid + '}',
                                  'dbusInterface': DBUS_PREFIX + itf.name, 'members': members})
    for c in lib.coclasses:
        out['coclasses'].append({
            'name': c.name, 'clsid': '{' + c.clsid + '}', 'interface': c.default,
            'progid': f'{lib.name}.{c.name}.1', 'versionIndependentProgid': f'{lib.name}.{c.name}',
            'control': c.control})
    return json.dumps(out, indent=1) + '\n'


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    src, outdir = argv[1], argv[2]
    with open(src, encoding='utf-8') as f:
        text = f.read()
    try:
        lib = idlparse.parse(text)
    except idlparse.IdlError as e:
        sys.stderr.write(f'{src}: {e}\n')
        return 1
    os.makedirs(outdir, exist_ok=True)
    name = os.path.basename(src)
    write_file(os.path.join(outdir, 'Tarvelin.h'), emit_header(lib, name))
    write_file(os.path.join(outdir, 'TarvelinTables.cpp'), emit_tables(lib, name))
    write_file(os.path.join(outdir, 'TarvelinDBus.cpp'), emit_dbus(lib, name))
    write_file(os.path.join(outdir, 'Tarvelin.json'), emit_json(lib))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
