"""The interface-definition reader refuses definitions that would make a
wrong table, and the generator's outputs agree with the definition."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'idlgen'))

import idlgen  # noqa: E402
import idlparse  # noqa: E402

HEAD = '''
[object, uuid(11111111-2222-3333-4444-555555555555), dual]
interface IThing : %s
{
%s
};
'''
LIB = '''
[uuid(22222222-2222-3333-4444-555555555555), version(1.0)]
library Lib
{
    [uuid(33333333-2222-3333-4444-555555555555)] coclass Thing { [default] interface IThing; };
};
'''


def idl(members, base='IDispatch', lib=LIB):
    return HEAD % (base, members) + lib


class Rejections(unittest.TestCase):
    CASES = [
        ('DISPIDs must count from 1', '[id(2)] HRESULT A();', 'not 1, 2, 3'),
        ('gap in DISPIDs', '[id(1)] HRESULT A();\n[id(3)] HRESULT B();', 'not 1, 2, 3'),
        ('one DISPID, two names', '[id(1)] HRESULT A();\n[id(1)] HRESULT B();', 'DISPID 1'),
        ('getter without retval', '[propget, id(1)] HRESULT A(long* p);', 'needs an [out, retval]'),
        ('retval on a method', '[id(1)] HRESULT A([out, retval] long* p);', 'only on getters'),
        ('out on a method pointer', '[id(1)] HRESULT A([out] long* p);', 'takes no attributes'),
        ('in on a method parameter', '[id(1)] HRESULT A([in] long p);', 'takes no attributes'),
        ('out on a putter', '[propput, id(1)] HRESULT A([out] long* p);', 'is [in]'),
        ('getter value without retval', '[propget, id(1)] HRESULT A([out, retval, in] long* p);', 'alone'),
        ('unknown type', '[id(1)] HRESULT A(HWND h);', 'unknown type HWND'),
        ('interface by value', '[id(1)] HRESULT A(IThing t);', 'passed by value'),
        ('double pointer', '[id(1)] HRESULT A(long** p);', 'not supported'),
        ('member without id', 'HRESULT A();', 'has no id'),
        ('member not returning HRESULT', '[id(1)] long A();', 'must return HRESULT'),
        ('putter without value', '[propput, id(1)] HRESULT A();', 'needs its value'),
        ('stray character', '[id(1)] HRESULT A(long @);', 'unexpected character'),
    ]

    def test_bad_members(self):
        for what, members, message in self.CASES:
            with self.subTest(what):
                with self.assertRaises(idlparse.IdlError) as ctx:
                    idlparse.parse(idl(members))
                self.assertIn(message, str(ctx.exception))

    def test_bad_structure(self):
        with self.assertRaisesRegex(idlparse.IdlError, 'must derive from IDispatch'):
            idlparse.parse(idl('[id(1)] HRESULT A();', base='IUnknown'))
        with self.assertRaisesRegex(idlparse.IdlError, 'no library'):
            idlparse.parse(idl('[id(1)] HRESULT A();', lib=''))
        with self.assertRaisesRegex(idlparse.IdlError, 'unknown interface IOther'):
            idlparse.parse(idl('[id(1)] HRESULT A();', lib=LIB.replace('interface IThing', 'interface IOther')))
        with self.assertRaisesRegex(idlparse.IdlError, 'never defined'):
            idlparse.parse('interface IMissing;\n' + idl('[id(1)] HRESULT A();'))

    def test_accepted_member_forms(self):
        lib = idlparse.parse(idl('''
            [propget, id(1), helpstring("property A")] HRESULT A([in] short i, [out, retval] BSTR* p);
            [propput, id(1)] HRESULT A([in] short i, [in] BSTR v);
            [id(2)] HRESULT B(void);
            [id(3)] HRESULT C(unsigned __int64 a, VARIANT* b, IThing* c);'''))
        m = lib.interfaces[0].members
        self.assertEqual([x.kind for x in m], ['propget', 'propput', 'method', 'method'])
        self.assertEqual(m[0].help, 'property A')
        self.assertEqual(m[2].params, [])
        self.assertEqual([p.type.text() for p in m[3].params], ['unsigned __int64', 'VARIANT*', 'IThing*'])


class Outputs(unittest.TestCase):
    def test_outputs_follow_the_library(self):
        with tempfile.TemporaryDirectory() as out:
            src = os.path.join(ROOT, 'resources', 'Tarvelin.idl')
            self.assertEqual(idlgen.main(['idlgen', src, out]), 0)
            with open(os.path.join(out, 'Tarvelin.json')) as f:
                desc = json.load(f)
            with open(os.path.join(out, 'Tarvelin.h')) as f:
                header = f.read()
        self.assertEqual(len(desc['interfaces']), 25)
        self.assertEqual(len(desc['coclasses']), 25)
        doc = next(i for i in desc['interfaces'] if i['name'] == 'IApplicationDocument')
        show = [m for m in doc['members'] if m['name'] == 'ShowGraphInMainWindow']
        self.assertEqual([(m['kind'], m['dispid'], m['vtable']) for m in show],
                         [('propget', 13, 26), ('propput', 13, 27)])
        self.assertEqual(show[0]['retval']['vt'], 'VT_I4')
        win = next(c for c in desc['coclasses'] if c['name'] == 'MainWindow')
        self.assertEqual((win['progid'], win['versionIndependentProgid']),
                         ('Tarvelin.MainWindow.1', 'Tarvelin.MainWindow'))
        self.assertIn('STDMETHOD(get_ShowGraphInMainWindow)(LONG* pVal) = 0;', header)
        self.assertIn('STDMETHOD(glGetString)(ULONG name, BYTE* pResult) = 0;', header)
        # COM's long is 32-bit: the header never uses the platform's long.
        self.assertNotIn('(long ', header)
        # On the bus: retval first, pointer parameters both ways, number
        # pointers as arrays.
        exp = next(i for i in desc['interfaces'] if i['name'] == 'IExperiment')
        self.assertEqual(exp['dbusInterface'], 'org.tarvelin.IExperiment')
        bus = {m['dbus']['method']: (m['dbus']['in'], m['dbus']['out']) for m in exp['members']}
        self.assertEqual(bus['get_SimulationState'], ('', 'i'))
        self.assertEqual(bus['GetSelectedExperiment'], ('sai', 'sai'))
        self.assertEqual(bus['AddExperiment'], ('is', ''))
        self.assertEqual(show[1]['dbus'], {'method': 'put_ShowGraphInMainWindow', 'in': 'i', 'out': ''})

    def test_a_bad_definition_fails_the_run(self):
        with tempfile.TemporaryDirectory() as out:
            src = os.path.join(out, 'bad.idl')
            with open(src, 'w') as f:
                f.write(idl('[id(2)] HRESULT A();'))
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                self.assertEqual(idlgen.main(['idlgen', src, out]), 1)
            self.assertIn('bad.idl: IThing: DISPIDs are not 1, 2, 3', err.getvalue())
            self.assertFalse(os.path.exists(os.path.join(out, 'Tarvelin.h')))


if __name__ == '__main__':
    unittest.main()
