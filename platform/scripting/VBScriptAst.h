#pragma once
// The compiled form of a VBScript text: expression and statement trees whose
// names are resolved to slots (locals of a procedure, globals), procedures,
// built-in functions and constants before anything runs, and the
// interpreter state they run against.

#include "platform/scripting/VBScriptValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace vbs {

struct Interp;
struct Proc;
struct Builtin;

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
    enum class Kind { Unresolved, Local, Global, Const, ProcCall, BuiltinCall, Undefined, Err };
    QString name;
    ExprList args;
    bool hasParens = false;
    Kind kind = Kind::Unresolved;
    int index = -1;
    Proc* proc = nullptr;
    const Builtin* builtin = nullptr;
    Value constant;

    void Eval(Interp& in, Value& out) override;
    Value* Ref(Interp& in) override;
    const Value& Peek(Interp& in, Value& scratch) override;
    // The variable's slot (Local or Global), else null.
    Value* Slot(Interp& in) const;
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

    void Eval(Interp& in, Value& out) override;
    DISPID Resolve(IDispatch* object);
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

// ---- procedures and the program -------------------------------------------------------

struct Param {
    QString name;
    bool byRef = true;
};

struct Proc {
    QString name;
    bool isFunction = false;
    std::vector<Param> params;  // slots 1..n; slot 0 is the function's value
    int slotCount = 1;
    Block body;
};

struct Program {
    Block body;
    std::vector<std::unique_ptr<Proc>> procs;
    int globalCount = 0;
    QHash<QString, int> globalNames;  // lower case
    bool optionExplicit = false;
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
};

struct Interp {
    explicit Interp(Program& p);
    ~Interp();

    // Runs the program's top level; errors not handled by On Error propagate.
    void Run();

    Flow ExecBlock(const Block& block);
    void CallProc(Proc& proc, ExprList& args, Value* result, int line);
    void SetError(const VbError& error);
    void ClearError();
    // Invokes a member; args in call order, variables passed by reference.
    void Invoke(IDispatch* object, DISPID id, const QString& name, WORD flags, ExprList& args, Value* value,
                Value* result);
    IDispatch* ErrObject();

    Program& program;
    std::vector<Value> globals;
    Frame* frame = nullptr;
    int depth = 0;
    int currentLine = 0;
    int errNumber = 0;
    QString errDescription;
    QString errSource;
    CComPtr<IDispatch> errObject;
    unsigned randomSeed = 0x50000u;
};

// Compiles a text; throws VbError (number 1002 and above: syntax) with its line.
std::unique_ptr<Program> Compile(const QString& text);

} // namespace vbs
