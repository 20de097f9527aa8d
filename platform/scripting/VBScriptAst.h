#pragma once
// The compiled form of a VBScript text: expression and statement trees whose
// names are resolved to slots (locals of a procedure, globals), procedures,
// built-in functions and constants before anything runs, and the
// interpreter state they run against.

#include "platform/scripting/ScriptObject.h"
#include "platform/scripting/ScriptValues.h"
#include "platform/scripting/VBScriptValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vbs {

struct Interp;
struct Proc;
struct Builtin;
struct ClassDef;
class ClassInstance;

// ---- expressions ----------------------------------------------------------------

struct Expr {
    int line = 0;
    virtual ~Expr() = default;
    virtual void Eval(Interp& in, Value& out) = 0;
    // The variable the expression names (ByRef arguments), else null.
    virtual Value* Ref(Interp&) { return nullptr; }
    // The value without a copy where the expression names a variable.
    virtual const Value& Peek(Interp& in, Value& scratch)
    {
        Eval(in, scratch);
        return scratch;
    }
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

struct ConstExpr : Expr {
    Value value;
    void Eval(Interp&, Value& out) override { out = value; }
    const Value& Peek(Interp&, Value&) override { return value; }
};

// A missing argument: "Foo a, , b".
struct MissingExpr : Expr {
    void Eval(Interp&, Value& out) override
    {
        out.Clear();
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
    }
};

// An argument in parentheses: passed by value.
struct ParenExpr : Expr {
    ExprPtr inner;
    void Eval(Interp& in, Value& out) override { inner->Eval(in, out); }
};

struct UnaryExpr : Expr {
    UnOp op;
    ExprPtr operand;
    void Eval(Interp& in, Value& out) override;
};

struct BinaryExpr : Expr {
    BinOp op;
    ExprPtr left, right;
    void Eval(Interp& in, Value& out) override;
};

// A name with optional arguments: a variable, an array element, a call of a
// procedure or built-in function, a constant, or the Err object.
struct NameExpr : Expr {
    // Field: a variable of the instance a class's procedure runs for;
    // MeMember: a procedure or property of that class, called on the instance.
    enum class Kind { Unresolved, Local, Global, Const, ProcCall, BuiltinCall, Undefined, Err, Field, MeMember };
    QString name;
    ExprList args;
    bool hasParens = false;
    Kind kind = Kind::Unresolved;
    int index = -1;  // slot, field or member index
    Proc* proc = nullptr;
    const Builtin* builtin = nullptr;
    Value constant;

    void Eval(Interp& in, Value& out) override;
    Value* Ref(Interp& in) override;
    const Value& Peek(Interp& in, Value& scratch) override;
    // The variable's slot (Local or Global), else null.
    Value* Slot(Interp& in) const;
};

// New ClassName: an instance of a class of the program, or a RegExp.
struct NewExpr : Expr {
    QString className;
    ClassDef* cls = nullptr;  // null: the RegExp object
    void Eval(Interp& in, Value& out) override;
};

// Me: the instance the current procedure runs for.
struct MeExpr : Expr {
    void Eval(Interp& in, Value& out) override;
};

// An argument handed in through IDispatch: by reference when it points to a variant.
struct ArgExpr : Expr {
    VARIANT* arg = nullptr;
    void Eval(Interp&, Value& out) override;
    Value* Ref(Interp&) override;
};

// obj.Name or obj.Name(args), late bound.
struct MemberExpr : Expr {
    ExprPtr object;
    QString name;
    ExprList args;
    bool hasParens = false;
    // The last object's member id, with a reference so the address stays that object's.
    CComPtr<IDispatch> cachedObject;
    DISPID cachedId = DISPID_UNKNOWN;
    // Whether that member hands values back through pointer parameters (-1: not asked yet).
    int cachedPointers = -1;
    MemberSignature cachedSignature;

    void Eval(Interp& in, Value& out) override;
    DISPID Resolve(IDispatch* object);
    // The member's signature when it has pointer parameters, else null (also
    // for objects whose member ids are not cached: the program's own classes).
    const MemberSignature* PointerSignature(IDispatch* object, DISPID id);
};

// ---- statements -------------------------------------------------------------------

enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

struct Stmt {
    int line = 0;
    virtual ~Stmt() = default;
    virtual Flow Exec(Interp& in) = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// target = value, or Set target = object.
struct AssignStmt : Stmt {
    ExprPtr target;  // NameExpr or MemberExpr
    ExprPtr value;
    bool isSet = false;
    Flow Exec(Interp& in) override;
};

// A call whose value is dropped.
struct CallStmt : Stmt {
    ExprPtr call;
    Flow Exec(Interp& in) override;
};

struct IfStmt : Stmt {
    std::vector<ExprPtr> conditions;
    std::vector<Block> blocks;  // one per condition
    Block elseBlock;
    Flow Exec(Interp& in) override;
};

struct SelectStmt : Stmt {
    ExprPtr test;
    std::vector<ExprList> cases;
    std::vector<Block> blocks;
    Block elseBlock;
    bool hasElse = false;
    Flow Exec(Interp& in) override;
};

struct ForStmt : Stmt {
    std::unique_ptr<NameExpr> counter;
    ExprPtr from, to, step;
    Block body;
    Flow Exec(Interp& in) override;
};

struct ForEachStmt : Stmt {
    std::unique_ptr<NameExpr> element;
    ExprPtr group;
    Block body;
    Flow Exec(Interp& in) override;
};

// Do [While|Until c] ... Loop, Do ... Loop [While|Until c], While c ... Wend.
struct LoopStmt : Stmt {
    ExprPtr condition;  // null: endless (Exit Do ends it)
    bool testFirst = true;
    bool until = false;
    bool isWhileWend = false;
    Block body;
    Flow Exec(Interp& in) override;
};

struct ExitStmt : Stmt {
    Flow flow;
    Flow Exec(Interp& in) override;
};

// Dim a(1, 2) / ReDim [Preserve] a(n): sizes an array variable.
struct DimArrayStmt : Stmt {
    std::unique_ptr<NameExpr> variable;
    ExprList bounds;
    bool redim = false;
    bool preserve = false;
    bool fixed = false;  // Dim with bounds: the size never changes
    Flow Exec(Interp& in) override;
};

struct OnErrorStmt : Stmt {
    bool resumeNext = false;
    Flow Exec(Interp& in) override;
};

struct EraseStmt : Stmt {
    std::unique_ptr<NameExpr> variable;
    Flow Exec(Interp& in) override;
};

// With object ... End With: the object is held in a hidden variable that
// ".Member" inside the block names.
struct WithStmt : Stmt {
    std::unique_ptr<NameExpr> holder;
    ExprPtr object;
    Block body;
    Flow Exec(Interp& in) override;
};

// Execute text / ExecuteGlobal text.
struct ExecuteStmt : Stmt {
    ExprPtr text;
    bool global = false;
    Flow Exec(Interp& in) override;
};

// ---- procedures and the program -------------------------------------------------------

struct Param {
    QString name;
    bool byRef = true;
};

struct Proc {
    QString name;
    bool isFunction = false;  // Function or Property Get: slot 0 is the value
    QString kind;             // "sub", "function" or "property", as Exit names it
    std::vector<Param> params;  // slots 1..n
    int slotCount = 1;
    Block body;
    ClassDef* owner = nullptr;  // the class of a method or property
    QHash<QString, int> localNames;  // lower case -> slot (Execute and Eval inside the procedure)
    QHash<QString, Value> localConstants;
};

// A member of a class as its callers see it.
struct ClassMember {
    QString name;
    bool isPublic = true;
    int field = -1;              // a variable of the instance
    Proc* method = nullptr;      // Sub or Function
    Proc* get = nullptr;         // Property Get / Let / Set
    Proc* let = nullptr;
    Proc* set = nullptr;
};

struct ClassDef {
    QString name;
    std::vector<ClassMember> members;  // member i has DISPID i + 1
    QHash<QString, int> memberIndex;   // lower case
    int fieldCount = 0;
    std::vector<std::pair<int, ExprList>> fieldArrays;  // fields declared with bounds
    int defaultMember = -1;
    Proc* initialize = nullptr;
    Proc* terminate = nullptr;
};

// The names visible to the whole program, which Execute and ExecuteGlobal add to.
struct Environment {
    QHash<QString, int> globals;  // lower case -> slot
    int globalCount = 0;
    QHash<QString, Value> constants;
    QHash<QString, Proc*> procs;
    QHash<QString, ClassDef*> classes;
    bool optionExplicit = false;
};

struct Program {
    Block body;
    ExprPtr expression;  // Eval's text
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    int globalCount = 0;
    QHash<QString, int> globalNames;  // lower case
    bool optionExplicit = false;
    int localCount = 0;               // a text run inside a procedure: its frame's slots
    QHash<QString, int> localNames;   // and their names
    Environment env;                  // the names the whole program sees after compiling
    // Names that became variables because nothing declared them: a procedure
    // that ExecuteGlobal defines later takes them over.
    std::vector<NameExpr*> implicitNames;
};

// ---- built-in functions --------------------------------------------------------------

using BuiltinFn = void (*)(Interp& in, Value* args, int count, Value& out);
struct Builtin {
    const char16_t* name;
    int minArgs;
    int maxArgs;  // -1: any number
    BuiltinFn fn;
};
// Null when the name (any letter case) is no built-in function.
const Builtin* FindBuiltin(const QString& lowerName);
// The language's named constants (vbCrLf, True, ...); false when there is none.
bool FindConstant(const QString& lowerName, Value& out);

// ---- running ---------------------------------------------------------------------------

struct Frame {
    std::vector<Value> storage;
    std::vector<Value*> vars;
    bool resumeNext = false;
    Proc* proc = nullptr;          // null at the top level
    ClassInstance* me = nullptr;   // the instance of a class's procedure
    // Variables that Execute declared inside the procedure.
    std::vector<std::unique_ptr<Value>> extra;
    QHash<QString, int> extraNames;
};

struct Interp {
    explicit Interp(Program& p);
    ~Interp();

    // Runs the program's top level; errors not handled by On Error propagate,
    // a stop ends it with scriptrun::Stopped.
    void Run();

    Flow ExecBlock(const Block& block);
    void CallProc(Proc& proc, ExprList& args, Value* result, int line, ClassInstance* me = nullptr);
    void CallProc(Proc& proc, Expr* const* args, size_t count, Value* result, int line, ClassInstance* me);
    // Runs a text in the current procedure's scope (Execute, Eval) or at the
    // top level (ExecuteGlobal); Eval's value goes to *result.
    void RunText(const QString& text, bool global, bool expression, Value* result);
    // An instance of a class, its Class_Initialize run.
    IDispatch* NewInstance(ClassDef& cls);
    // Reads, writes or calls member index of an instance (flags as IDispatch::Invoke).
    void CallMember(ClassInstance& instance, int index, WORD flags, ExprList& args, Value* value, Value* result);
    // The slot of a global variable, made when ExecuteGlobal declared it.
    Value* Global(int index) { return globals[size_t(index)]; }
    void SetError(const VbError& error);
    void ClearError();
    // Invokes a member; args in call order, variables passed by reference.
    void Invoke(IDispatch* object, DISPID id, const QString& name, WORD flags, ExprList& args, Value* value,
                Value* result);
    // Invokes a member that hands values back through pointer parameters
    // (the OpenGL queries, GetAddinSettingsAsString): a variable given for
    // one receives what the member left there; an array variable receives
    // as many values as it has elements.
    void InvokeWithPointerArgs(IDispatch* object, DISPID id, const QString& name, const MemberSignature& signature,
                               ExprList& args, Value* result);
    IDispatch* ErrObject();

    Program& program;
    Environment env;
    std::vector<Value*> globals;
    std::vector<std::unique_ptr<Value[]>> globalStore;
    void GrowGlobals();
    std::vector<std::unique_ptr<Program>> texts;  // what Execute and Eval compiled
    QHash<QString, std::vector<NameExpr*>> implicitUses;  // lower case
    void NoteImplicit(Program& p);
    // Shared with the objects the program made; cleared when the interpreter goes.
    std::shared_ptr<Interp*> alive;
    Frame* frame = nullptr;
    Frame* topFrame = nullptr;
    int depth = 0;
    int currentLine = 0;
    // The user chose to stop the run while a Class_Terminate ran, where no
    // exception may leave (it is reached from destructors): the run stops at
    // its next safe point (ExecBlock, or the end of the run).
    bool stopPending = false;
    // Releases the global variables (their objects' Class_Terminate run).
    void ReleaseGlobals();
    int errNumber = 0;
    QString errDescription;
    QString errSource;
    CComPtr<IDispatch> errObject;
    unsigned randomSeed = 0x50000u;
};

// Compiles a text; throws VbError (number 1002 and above: syntax) with its line.
std::unique_ptr<Program> Compile(const QString& text);
// Compiles a text that Execute, ExecuteGlobal or Eval runs: its names resolve
// against env (which grows by what it declares) and, inside a procedure,
// against that procedure's frame.
std::unique_ptr<Program> CompileText(const QString& text, Environment& env, Frame* frame, bool expression);

// ---- objects ---------------------------------------------------------------------------

// An enumerator over copies of values.
IEnumVARIANT* NewEnumerator(std::vector<Value> items);

// The objects of this interpreter tell TypeName their own name.
inline constexpr IID IID_INamedObject = GuidLiteral("6D3E1F7A-2B9C-4E51-8A0D-C4B7E2F91A36");
struct INamedObject : IUnknown {
    virtual QString TypeName() = 0;
};

} // namespace vbs

TV_COM_DECLARE_IID(vbs::INamedObject, vbs::IID_INamedObject)

namespace vbs {

// An instance of a class of the program.
class ClassInstance final : public CScriptDispatch<INamedObject> {
public:
    ClassInstance(Interp& in, ClassDef& cls);
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                      UINT*) override;

    QString TypeName() override;

    ClassDef& cls;
    std::vector<Value> fields;
    std::shared_ptr<Interp*> interp;

private:
    bool m_Terminated = false;
};

// GetRef's object: calling its default member calls the procedure.
IDispatch* NewProcRef(Interp& in, Proc& proc);
// A new RegExp object.
IDispatch* NewRegExp();
// The error an object of this interpreter raised in its Invoke, handed on to the caller.
struct PendingError {
    std::optional<VbError> error;
};
PendingError& ObjectError();

} // namespace vbs
