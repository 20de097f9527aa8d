// Python.h comes before every Qt header (Qt's `slots` macro).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "platform/scripting/PythonEngine.h"

#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/ScriptValues.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The driver, made afresh in each run's interpreter: sets the interpreter up
// so that recursion fits the stacks of its threads, then runs or compiles a
// text and tells errors apart. It imports little: each run pays for it.
const char* const kDriver = R"PY(
import _ast, builtins as _builtins

def _setup(cap, stack, site_paths):
    import sys, _thread
    sys.path.extend(p for p in site_paths if p not in sys.path)
    set_limit = sys.setrecursionlimit
    set_stack = _thread.stack_size
    def setrecursionlimit(limit, /):
        """Sets the recursion limit; at most what the threads' stacks hold."""
        set_limit(min(limit, cap) if isinstance(limit, int) else limit)
    def stack_size(size=None, /):
        """Sets the stack size of new threads; never less than the macro's own."""
        if size is None:
            return set_stack()
        return set_stack(max(size, stack) if size else stack)
    sys.setrecursionlimit = setrecursionlimit
    _thread.stack_size = stack_size
    if 'threading' in sys.modules:
        sys.modules['threading'].stack_size = stack_size
    set_stack(stack)
    set_limit(min(sys.getrecursionlimit(), cap))

def _globals():
    import tarvelin
    return {'__name__': '__main__', '__builtins__': _builtins, 'tarvelin': tarvelin,
            'Dispatch': tarvelin.Dispatch}

def _run(source, validate):
    tree = compile(source, '<script>', 'exec', _ast.PyCF_ONLY_AST)
    if validate:
        compile(tree, '<script>', 'exec')
        return None
    last = None
    if tree.body and isinstance(tree.body[-1], _ast.Expr):
        last = _ast.Expression(tree.body.pop().value)
    g = _globals()
    exec(compile(tree, '<script>', 'exec'), g)
    if last is not None:
        return eval(compile(last, '<script>', 'eval'), g)
    return None

def _describe(exc):
    import traceback
    return ''.join(traceback.format_exception_only(type(exc), exc)).strip()
)PY";

// The stack of the thread a macro runs on, and of the threads it starts.
constexpr size_t kStackBytes = size_t(64) << 20;
// What one level of recursion may take of it at most (the deepest measured
// C recursions take under 700 bytes), and what stays free besides.
constexpr size_t kBytesPerLevel = 2048;
constexpr size_t kStackReserve = size_t(1) << 20;
constexpr long kRecursionCap = long((kStackBytes - kStackReserve) / kBytesPerLevel);

PyObject* g_Module = nullptr;   // tarvelin, as the main interpreter made it
PyObject* g_SitePaths = nullptr; // the folders of installed packages (a tuple)
PyObject* g_Error = nullptr;    // tarvelin.Error
bool g_Ready = false;
QString g_StartError;

// ---- text ---------------------------------------------------------------------

PyObject* FromText(const QString& text)
{
    // Lone surrogates pass through as they are.
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2, "surrogatepass",
                                 nullptr);
}

bool ToText(PyObject* object, QString& out)
{
    PyObject* bytes = PyUnicode_AsEncodedString(object, "utf-16-le", "surrogatepass");
    if (!bytes)
        return false;
    out = QString(reinterpret_cast<const QChar*>(PyBytes_AS_STRING(bytes)), PyBytes_GET_SIZE(bytes) / 2);
    Py_DECREF(bytes);
    return true;
}

// ---- Dispatch objects -------------------------------------------------------------

struct Member {
    DISPID dispid;
    MemberKind kind;
    MemberSignature signature;
};

struct DispatchObject {
    PyObject_HEAD
    IDispatch* object;
    std::unordered_map<std::u16string, Member>* members;
};

struct MethodObject {
    PyObject_HEAD
    PyObject* owner;  // a DispatchObject
    const Member* member;  // in the owner's member table
    PyObject* name;
};

PyTypeObject* g_DispatchType = nullptr;
PyTypeObject* g_MethodType = nullptr;

PyObject* WrapDispatch(IDispatch* object)
{
    if (!object)
        Py_RETURN_NONE;
    auto* self = PyObject_New(DispatchObject, g_DispatchType);
    if (!self)
        return nullptr;
    object->AddRef();
    self->object = object;
    self->members = new std::unordered_map<std::u16string, Member>;
    return reinterpret_cast<PyObject*>(self);
}

void RaiseFailure(const QString& what, HRESULT hr, const QString& description)
{
    PyErr_SetString(g_Error, DescribeFailure(what, hr, description).toUtf8().constData());
}

PyObject* FromVariant(const VARIANT& value);

bool ToVariant(PyObject* object, VARIANT* out)
{
    VariantInit(out);
    if (object == Py_None)
        return true;
    if (PyBool_Check(object)) {
        out->vt = VT_BOOL;
        out->boolVal = object == Py_True ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    if (PyLong_Check(object)) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(object, &overflow);
        if (overflow) {
            PyErr_SetString(PyExc_OverflowError, "integer too large for an automation value");
            return false;
        }
        if (v >= INT32_MIN && v <= INT32_MAX) {
            out->vt = VT_I4;
            out->lVal = LONG(v);
        } else {
            out->vt = VT_I8;
            out->llVal = v;
        }
        return true;
    }
    if (PyFloat_Check(object)) {
        out->vt = VT_R8;
        out->dblVal = PyFloat_AS_DOUBLE(object);
        return true;
    }
    if (PyUnicode_Check(object)) {
        QString text;
        if (!ToText(object, text))
            return false;
        out->vt = VT_BSTR;
        out->bstrVal = BstrFromQString(text);
        return true;
    }
    if (Py_IS_TYPE(object, g_DispatchType)) {
        out->vt = VT_DISPATCH;
        out->pdispVal = reinterpret_cast<DispatchObject*>(object)->object;
        out->pdispVal->AddRef();
        return true;
    }
    if (PyList_Check(object) || PyTuple_Check(object)) {
        PyObject* items = PySequence_Fast(object, "");
        if (!items)
            return false;
        std::vector<CComVariant> values(static_cast<size_t>(PySequence_Fast_GET_SIZE(items)));
        for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items); ++i) {
            VariantClear(&values[size_t(i)]);
            if (!ToVariant(PySequence_Fast_GET_ITEM(items, i), &values[size_t(i)])) {
                Py_DECREF(items);
                return false;
            }
        }
        Py_DECREF(items);
        out->parray = ArrayFromValues(values);
        out->vt = out->parray ? VARTYPE(VT_ARRAY | VT_VARIANT) : VARTYPE(VT_EMPTY);
        return true;
    }
    PyErr_Format(PyExc_TypeError, "a value of type '%s' can't be passed to an automation object",
                 Py_TYPE(object)->tp_name);
    return false;
}

PyObject* FromVariant(const VARIANT& value)
{
    if (value.vt == (VT_BYREF | VT_VARIANT))
        return value.pvarVal ? FromVariant(*value.pvarVal) : (Py_INCREF(Py_None), Py_None);
    if (value.vt & VT_BYREF) {
        CComVariant direct;
        if (FAILED(VariantCopyInd(&direct, &value)))
            Py_RETURN_NONE;
        return FromVariant(direct);
    }
    if (value.vt & VT_ARRAY) {
        std::vector<CComVariant> items;
        if (!ArrayElements(value.parray, items))
            Py_RETURN_NONE;
        PyObject* tuple = PyTuple_New(Py_ssize_t(items.size()));
        if (!tuple)
            return nullptr;
        for (size_t i = 0; i < items.size(); ++i) {
            PyObject* item = FromVariant(items[i]);
            if (!item) {
                Py_DECREF(tuple);
                return nullptr;
            }
            PyTuple_SET_ITEM(tuple, Py_ssize_t(i), item);
        }
        return tuple;
    }
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        Py_RETURN_NONE;
    case VT_BOOL:
        return PyBool_FromLong(value.boolVal != 0);
    case VT_I1:
        return PyLong_FromLong(value.cVal);
    case VT_UI1:
        return PyLong_FromLong(value.bVal);
    case VT_I2:
        return PyLong_FromLong(value.iVal);
    case VT_UI2:
        return PyLong_FromLong(value.uiVal);
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        return PyLong_FromLong(value.lVal);
    case VT_UI4:
    case VT_UINT:
        return PyLong_FromUnsignedLong(value.ulVal);
    case VT_I8:
        return PyLong_FromLongLong(value.llVal);
    case VT_UI8:
        return PyLong_FromUnsignedLongLong(value.ullVal);
    case VT_R4:
        return PyFloat_FromDouble(value.fltVal);
    case VT_R8:
    case VT_DATE:
        return PyFloat_FromDouble(value.dblVal);
    case VT_BSTR:
        return FromText(QStringFromBstr(value.bstrVal));
    case VT_DISPATCH:
        return WrapDispatch(value.pdispVal);
    case VT_UNKNOWN: {
        CComPtr<IDispatch> dispatch;
        if (value.punkVal)
            value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        return WrapDispatch(dispatch);
    }
    default: {
        CComVariant text;
        if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
            return FromText(QStringFromBstr(text.bstrVal));
        Py_RETURN_NONE;
    }
    }
}

const Member* ResolveMember(DispatchObject* self, PyObject* name)
{
    QString text;
    if (!ToText(name, text))
        return nullptr;
    std::u16string key(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    auto found = self->members->find(key);
    if (found != self->members->end())
        return &found->second;
    Member member{};
    HRESULT hr = S_OK;
    IDispatch* object = self->object;
    // Object calls leave the interpreter to other threads while they wait.
    Py_BEGIN_ALLOW_THREADS
    scriptrun::OnHost([&] {
        LPOLESTR names[] = {key.data()};
        hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &member.dispid);
        if (SUCCEEDED(hr)) {
            member.kind = DispatchMemberKind(object, member.dispid);
            member.signature = DispatchMemberSignature(object, member.dispid);
        }
    });
    Py_END_ALLOW_THREADS
    if (FAILED(hr)) {
        PyErr_Format(PyExc_AttributeError, "the object has no member '%U'", name);
        return nullptr;
    }
    return &self->members->emplace(std::move(key), std::move(member)).first->second;
}

PyObject* Dispatch_GetAttr(PyObject* object, PyObject* name)
{
    if (PyUnicode_Check(name) && PyUnicode_GetLength(name) > 0 && PyUnicode_READ_CHAR(name, 0) == '_')
        return PyObject_GenericGetAttr(object, name);
    auto* self = reinterpret_cast<DispatchObject*>(object);
    const Member* member = ResolveMember(self, name);
    if (!member)
        return nullptr;
    if (member->kind == MemberKind::Property) {
        std::vector<CComVariant> args;
        CComVariant result;
        QString error;
        HRESULT hr = S_OK;
        Py_BEGIN_ALLOW_THREADS
        hr = InvokeMember(self->object, member->dispid, DISPATCH_PROPERTYGET, args, &result, &error);
        Py_END_ALLOW_THREADS
        if (FAILED(hr)) {
            RaiseFailure(QStringLiteral("Reading '%1'").arg(QString::fromUtf8(PyUnicode_AsUTF8(name))), hr, error);
            return nullptr;
        }
        return FromVariant(result);
    }
    auto* method = PyObject_New(MethodObject, g_MethodType);
    if (!method)
        return nullptr;
    Py_INCREF(object);
    Py_INCREF(name);
    method->owner = object;
    method->member = member;
    method->name = name;
    return reinterpret_cast<PyObject*>(method);
}

int Dispatch_SetAttr(PyObject* object, PyObject* name, PyObject* value)
{
    auto* self = reinterpret_cast<DispatchObject*>(object);
    if (!value) {
        PyErr_SetString(PyExc_AttributeError, "members of automation objects can't be deleted");
        return -1;
    }
    const Member* member = ResolveMember(self, name);
    if (!member)
        return -1;
    std::vector<CComVariant> args(1);
    if (!ToVariant(value, &args[0]))
        return -1;
    QString error;
    HRESULT hr = S_OK;
    Py_BEGIN_ALLOW_THREADS
    hr = InvokeMember(self->object, member->dispid, DISPATCH_PROPERTYPUT, args, nullptr, &error);
    Py_END_ALLOW_THREADS
    if (FAILED(hr)) {
        RaiseFailure(QStringLiteral("Setting '%1'").arg(QString::fromUtf8(PyUnicode_AsUTF8(name))), hr, error);
        return -1;
    }
    return 0;
}

void Dispatch_Dealloc(PyObject* object)
{
    auto* self = reinterpret_cast<DispatchObject*>(object);
    if (self->object)
        self->object->Release();
    delete self->members;
    PyTypeObject* type = Py_TYPE(object);
    PyObject_Free(object);
    Py_DECREF(type);
}

PyObject* Method_Call(PyObject* object, PyObject* args, PyObject* kwargs)
{
    auto* self = reinterpret_cast<MethodObject*>(object);
    if (kwargs && PyDict_Size(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "automation members take no keyword arguments");
        return nullptr;
    }
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    std::vector<CComVariant> values(static_cast<size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!ToVariant(PyTuple_GET_ITEM(args, i), &values[size_t(i)]))
            return nullptr;
    }
    CComVariant result;
    QString error;
    auto* owner = reinterpret_cast<DispatchObject*>(self->owner);
    const MemberSignature& signature = self->member->signature;
    std::vector<CComVariant> handedBack;
    const bool pointers = signature.HasPointers();
    const DISPID dispid = self->member->dispid;
    HRESULT hr = S_OK;
    Py_BEGIN_ALLOW_THREADS
    hr = pointers ? InvokeWithPointers(owner->object, dispid, signature, values, &result, &handedBack, &error)
                  : InvokeMember(owner->object, dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, values, &result, &error);
    Py_END_ALLOW_THREADS
    if (FAILED(hr)) {
        RaiseFailure(QStringLiteral("Calling '%1'").arg(QString::fromUtf8(PyUnicode_AsUTF8(self->name))), hr, error);
        return nullptr;
    }
    if (!pointers)
        return FromVariant(result);
    // As Python's COM bindings do: the values handed back, after the
    // member's own value when it has one; one value alone, several as a tuple.
    if (signature.returnsValue)
        handedBack.insert(handedBack.begin(), result);
    if (handedBack.size() == 1)
        return FromVariant(handedBack.front());
    PyObject* tuple = PyTuple_New(Py_ssize_t(handedBack.size()));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < handedBack.size(); ++i) {
        PyObject* item = FromVariant(handedBack[i]);
        if (!item) {
            Py_DECREF(tuple);
            return nullptr;
        }
        PyTuple_SET_ITEM(tuple, Py_ssize_t(i), item);
    }
    return tuple;
}

void Method_Dealloc(PyObject* object)
{
    auto* self = reinterpret_cast<MethodObject*>(object);
    Py_XDECREF(self->owner);
    Py_XDECREF(self->name);
    PyTypeObject* type = Py_TYPE(object);
    PyObject_Free(object);
    Py_DECREF(type);
}

PyObject* Module_Dispatch(PyObject*, PyObject* args)
{
    PyObject* what = nullptr;
    if (!PyArg_ParseTuple(args, "O:Dispatch", &what))
        return nullptr;
    if (Py_IS_TYPE(what, g_DispatchType)) {
        Py_INCREF(what);
        return what;
    }
    QString progId;
    if (!PyUnicode_Check(what) || !ToText(what, progId)) {
        PyErr_SetString(PyExc_TypeError, "Dispatch() takes a ProgID");
        return nullptr;
    }
    CComPtr<IDispatch> object;
    HRESULT hr = S_OK;
    Py_BEGIN_ALLOW_THREADS
    hr = CreateObjectByProgID(progId, &object);
    Py_END_ALLOW_THREADS
    if (FAILED(hr) || !object) {
        RaiseFailure(QStringLiteral("Creating '%1'").arg(progId), FAILED(hr) ? hr : E_NOINTERFACE, {});
        return nullptr;
    }
    return WrapDispatch(object);
}

PyMethodDef ModuleMethods[] = {
    {"Dispatch", Module_Dispatch, METH_VARARGS, "Dispatch(progid) -> the automation object created by ProgID"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef ModuleDef = {PyModuleDef_HEAD_INIT, "tarvelin", "The program's automation objects.", -1, ModuleMethods,
                         nullptr, nullptr, nullptr, nullptr};

PyObject* InitModule()
{
    static PyType_Slot dispatchSlots[] = {
        {Py_tp_getattro, reinterpret_cast<void*>(Dispatch_GetAttr)},
        {Py_tp_setattro, reinterpret_cast<void*>(Dispatch_SetAttr)},
        {Py_tp_dealloc, reinterpret_cast<void*>(Dispatch_Dealloc)},
        {Py_tp_doc, const_cast<char*>("An automation object.")},
        {0, nullptr},
    };
    static PyType_Spec dispatchSpec = {"tarvelin.DispatchObject", int(sizeof(DispatchObject)), 0, Py_TPFLAGS_DEFAULT,
                                       dispatchSlots};
    static PyType_Slot methodSlots[] = {
        {Py_tp_call, reinterpret_cast<void*>(Method_Call)},
        {Py_tp_dealloc, reinterpret_cast<void*>(Method_Dealloc)},
        {0, nullptr},
    };
    static PyType_Spec methodSpec = {"tarvelin.DispatchMethod", int(sizeof(MethodObject)), 0, Py_TPFLAGS_DEFAULT,
                                     methodSlots};
    if (!g_DispatchType)
        g_DispatchType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&dispatchSpec));
    if (!g_MethodType)
        g_MethodType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&methodSpec));
    if (!g_DispatchType || !g_MethodType)
        return nullptr;
    PyObject* module = PyModule_Create(&ModuleDef);
    if (!module)
        return nullptr;
    // One error class for every interpreter: the objects it raises from are shared too.
    if (!g_Error)
        g_Error = PyErr_NewException("tarvelin.Error", PyExc_RuntimeError, nullptr);
    Py_XINCREF(g_Error);
    if (!g_Error || PyModule_AddObject(module, "Error", g_Error) < 0) {
        Py_XDECREF(g_Error);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}

PyMODINIT_FUNC PyInit_tarvelin()
{
    return InitModule();
}

// Starts the main interpreter once; false (g_StartError says why) when it
// can't be. Macros never run in it: each run gets an interpreter of its own.
bool EnsurePython()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const bool ours = !Py_IsInitialized();
        if (ours) {
            PyImport_AppendInittab("tarvelin", &PyInit_tarvelin);
            PyConfig config;
            PyConfig_InitIsolatedConfig(&config);
            config.install_signal_handlers = 0;
            // Every run starts an interpreter, which would import site (the
            // larger part of its start) for little but the folders of
            // installed packages: those are found once and given to each.
            config.site_import = 0;
            const PyStatus status = Py_InitializeFromConfig(&config);
            PyConfig_Clear(&config);
            if (PyStatus_Exception(status)) {
                g_StartError = QStringLiteral("The Python interpreter could not be started: %1")
                                   .arg(QString::fromUtf8(status.err_msg ? status.err_msg : ""));
                return;
            }
        }
        PyGILState_STATE gil = PyGILState_Ensure();
        // The first import keeps the module's contents, from which each
        // interpreter's import makes a fresh module.
        g_Module = PyImport_ImportModule("tarvelin");
        if (!g_Module) {
            PyErr_Clear();
            g_Module = InitModule();
        }
        PyObject* globals = PyDict_New();
        PyObject* done = globals ? PyRun_String("import os, site\n"
                                                "paths = tuple(p for p in site.getsitepackages() if os.path.isdir(p))\n",
                                                Py_file_input, globals, globals)
                                 : nullptr;
        g_SitePaths = globals ? PyDict_GetItemString(globals, "paths") : nullptr;
        if (!g_SitePaths) {
            PyErr_Clear();
            g_SitePaths = PyTuple_New(0);
        } else {
            Py_INCREF(g_SitePaths);
        }
        Py_XDECREF(done);
        Py_XDECREF(globals);
        g_Ready = g_Module != nullptr && g_SitePaths != nullptr;
        if (!g_Ready) {
            PyErr_Clear();
            g_StartError = QStringLiteral("The Python interpreter could not be set up.");
        }
        PyGILState_Release(gil);
        if (ours)
            PyEval_SaveThread(); // the interpreter is entered per run
    });
    return g_Ready;
}

// Takes the pending Python exception into error; true when it was a syntax error.
bool TakeError(ScriptError& error, PyObject* describe)
{
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    const bool syntax = type && PyErr_GivenExceptionMatches(type, PyExc_SyntaxError);
    error.description = QStringLiteral("Python error");
    if (value) {
        if (PyObject* text = describe ? PyObject_CallOneArg(describe, value) : PyObject_Str(value)) {
            ToText(text, error.description);
            Py_DECREF(text);
        }
        PyErr_Clear();
        if (syntax) {
            if (PyObject* line = PyObject_GetAttrString(value, "lineno")) {
                const long n = PyLong_Check(line) ? PyLong_AsLong(line) : 0;
                error.line = n > 0 ? ULONG(n - 1) : 0;
                Py_DECREF(line);
            }
            if (PyObject* offset = PyObject_GetAttrString(value, "offset")) {
                const long n = PyLong_Check(offset) ? PyLong_AsLong(offset) : 0;
                error.column = n > 0 ? LONG(n - 1) : -1;
                Py_DECREF(offset);
            }
            PyErr_Clear();
        }
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return syntax;
}

// The interpreter of the run going on, for the host to stop it. Changed by
// the run's thread while it does not hold the interpreter lock, so that the
// host may wait for the lock while it holds this one.
std::mutex g_RunLock;
PyInterpreterState* g_RunInterpreter = nullptr;

void Publish(PyInterpreterState* interpreter)
{
    Py_BEGIN_ALLOW_THREADS
    {
        std::lock_guard lock(g_RunLock);
        g_RunInterpreter = interpreter;
    }
    Py_END_ALLOW_THREADS
}

// On the host: raises KeyboardInterrupt in every thread of the run's interpreter.
void StopRun()
{
    std::lock_guard lock(g_RunLock);
    if (!g_RunInterpreter)
        return;
    PyThreadState* own = PyThreadState_New(g_RunInterpreter);
    if (!own)
        return;
    PyEval_RestoreThread(own);
    for (PyThreadState* t = PyInterpreterState_ThreadHead(g_RunInterpreter); t; t = PyThreadState_Next(t)) {
        if (t != own)
            PyThreadState_SetAsyncExc(t->thread_id, PyExc_KeyboardInterrupt);
    }
    PyThreadState_Clear(own);
    PyThreadState_DeleteCurrent();
}

// Whether the interpreter has threads besides the current one.
bool OthersRemain(PyThreadState* current)
{
    for (PyThreadState* t = PyInterpreterState_ThreadHead(current->interp); t; t = PyThreadState_Next(t))
        if (t != current)
            return true;
    return false;
}

// Hands the memory the ended interpreters gave back to the system.
void TrimHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Ends the interpreter of the current thread state when it is the
// interpreter's only one; false, with the interpreter left as it was, when
// other threads run in it. Its exit functions run first: were they to start
// a thread, ending the interpreter under it would take the program down.
// The threading module is told that the macro's own thread is done: the
// thread that ends the interpreter need not be the one that started it, and
// the module would wait for that thread for good.
bool EndInterpreter(PyThreadState* tstate)
{
    if (OthersRemain(tstate))
        return false;
    PyObject* globals = PyDict_New();
    PyObject* done = nullptr;
    if (globals && PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) == 0) {
        done = PyRun_String("import sys, atexit\n"
                            "try:\n"
                            "    main = sys.modules['threading']._main_thread\n"
                            "    if not main._is_stopped:\n"
                            "        lock = main._tstate_lock\n"
                            "        if lock is not None and lock.locked():\n"
                            "            lock.release()\n"
                            "        main._stop()\n"
                            "except BaseException:\n"
                            "    pass\n"
                            "atexit._run_exitfuncs()\n",
                            Py_file_input, globals, globals);
    }
    Py_XDECREF(done);
    Py_XDECREF(globals);
    PyErr_Clear();
    if (OthersRemain(tstate))
        return false;
    Py_EndInterpreter(tstate);
    return true;
}

// Interpreters whose threads outlived their run, each by the thread state
// its run had: each is ended, and its memory returned, once its last thread
// has ended. One thread watches them all, looking again a few times a second
// while any is left. The run's thread state stays in its interpreter until
// then: an interpreter left with none can't be entered again.
struct LeftInterpreters {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<PyThreadState*> waiting;
    bool trim = false;      // an interpreter ended on its run's thread
    QThread* watcher = nullptr;
};

LeftInterpreters& Left()
{
    // Never destroyed: its watcher may still wait on it when the program ends.
    static auto* left = new LeftInterpreters;
    return *left;
}

constexpr int kWatchMs = 50;

void WatchLeftInterpreters()
{
    LeftInterpreters& left = Left();
    PyGILState_Ensure(); // this thread's own state, kept for good and entered per look
    PyThreadState* mine = PyEval_SaveThread();
    std::unique_lock lock(left.lock);
    for (;;) {
        if (left.waiting.empty())
            left.wake.wait(lock, [&] { return !left.waiting.empty() || left.trim; });
        else
            left.wake.wait_for(lock, std::chrono::milliseconds(kWatchMs));
        bool trim = std::exchange(left.trim, false);
        const std::vector<PyThreadState*> waiting = left.waiting;
        lock.unlock();
        std::vector<PyThreadState*> ended;
        PyEval_RestoreThread(mine);
        for (PyThreadState* tstate : waiting) {
            // Threads of an interpreter start only from its own threads,
            // which can't run while this one holds the interpreter lock.
            if (OthersRemain(tstate))
                continue;
            PyThreadState_Swap(tstate);
            if (EndInterpreter(tstate))
                ended.push_back(tstate);
            PyThreadState_Swap(mine);
        }
        PyEval_SaveThread();
        if (trim || !ended.empty())
            TrimHeap();
        lock.lock();
        for (PyThreadState* tstate : ended)
            left.waiting.erase(std::find(left.waiting.begin(), left.waiting.end(), tstate));
    }
}

// Starts the watcher unless it runs; false when no thread is to be had.
bool EnsureWatcher(LeftInterpreters& left)
{
    if (!left.watcher) {
        QThread* watcher = QThread::create(WatchLeftInterpreters);
        // The stack of a macro's thread: the interpreter's recursion limit
        // fits it, and ending an interpreter may recurse as deep.
        watcher->setStackSize(uint(kStackBytes));
        watcher->start();
        if (watcher->isRunning() || watcher->isFinished())
            left.watcher = watcher;
        else
            delete watcher;
    }
    return left.watcher != nullptr;
}

// On the run's thread, with the lock held and own current: leaves the
// run's interpreter to the threads still running in it, for the watcher to
// end after them. outer becomes current.
void LeaveToThreads(PyThreadState* own, PyThreadState* outer)
{
    PyThreadState_Swap(outer);
    LeftInterpreters& left = Left();
    std::lock_guard lock(left.lock);
    // With no thread to be had, the interpreter stays to its threads.
    if (EnsureWatcher(left))
        left.waiting.push_back(own);
    left.wake.notify_all();
}

// After an interpreter ended on its run's thread: the watcher returns its
// memory, so that the run need not wait for it.
void TrimAfterRun()
{
    LeftInterpreters& left = Left();
    std::lock_guard lock(left.lock);
    if (!EnsureWatcher(left)) {
        TrimHeap();
        return;
    }
    left.trim = true;
    left.wake.notify_all();
}

// On the run's thread, with the lock held and the run's interpreter current.
HRESULT RunInInterpreter(const QString& text, bool validate, VARIANT* result, ScriptError& error)
{
    PyObject* driver = PyModule_New("_tarvelin_driver");
    if (!driver)
        return (void)TakeError(error, nullptr), E_FAIL;
    PyObject* dict = PyModule_GetDict(driver);
    PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    PyObject* done = PyRun_String(kDriver, Py_file_input, dict, dict);
    PyObject* setup = PyDict_GetItemString(dict, "_setup");
    PyObject* run = PyDict_GetItemString(dict, "_run");
    PyObject* describe = PyDict_GetItemString(dict, "_describe");
    PyObject* ready = done && setup ? PyObject_CallFunction(setup, "lnO", kRecursionCap, Py_ssize_t(kStackBytes), g_SitePaths) : nullptr;
    Py_XDECREF(done);
    HRESULT hr = S_OK;
    PyObject* value = nullptr;
    if (!ready || !run || !describe) {
        TakeError(error, nullptr);
        hr = E_FAIL;
    } else {
        PyObject* source = FromText(text);
        value = source ? PyObject_CallFunction(run, "OO", source, validate ? Py_True : Py_False) : nullptr;
        Py_XDECREF(source);
        if (!value)
            hr = TakeError(error, describe) ? OLESCRIPT_E_SYNTAX : DISP_E_EXCEPTION;
    }
    if (value && result && value != Py_None) {
        if (!ToVariant(value, result)) {
            // A value without an automation form gives its text.
            PyErr_Clear();
            VariantInit(result);
            QString shown;
            if (PyObject* str = PyObject_Str(value)) {
                ToText(str, shown);
                Py_DECREF(str);
            }
            PyErr_Clear();
            result->vt = VT_BSTR;
            result->bstrVal = BstrFromQString(shown);
        }
    }
    Py_XDECREF(value);
    Py_XDECREF(ready);
    Py_DECREF(driver);
    return hr;
}

HRESULT Execute(const QString& text, bool validate, VARIANT* result, ScriptError& error)
{
    if (!EnsurePython()) {
        error.description = g_StartError;
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    // A stop that comes before the run's interpreter is published finds
    // nothing to interrupt: the run raises it in itself once published.
    std::atomic<bool> stopAsked{false};
    auto stop = [&] {
        stopAsked = true;
        StopRun();
    };
    auto work = [&] {
        PyGILState_STATE gil = PyGILState_Ensure();
        PyThreadState* outer = PyThreadState_Get();
        // A fresh interpreter: nothing one macro does to globals, modules or
        // interpreter settings reaches the next.
        PyThreadState* own = Py_NewInterpreter();
        if (!own) {
            error.description = QStringLiteral("The Python interpreter could not be set up.");
            PyThreadState_Swap(outer);
            PyGILState_Release(gil);
            return;
        }
        Publish(own->interp);
        if (stopAsked)
            PyThreadState_SetAsyncExc(PyThread_get_thread_ident(), PyExc_KeyboardInterrupt);
        hr = RunInInterpreter(text, validate, result, error);
        Publish(nullptr);
        // Threads the macro started may still be on their way out.
        for (int i = 0; i < 50 && OthersRemain(own); ++i) {
            Py_BEGIN_ALLOW_THREADS
            QThread::msleep(2);
            Py_END_ALLOW_THREADS
        }
        // An interpreter whose threads run on is left to them, and ends after them.
        const bool ended = EndInterpreter(own);
        if (ended)
            PyThreadState_Swap(outer);
        else
            LeaveToThreads(own, outer);
        PyGILState_Release(gil);
        if (ended)
            TrimAfterRun();
    };
    scriptrun::RunOnScriptThread(work, stop, kStackBytes);
    return hr;
}

} // namespace

HRESULT CPythonEngine::Compile(const QString& text, ScriptError& error)
{
    return Execute(text, true, nullptr, error);
}

HRESULT CPythonEngine::Run(const QString& text, VARIANT* result, ScriptError& error)
{
    return Execute(text, false, result, error);
}
