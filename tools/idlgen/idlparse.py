"""Reader of the interface definition subset that resources/Tarvelin.idl uses.

The subset: `import`, forward `interface X;`, attribute lists, dual interfaces
deriving from IDispatch with HRESULT members, and one `library` block with
`importlib` and coclasses. Anything else is an error with its line number, so a
typo in the definition stops the build instead of producing a wrong table.
"""

import re
from dataclasses import dataclass, field

_TOKEN = re.compile(
    r'(?P<ws>\s+)'
    r'|(?P<comment>//[^\n]*|/\*.*?\*/)'
    r'|(?P<string>"[^"\n]*")'
    r'|(?P<guid>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})'
    r'|(?P<number>0[xX][0-9A-Fa-f]+|\d+(?:\.\d+)?)'
    r'|(?P<ident>[A-Za-z_][A-Za-z0-9_]*)'
    r'|(?P<punct>[\[\]{}(),;*:=])',
    re.S)

# Scalar and reference types the subset knows: IDL spelling -> (variant type, C++ type).
SCALARS = {
    'long': ('VT_I4', 'LONG'),
    'unsigned long': ('VT_UI4', 'ULONG'),
    'short': ('VT_I2', 'SHORT'),
    'unsigned short': ('VT_UI2', 'USHORT'),
    'char': ('VT_I1', 'CHAR'),
    'unsigned char': ('VT_UI1', 'BYTE'),
    'float': ('VT_R4', 'FLOAT'),
    'double': ('VT_R8', 'DOUBLE'),
    '__int64': ('VT_I8', 'LONGLONG'),
    'unsigned __int64': ('VT_UI8', 'ULONGLONG'),
    'OLE_COLOR': ('VT_UI4', 'OLE_COLOR'),
    'BSTR': ('VT_BSTR', 'BSTR'),
    'VARIANT': ('VT_VARIANT', 'VARIANT'),
}


class IdlError(Exception):
    pass


@dataclass
class Type:
    base: str            # IDL spelling without stars: 'long', 'BSTR', 'IDispatch', 'IMainApplication'
    stars: int = 0

    @property
    def is_interface(self):
        return self.base not in SCALARS

    def text(self):
        return self.base + '*' * self.stars


@dataclass
class Param:
    name: str
    type: Type
    attrs: dict = field(default_factory=dict)

    @property
    def is_retval(self):
        return 'retval' in self.attrs


@dataclass
class Member:
    name: str
    kind: str             # 'method', 'propget' or 'propput'
    dispid: int
    params: list
    help: str = None
    line: int = 0


@dataclass
class Interface:
    name: str
    iid: str
    base: str
    attrs: dict
    members: list = field(default_factory=list)


@dataclass
class Coclass:
    name: str
    clsid: str
    default: str
    control: bool


@dataclass
class Library:
    name: str
    libid: str
    version: str
    lcid: int
    interfaces: list
    coclasses: list

    def interface(self, name):
        for i in self.interfaces:
            if i.name == name:
                return i
        return None


class _Reader:
    def __init__(self, text):
        self.toks = []
        line = 1
        pos = 0
        while pos < len(text):
            m = _TOKEN.match(text, pos)
            if not m:
                raise IdlError(f'line {line}: unexpected character {text[pos]!r}')
            kind = m.lastgroup
            val = m.group(kind)
            if kind not in ('ws', 'comment'):
                self.toks.append((kind, val, line))
            line += val.count('\n')
            pos = m.end()
        self.i = 0

    def peek(self, k=0):
        j = self.i + k
        return self.toks[j] if j < len(self.toks) else ('eof', '', self.toks[-1][2] if self.toks else 0)

    def line(self):
        return self.peek()[2]

    def take(self, want=None):
        tok = self.peek()
        if want is not None and tok[1] != want:
            raise IdlError(f'line {tok[2]}: expected {want!r}, found {tok[1]!r}')
        if tok[0] == 'eof':
            raise IdlError('unexpected end of file')
        self.i += 1
        return tok[1]

    def ident(self):
        tok = self.peek()
        if tok[0] != 'ident':
            raise IdlError(f'line {tok[2]}: expected a name, found {tok[1]!r}')
        self.i += 1
        return tok[1]

    def attrs(self):
        """[a, b(x), c("s")] -> {'a': None, 'b': 'x', 'c': 's'}"""
        out = {}
        if self.peek()[1] != '[':
            return out
        self.take('[')
        while True:
            name = self.ident()
            val = None
            if self.peek()[1] == '(':
                self.take('(')
                parts = []
                while self.peek()[1] != ')':
                    parts.append(self.take())
                self.take(')')
                val = ''.join(parts)
                if val.startswith('"'):
                    val = val[1:-1]
            if name in out:
                raise IdlError(f'line {self.line()}: attribute {name} given twice')
            out[name] = val
            if self.peek()[1] == ',':
                self.take(',')
                continue
            self.take(']')
            return out

    def type(self):
        words = [self.ident()]
        if words[0] == 'unsigned':
            words.append(self.ident())
        base = ' '.join(words)
        stars = 0
        while self.peek()[1] == '*':
            self.take('*')
            stars += 1
        return Type(base, stars)


def parse(text):
    r = _Reader(text)
    interfaces = []
    forward = set()
    library = None
    while r.peek()[0] != 'eof':
        if r.peek()[1] == 'import':
            r.take()
            if r.peek()[0] != 'string':
                raise IdlError(f'line {r.line()}: import needs a file name')
            r.take()
            r.take(';')
            continue
        attrs = r.attrs()
        word = r.ident()
        if word == 'interface':
            name = r.ident()
            if r.peek()[1] == ';':
                r.take(';')
                forward.add(name)
                continue
            interfaces.append(_interface(r, name, attrs))
        elif word == 'library':
            if library is not None:
                raise IdlError(f'line {r.line()}: a second library')
            library = _library(r, attrs, interfaces)
        else:
            raise IdlError(f'line {r.line()}: unexpected {word!r}')
    if library is None:
        raise IdlError('no library block')
    known = {i.name for i in interfaces}
    for name in forward - known:
        raise IdlError(f'interface {name} is declared but never defined')
    _check(library)
    return library


def _interface(r, name, attrs):
    if 'uuid' not in attrs:
        raise IdlError(f'line {r.line()}: interface {name} has no uuid')
    r.take(':')
    base = r.ident()
    if base != 'IDispatch':
        raise IdlError(f'line {r.line()}: interface {name} must derive from IDispatch')
    itf = Interface(name, attrs['uuid'].upper(), base, attrs)
    r.take('{')
    while r.peek()[1] != '}':
        line = r.line()
        mattrs = r.attrs()
        ret = r.ident()
        if ret != 'HRESULT':
            raise IdlError(f'line {line}: {name} members must return HRESULT')
        mname = r.ident()
        r.take('(')
        params = []
        if r.peek()[1] == 'void' and r.peek(1)[1] == ')':
            r.take()
        while r.peek()[1] != ')':
            pattrs = r.attrs()
            ptype = r.type()
            pname = r.ident()
            params.append(Param(pname, ptype, pattrs))
            if r.peek()[1] == ',':
                r.take(',')
        r.take(')')
        r.take(';')
        if 'id' not in mattrs:
            raise IdlError(f'line {line}: {name}.{mname} has no id')
        kind = 'method'
        if 'propget' in mattrs:
            kind = 'propget'
        elif 'propput' in mattrs:
            kind = 'propput'
        itf.members.append(Member(mname, kind, int(mattrs['id'], 0), params, mattrs.get('helpstring'), line))
    r.take('}')
    r.take(';')
    return itf


def _library(r, attrs, interfaces):
    name = r.ident()
    if 'uuid' not in attrs:
        raise IdlError(f'library {name} has no uuid')
    r.take('{')
    coclasses = []
    while r.peek()[1] != '}':
        if r.peek()[1] == 'importlib':
            r.take()
            r.take('(')
            r.take()
            r.take(')')
            r.take(';')
            continue
        cattrs = r.attrs()
        r.take('coclass')
        cname = r.ident()
        r.take('{')
        default = None
        while r.peek()[1] != '}':
            iattrs = r.attrs()
            r.take('interface')
            iname = r.ident()
            r.take(';')
            if 'default' in iattrs or default is None:
                default = iname
        r.take('}')
        r.take(';')
        if 'uuid' not in cattrs:
            raise IdlError(f'coclass {cname} has no uuid')
        coclasses.append(Coclass(cname, cattrs['uuid'].upper(), default, 'control' in cattrs))
    r.take('}')
    if r.peek()[1] == ';':
        r.take(';')
    lcid = int(attrs.get('lcid') or '0', 0)
    return Library(name, attrs['uuid'].upper(), attrs.get('version', '1.0'), lcid, interfaces, coclasses)


def _check(lib):
    names = {i.name for i in lib.interfaces}
    for itf in lib.interfaces:
        seen = {}
        for m in itf.members:
            where = f'line {m.line}: {itf.name}.{m.name}'
            for p in m.params:
                if p.type.is_interface:
                    if p.type.base != 'IDispatch' and p.type.base not in names:
                        raise IdlError(f'{where}: unknown type {p.type.base}')
                    if p.type.stars < 1:
                        raise IdlError(f'{where}: interface {p.type.base} passed by value')
                elif p.type.stars > 1:
                    raise IdlError(f'{where}: {p.type.text()} is not supported')
            if m.kind == 'propget':
                if not m.params or not m.params[-1].is_retval:
                    raise IdlError(f'{where}: a getter needs an [out, retval] value last')
            elif any(p.is_retval for p in m.params):
                raise IdlError(f'{where}: [out, retval] only on getters')
            # Method parameters carry no direction, pointers included; a
            # getter's leading and a putter's parameters are plain [in].
            for k, p in enumerate(m.params):
                if m.kind == 'propget' and k == len(m.params) - 1:
                    if set(p.attrs) != {'out', 'retval'}:
                        raise IdlError(f'{where}: a getter\'s value is [out, retval] alone')
                elif m.kind == 'method' and p.attrs:
                    raise IdlError(f'{where}: method parameter {p.name} takes no attributes')
                elif m.kind != 'method' and set(p.attrs) - {'in'}:
                    raise IdlError(f'{where}: property parameter {p.name} is [in]')
            if m.kind == 'propput' and not m.params:
                raise IdlError(f'{where}: a putter needs its value')
            key = (m.dispid, m.kind)
            if key in seen:
                raise IdlError(f'{where}: DISPID {m.dispid} used twice')
            seen[key] = m
            others = [x for (d, _), x in seen.items() if d == m.dispid and x.name != m.name]
            if others:
                raise IdlError(f'{where}: DISPID {m.dispid} already names {others[0].name}')
        # DISPIDs count members in declaration order from 1.
        order = []
        for m in itf.members:
            if m.dispid not in order:
                order.append(m.dispid)
        if order != list(range(1, len(order) + 1)):
            raise IdlError(f'{itf.name}: DISPIDs are not 1, 2, 3, ... in declaration order')
    for c in lib.coclasses:
        if c.default not in names:
            raise IdlError(f'coclass {c.name}: unknown interface {c.default}')
