// Reads a VBScript text into the program's trees and resolves every name.

#include "platform/scripting/VBScriptAst.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace vbs {

namespace {

// Blocks and expressions may nest this deep; deeper texts are refused
// rather than exhausting the stack.
constexpr int kMaxNesting = 200;

// Number covers integer, floating and date literals, each already converted to its value by the
// lexer.
enum class Tok { Ident, Number, String, Op, Newline, End };

// line counts newlines from zero, and lines joined by "_" are counted too.
struct Token {
    Tok kind = Tok::End;
    QString text;  // identifiers as written, operators, string contents
    QString key;   // identifiers in lower case
    Value value;   // numbers and dates
    int line = 0;
};

// Every syntax error is a thrown VbError carrying the line, so parsing stops at the first one.
[[noreturn]] void SyntaxError(int line, const QString& text, int number = 1002)
{
    throw VbError{number, text, line, {}, true};
}

// Only ASCII letters start a name; any other letter is refused as an invalid character.
bool IsIdentStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
// Digits and underscores may follow the first letter.
bool IsIdentChar(QChar c)
{
    return IsIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

// The whole text is turned into tokens before parsing starts, so every lexical error surfaces
// before any statement is read. The list always ends with a Newline and then an End, so the last
// statement is closed even without a final line break.
std::vector<Token> Tokenize(const QString& text)
{
    std::vector<Token> out;
    int line = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto push = [&](Tok kind, const QString& t) {
        Token tok;
        tok.kind = kind;
        tok.text = t;
        tok.line = line;
        out.push_back(std::move(tok));
        return &out.back();
    };
    // Rem is a comment only where a statement may start: at the beginning, after a newline or
    // after ":". Elsewhere, as in "x.Rem", it stays an identifier.
    auto atStatementStart = [&] {
        return out.empty() || out.back().kind == Tok::Newline || (out.back().kind == Tok::Op && out.back().text == u":");
    };
    auto skipToLineEnd = [&] {
        while (i < n && text[i] != u'\n' && text[i] != u'\r')
            ++i;
    };
    while (i < n) {
        const QChar c = text[i];
        // Spaces, tabs and non-breaking spaces only separate tokens.
        if (c == u' ' || c == u'\t' || c == QChar(0xA0)) {
            ++i;
            continue;
        }
        // CR, LF and CRLF each make one Newline token and advance the line count.
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            push(Tok::Newline, QString());
            ++line;
            continue;
        }
        if (c == u'\'') {
            skipToLineEnd();
            continue;
        }
        // A "_" followed only by spaces or tabs and then a line end joins the next line. No
        // Newline token is produced, but line still advances, so later tokens report their real
        // line. A "_" anywhere else cannot start a token.
        if (c == u'_') {
            qsizetype j = i + 1;
            while (j < n && (text[j] == u' ' || text[j] == u'\t'))
                ++j;
            if (j >= n || text[j] == u'\n' || text[j] == u'\r') {
                // Line continuation.
                i = j;
                if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                if (i < n)
                    ++i;
                ++line;
                continue;
            }
            SyntaxError(line, QStringLiteral("Invalid character"), 1032);
        }
        // A doubled quote inside a string stands for one quote, so "a""b" gives a"b. A string
        // cannot run past the end of its line.
        if (c == u'"') {
            QString s;
            ++i;
            for (;;) {
                if (i >= n || text[i] == u'\n' || text[i] == u'\r')
                    SyntaxError(line, QStringLiteral("Unterminated string constant"), 1033);
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        s += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
            push(Tok::String, s);
            continue;
        }
        // A number starts with an ASCII digit, or with "." followed by a digit as in ".5".
        if ((c.isDigit() && c.unicode() < 128) || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            const qsizetype start = i;
            bool isFloat = false;
            while (i < n && text[i].isDigit() && text[i].unicode() < 128)
                ++i;
            if (i < n && text[i] == u'.') {
                isFloat = true;
                ++i;
                while (i < n && text[i].isDigit() && text[i].unicode() < 128)
                    ++i;
            }
            // The exponent is taken only when digits follow the "e" and its optional sign. "1e"
            // ends the number at "1" and leaves "e" to be read as an identifier.
            if (i < n && (text[i] == u'e' || text[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (text[j] == u'+' || text[j] == u'-'))
                    ++j;
                if (j < n && text[j].isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
                        ++i;
                }
            }
            const QString digits = text.mid(start, i - start);
            Token* tok = push(Tok::Number, digits);
            bool ok = false;
            const double d = digits.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                SyntaxError(line, QStringLiteral("Invalid number"), 1013);
            // Whole numbers up to the LONG maximum become integers. A fraction, an exponent or a
            // larger value such as 3000000000 becomes a double.
            if (!isFloat && d <= std::numeric_limits<LONG>::max())
                tok->value.SetInteger((long long)d);
            else
                tok->value.SetR8(d);
            continue;
        }
        // "&H" and "&O" need at least one digit after them; otherwise "&" is read further down as
        // the concatenation operator.
        if (c == u'&' && i + 2 < n && (text[i + 1] == u'H' || text[i + 1] == u'h' || text[i + 1] == u'O' || text[i + 1] == u'o')) {
            const bool hex = text[i + 1] == u'H' || text[i + 1] == u'h';
            qsizetype j = i + 2;
            while (j < n && (hex ? QStringLiteral("0123456789abcdefABCDEF").contains(text[j])
                                 : (text[j] >= u'0' && text[j] <= u'7')))
                ++j;
            if (j > i + 2) {
                bool ok = false;
                const qulonglong v = text.mid(i + 2, j - i - 2).toULongLong(&ok, hex ? 16 : 8);
                if (!ok || v > 0xFFFFFFFFull)
                    SyntaxError(line, QStringLiteral("Invalid number"), 1013);
                Token* tok = push(Tok::Number, text.mid(i, j - i));
                // Values up to 0xFFFF become 16-bit and wrap: &HFF is 255 but &HFFFF is -1. Larger
                // values up to 32 bits become 32-bit, so &H10000 is 65536 and &HFFFFFFFF is -1.
                if (v <= 0xFFFF)
                    tok->value.SetI2(SHORT(quint16(v)));
                else
                    tok->value.SetI4(LONG(quint32(v)));
                if (j < n && text[j] == u'&')
                    ++j;  // an optional type mark
                i = j;
                continue;
            }
        }
        // A date literal must close on its own line. Its trimmed body goes to ParseDateLiteral,
        // and the token carries the resulting value as a Number.
        if (c == u'#') {
            const qsizetype end = text.indexOf(u'#', i + 1);
            const qsizetype lineEnd = [&] {
                qsizetype k = i + 1;
                while (k < n && text[k] != u'\n' && text[k] != u'\r')
                    ++k;
                return k;
            }();
            if (end < 0 || end > lineEnd)
                SyntaxError(line, QStringLiteral("Syntax error"));
            const QString body = text.mid(i + 1, end - i - 1).trimmed();
            Value date;
            if (!ParseDateLiteral(body, date))
                SyntaxError(line, QStringLiteral("Syntax error"));
            Token* tok = push(Tok::Number, body);
            tok->value = date;
            i = end + 1;
            continue;
        }
        if (IsIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && IsIdentChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            const QString key = word.toLower();
            if (key == u"rem" && atStatementStart()) {
                skipToLineEnd();
                continue;
            }
            // key is the lower-case form used for every keyword and name comparison; text keeps
            // the spelling for messages and member names.
            Token* tok = push(Tok::Ident, word);
            tok->key = key;
            continue;
        }
        // A bracketed name takes every character up to the next "]", so it may hold spaces.
        if (c == u'[') {
            const qsizetype end = text.indexOf(u']', i + 1);
            if (end < 0)
                SyntaxError(line, QStringLiteral("Expected ']'"));
            const QString word = text.mid(i + 1, end - i - 1);
            Token* tok = push(Tok::Ident, word);
            tok->key = word.toLower();
            i = end + 1;
            continue;
        }
        // Two-character operators are tried first so "<=" is not split into "<" and "=".
        static const QString two[] = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
        bool matched = false;
        for (const QString& op : two) {
            if (text.mid(i, 2) == op) {
                push(Tok::Op, op);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("+-*/\\^&=<>(),.:").contains(c)) {
            push(Tok::Op, QString(c));
            ++i;
            continue;
        }
        SyntaxError(line, QStringLiteral("Invalid character"), 1032);
    }
    push(Tok::Newline, QString());
    push(Tok::End, QString());
    return out;
}

// These are the words ExpectName refuses as names. "me" is listed, but ParseStatement still lets a
// statement start with it. Words such as "stop", "execute", "property" and "default" are absent
// and are recognised by their position instead.
const QSet<QString>& Reserved()
{
    static const QSet<QString> words = {
        QStringLiteral("and"),   QStringLiteral("byref"), QStringLiteral("byval"),   QStringLiteral("call"),    QStringLiteral("case"),   QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("dim"),
        QStringLiteral("do"),    QStringLiteral("each"),  QStringLiteral("else"),    QStringLiteral("elseif"),  QStringLiteral("empty"),  QStringLiteral("end"),   QStringLiteral("eqv"),   QStringLiteral("erase"),
        QStringLiteral("exit"),  QStringLiteral("false"), QStringLiteral("for"),     QStringLiteral("function"), QStringLiteral("get"),   QStringLiteral("goto"),  QStringLiteral("if"),    QStringLiteral("imp"),
        QStringLiteral("in"),    QStringLiteral("is"),    QStringLiteral("let"),     QStringLiteral("loop"),    QStringLiteral("mod"),    QStringLiteral("new"),   QStringLiteral("next"),  QStringLiteral("not"),
        QStringLiteral("nothing"), QStringLiteral("null"), QStringLiteral("on"),     QStringLiteral("option"),  QStringLiteral("or"),     QStringLiteral("preserve"), QStringLiteral("private"),
        QStringLiteral("public"), QStringLiteral("redim"), QStringLiteral("select"), QStringLiteral("set"),     QStringLiteral("step"),   QStringLiteral("sub"),   QStringLiteral("then"),  QStringLiteral("to"),
        QStringLiteral("true"),  QStringLiteral("until"), QStringLiteral("me"), QStringLiteral("wend"),    QStringLiteral("while"),   QStringLiteral("with"),   QStringLiteral("xor"),
    };
    return words;
}

// One naming level: the top level, a procedure, or the procedure an Execute or Eval text runs in.
// Names used in it are collected in uses and bound only after the whole text is read, so a
// procedure may be called before its definition.
struct Scope {
    Proc* proc = nullptr;
    ClassDef* cls = nullptr;        // the class whose members the scope's names see
    QHash<QString, int> variables;  // lower-case name -> slot
    QHash<QString, Value> constants;
    // Every NameExpr created while this scope was current, in reading order.
    std::vector<NameExpr*> uses;
    int next = 0;                   // next free slot
};

class Parser {
public:
    // With env, the text runs in a program that already has names (Execute,
    // ExecuteGlobal, Eval); with a frame, inside that frame's procedure.
    Parser(const QString& text, Program& program, Environment& env, Frame* frame)
        : m_Toks(Tokenize(text)), m_Program(program), m_Env(env)
    {
        // Starts from every name env knows, so a text can use the globals, constants, procedures
        // and classes of earlier runs.
        m_Top.variables = env.globals;
        m_Top.next = env.globalCount;
        m_Top.constants = env.constants;
        m_Procs = env.procs;
        m_Classes = env.classes;
        m_Program.optionExplicit = env.optionExplicit;
        m_Scope = &m_Top;
        // For a text run inside a procedure, the local scope starts with that procedure's names
        // plus the frame's extra names. New locals get slots after the frame's existing variables.
        if (frame && frame->proc) {
            Proc* proc = frame->proc;
            m_Local.proc = proc;
            m_Local.cls = proc->owner;
            m_Local.variables = proc->localNames;
            for (auto it = frame->extraNames.begin(); it != frame->extraNames.end(); ++it)
                m_Local.variables.insert(it.key(), it.value());
            m_Local.constants = proc->localConstants;
            m_Local.next = int(frame->vars.size());
            m_Scope = &m_Local;
        }
        // m_Base records which scope top-level statements use, so ParseProc and ParseClass
        // recognise "at the top" even when that is m_Local.
        m_Base = m_Scope;
        // Compile passes the program's own env; CompileText passes a copy, so this is true exactly
        // for texts compiled through CompileText.
        m_IsText = &env != &program.env;
    }

    void Parse(bool expression);

private:
    // Reading past the end keeps returning the final End token, so lookahead never leaves the
    // list.
    const Token& Peek(int ahead = 0) const
    {
        const size_t at = std::min(m_Pos + size_t(ahead), m_Toks.size() - 1);
        return m_Toks[at];
    }
    // Clamped the same way, while m_Pos itself keeps growing.
    const Token& Next() { return m_Toks[std::min(m_Pos++, m_Toks.size() - 1)]; }
    int Line() const { return Peek().line; }
    bool IsKw(const char16_t* word, int ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Ident && t.key == QStringView(word);
    }
    bool IsOp(const char16_t* op, int ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Op && t.text == QStringView(op);
    }
    bool AcceptKw(const char16_t* word)
    {
        if (!IsKw(word))
            return false;
        ++m_Pos;
        return true;
    }
    bool AcceptOp(const char16_t* op)
    {
        if (!IsOp(op))
            return false;
        ++m_Pos;
        return true;
    }
    void ExpectKw(const char16_t* word)
    {
        if (!AcceptKw(word))
            SyntaxError(Line(), QStringLiteral("Expected '%1'").arg(QString::fromUtf16(word)), 1002);
    }
    void ExpectOp(const char16_t* op)
    {
        if (!AcceptOp(op))
            SyntaxError(Line(), QStringLiteral("Expected '%1'").arg(QString::fromUtf16(op)), 1002);
    }
    QString ExpectName()
    {
        const Token& t = Peek();
        if (t.kind != Tok::Ident || Reserved().contains(t.key))
            SyntaxError(Line(), QStringLiteral("Expected identifier"), 1010);
        ++m_Pos;
        return t.text;
    }
    // Inside a single-line If, "Else" also ends a statement, so in "If a Then b Else c" the
    // statement b stops before Else.
    bool AtStatementEnd() const
    {
        const Token& t = Peek();
        return t.kind == Tok::Newline || t.kind == Tok::End || (t.kind == Tok::Op && t.text == u":")
               || (m_SingleLineIf > 0 && t.kind == Tok::Ident && t.key == u"else");
    }
    void ExpectStatementEnd()
    {
        if (!AtStatementEnd())
            SyntaxError(Line(), QStringLiteral("Expected end of statement"), 1025);
    }
    void SkipSeparators()
    {
        while (Peek().kind == Tok::Newline || IsOp(u":"))
            ++m_Pos;
    }
    // Every Enter is paired with a Leave. The depth limit and the stack check stop deeply nested
    // text, such as hundreds of open parentheses, before recursion runs out of stack.
    void Enter()
    {
        if (++m_Depth > kMaxNesting)
            SyntaxError(Line(), QStringLiteral("Nesting of blocks or expressions is too deep"), 1002);
        if (StackNearlyFull())
            throw VbError{ErrOutOfStack, ErrorText(ErrOutOfStack), Line()};
    }
    void Leave() { --m_Depth; }

    // Declarations.
    int Declare(const QString& name, int line);
    // The node is recorded in the current scope's uses and is bound later by ResolveScope.
    std::unique_ptr<NameExpr> NewName(const QString& name, int line)
    {
        auto n = std::make_unique<NameExpr>();
        n->name = name;
        n->line = line;
        m_Scope->uses.push_back(n.get());
        return n;
    }

    // Statements.
    void ParseBlock(Block& block, const std::initializer_list<const char16_t*>& terminators);
    bool AtTerminator(const std::initializer_list<const char16_t*>& terminators) const;
    void ParseStatement(Block& block);
    void ParseDim(Block& block, bool redim);
    void ParseConst();
    enum class ProcKind { Sub, Function, Get, Let, Set };
    void ParseProc(ProcKind kind, bool isPublic = true, bool isDefault = false);
    void ParseClass();
    void ParseClassBody(ClassDef& cls);
    StmtPtr ParseWith();
    StmtPtr ParseIf();
    StmtPtr ParseSelect();
    StmtPtr ParseFor();
    StmtPtr ParseDo();
    StmtPtr ParseWhile();
    StmtPtr ParseExit();
    StmtPtr ParseSimple(bool isSet, bool isCall);

    // Expressions.
    ExprPtr ParseExpr();
    ExprPtr ParseBinaryLevel(int level);
    ExprPtr ParseNot();
    ExprPtr ParseUnary();
    ExprPtr ParsePower();
    ExprPtr ParsePrimary();
    ExprPtr ParsePostfix(ExprPtr base);
    void ParseArgs(ExprList& args);  // after "("

    // Resolution.
    void ResolveScope(Scope& scope);
    void Resolve(NameExpr& n, Scope& scope);

    std::vector<Token> m_Toks;
    size_t m_Pos = 0;
    Program& m_Program;
    Environment& m_Env;
    Scope m_Top;
    Scope m_Local;            // the procedure an Execute or Eval text runs in
    Scope* m_Base = nullptr;  // where the text's own statements run
    // Scopes of the procedures read so far, kept until Parse resolves them.
    std::vector<std::unique_ptr<Scope>> m_ProcScopes;
    Scope* m_Scope;
    // Starts with env's procedures and grows with each procedure outside a class that this text
    // defines.
    QHash<QString, Proc*> m_Procs;
    QHash<QString, ClassDef*> m_Classes;
    QSet<QString> m_Defined;           // procedures and classes this text defines
    ClassDef* m_Class = nullptr;       // the class being read
    // New expressions, bound to their classes only after parsing ends.
    std::vector<NewExpr*> m_News;
    std::vector<QString> m_WithNames;  // hidden variables of the enclosing With blocks
    // Counts With blocks in this text so each one gets a distinct hidden variable.
    int m_WithCount = 0;
    bool m_IsText = false;  // Execute, ExecuteGlobal or Eval
    int m_Depth = 0;
    // Depth of the single-line If statements being read; while it is above zero, AtStatementEnd
    // also stops at Else.
    int m_SingleLineIf = 0;
    size_t m_LastArgsMark = 0;  // uses before the last argument list read
};

// A constant of the same name in the scope is an error. An existing variable returns its slot, so
// repeating "Dim x" is accepted. A new name takes next: with next at 3, "X" gets slot 3, and "x"
// later gets 3 again.
int Parser::Declare(const QString& name, int line)
{
    const QString key = name.toLower();
    if (m_Scope->constants.contains(key))
        SyntaxError(line, QStringLiteral("Name redefined"), 1041);
    auto it = m_Scope->variables.find(key);
    if (it != m_Scope->variables.end())
        return it.value();
    const int slot = m_Scope->next++;
    m_Scope->variables.insert(key, slot);
    return slot;
}

void Parser::Parse(bool expression)
{
    // An Eval text is a single expression; separators may surround it, but nothing else.
    if (expression) {
        SkipSeparators();
        m_Program.expression = ParseExpr();
        SkipSeparators();
    } else {
        SkipSeparators();
        // Option Explicit is accepted only before the first statement.
        if (AcceptKw(u"option")) {
            ExpectKw(u"explicit");
            ExpectStatementEnd();
            m_Program.optionExplicit = true;
        }
        ParseBlock(m_Program.body, {});
    }
    // A statement text's block stops only at End. In expression mode, anything after the
    // expression fails here.
    if (Peek().kind != Tok::End)
        SyntaxError(Line(), QStringLiteral("Expected statement"), 1024);

    // A class not defined here may come from ExecuteGlobal before New runs.
    for (NewExpr* n : m_News)
        n->cls = m_Classes.value(n->className.toLower());
    // The scope an Execute text runs in goes first, then the top level, then the procedures.
    // Because the top level comes before the procedures, a global the top-level code creates just
    // by using it is found by a procedure using the same name, instead of becoming a new local
    // there.
    if (m_Base != &m_Top)
        ResolveScope(*m_Base);
    ResolveScope(m_Top);
    for (auto& scope : m_ProcScopes)
        ResolveScope(*scope);
    // The program and the environment take the final name tables, including variables declared
    // implicitly during resolution.
    m_Program.globalCount = m_Top.next;
    m_Program.globalNames = m_Top.variables;
    m_Program.localCount = m_Local.next;
    m_Program.localNames = m_Local.variables;
    m_Env.globals = m_Top.variables;
    m_Env.globalCount = m_Top.next;
    m_Env.constants = m_Top.constants;
    m_Env.procs = m_Procs;
    m_Env.classes = m_Classes;
    m_Env.optionExplicit = m_Program.optionExplicit;
}

bool Parser::AtTerminator(const std::initializer_list<const char16_t*>& terminators) const
{
    // End of text ends every block, so an unclosed block returns here and its closing ExpectKw
    // reports the missing keyword.
    const Token& t = Peek();
    if (t.kind == Tok::End)
        return true;
    if (t.kind != Tok::Ident)
        return false;
    for (const char16_t* word : terminators)
        if (t.key == QStringView(word))
            return true;
    return false;
}

void Parser::ParseBlock(Block& block, const std::initializer_list<const char16_t*>& terminators)
{
    Enter();
    for (;;) {
        SkipSeparators();
        if (AtTerminator(terminators))
            break;
        ParseStatement(block);
        // Only ":" or a newline may follow a statement. The End token is let through so
        // AtTerminator stops the loop on the next pass.
        if (!AcceptOp(u":")) {
            if (Peek().kind == Tok::End)
                continue;
            if (Peek().kind != Tok::Newline)
                SyntaxError(Line(), QStringLiteral("Expected end of statement"), 1025);
        }
    }
    Leave();
}

void Parser::ParseStatement(Block& block)
{
    const int line = Line();
    auto add = [&](StmtPtr s) {
        if (s) {
            s->line = line;
            block.push_back(std::move(s));
        }
    };
    // Outside a class, Public or Private before Sub or Function is dropped. Before Const it
    // declares a constant; otherwise it declares variables as Dim does.
    if (IsKw(u"public") || IsKw(u"private")) {
        ++m_Pos;
        if (IsKw(u"sub") || IsKw(u"function")) {
            ParseStatement(block);
            return;
        }
        if (IsKw(u"default") || IsKw(u"property") || IsKw(u"class"))
            SyntaxError(line, QStringLiteral("Syntax error"));
        if (IsKw(u"const")) {
            ++m_Pos;
            ParseConst();
            return;
        }
        ParseDim(block, false);
        return;
    }
    if (AcceptKw(u"dim")) {
        ParseDim(block, false);
        return;
    }
    if (AcceptKw(u"redim")) {
        ParseDim(block, true);
        return;
    }
    if (AcceptKw(u"const")) {
        ParseConst();
        return;
    }
    if (AcceptKw(u"sub")) {
        ParseProc(ProcKind::Sub);
        return;
    }
    if (AcceptKw(u"function")) {
        ParseProc(ProcKind::Function);
        return;
    }
    if (AcceptKw(u"class")) {
        ParseClass();
        return;
    }
    if (AcceptKw(u"with")) {
        add(ParseWith());
        return;
    }
    // Execute and ExecuteGlobal are statements only when not followed by "=" or ".". "Execute = 1"
    // and "Execute.Run" are read as ordinary statements using a name of that spelling.
    if ((IsKw(u"execute") || IsKw(u"executeglobal")) && !IsOp(u"=", 1) && !IsOp(u".", 1)) {
        auto s = std::make_unique<ExecuteStmt>();
        s->global = IsKw(u"executeglobal");
        ++m_Pos;
        s->text = ParseExpr();
        add(std::move(s));
        return;
    }
    // Stop followed by anything else on its statement is read as an ordinary statement.
    if (IsKw(u"stop") && (IsOp(u":", 1) || Peek(1).kind == Tok::Newline || Peek(1).kind == Tok::End)) {
        ++m_Pos;  // no debugger to stop in
        return;
    }
    if (AcceptKw(u"if")) {
        add(ParseIf());
        return;
    }
    if (AcceptKw(u"select")) {
        add(ParseSelect());
        return;
    }
    if (AcceptKw(u"for")) {
        add(ParseFor());
        return;
    }
    if (AcceptKw(u"do")) {
        add(ParseDo());
        return;
    }
    if (AcceptKw(u"while")) {
        add(ParseWhile());
        return;
    }
    if (AcceptKw(u"exit")) {
        add(ParseExit());
        return;
    }
    // Only "On Error Resume Next" and "On Error GoTo 0" exist. resumeNext left false means GoTo 0,
    // and any label other than the literal 0 is refused.
    if (AcceptKw(u"on")) {
        ExpectKw(u"error");
        auto s = std::make_unique<OnErrorStmt>();
        if (AcceptKw(u"resume")) {
            ExpectKw(u"next");
            s->resumeNext = true;
        } else {
            ExpectKw(u"goto");
            const Token& t = Next();
            if (t.kind != Tok::Number || t.text != u"0")
                SyntaxError(t.line, QStringLiteral("Syntax error"));
        }
        add(std::move(s));
        return;
    }
    // Erase takes exactly one variable name.
    if (AcceptKw(u"erase")) {
        auto s = std::make_unique<EraseStmt>();
        s->variable = NewName(ExpectName(), line);
        add(std::move(s));
        return;
    }
    if (AcceptKw(u"set")) {
        add(ParseSimple(true, false));
        return;
    }
    if (AcceptKw(u"let")) {
        add(ParseSimple(false, false));
        return;
    }
    if (AcceptKw(u"call")) {
        add(ParseSimple(false, true));
        return;
    }
    // After the first statement, Option is always refused.
    if (IsKw(u"option"))
        SyntaxError(line, QStringLiteral("Option Explicit must come first"), 1002);
    const Token& t = Peek();
    // A reserved word cannot start a statement, except Me, so "Me.Name = 1" reaches ParseSimple.
    if (t.kind == Tok::Ident && Reserved().contains(t.key) && t.key != u"me")
        SyntaxError(line, QStringLiteral("Syntax error"));
    // A statement starting with "." is accepted only inside a With block; any other start that is
    // not a name is an error.
    if (t.kind != Tok::Ident && !(IsOp(u".") && !m_WithNames.empty()))
        SyntaxError(line, QStringLiteral("Syntax error"));
    add(ParseSimple(false, false));
}

// Each name in the comma list is declared, unless it is a ReDim of a name visible elsewhere. A
// name followed by parentheses also adds a DimArrayStmt to the block.
void Parser::ParseDim(Block& block, bool redim)
{
    bool preserve = false;
    if (redim)
        preserve = AcceptKw(u"preserve");
    do {
        const int line = Line();
        const QString name = ExpectName();
        const QString key = name.toLower();
        // ReDim of a variable declared elsewhere (a global or a variable of the
        // instance inside a procedure) declares nothing.
        const bool field = m_Scope->cls && m_Scope->cls->memberIndex.contains(key)
                           && m_Scope->cls->members[size_t(m_Scope->cls->memberIndex.value(key))].field >= 0;
        // Dim always declares, and Declare returns the existing slot when the name is already in
        // this scope. ReDim declares only names found neither in this scope, nor at the top level,
        // nor among the instance's fields, so "ReDim g(5)" inside a procedure targets a global g.
        if (!redim || (!m_Scope->variables.contains(key) && !m_Top.variables.contains(key) && !field))
            Declare(name, line);
        if (AcceptOp(u"(")) {
            auto s = std::make_unique<DimArrayStmt>();
            s->line = line;
            s->redim = redim;
            s->preserve = preserve;
            // Bounds in a Dim make a fixed-size array; a ReDim array is never fixed.
            s->fixed = !redim;
            s->variable = NewName(name, line);
            if (!IsOp(u")")) {
                do {
                    s->bounds.push_back(ParseExpr());
                } while (AcceptOp(u","));
            }
            ExpectOp(u")");
            // ReDim needs at least one bound.
            if (redim && s->bounds.empty())
                SyntaxError(line, QStringLiteral("Syntax error"));
            if (s->bounds.empty())
                s->fixed = false;
            // "Dim a()" makes a dynamic array, empty until ReDim.
            block.push_back(std::move(s));
        } else if (redim) {
            // ReDim must have parentheses; a Dim without them only declares the name.
            SyntaxError(line, QStringLiteral("Expected '('"));
        }
    } while (AcceptOp(u","));
}

// Constants are evaluated while parsing and stored as values in the scope; names using them later
// resolve straight to the value.
void Parser::ParseConst()
{
    do {
        const int line = Line();
        const QString name = ExpectName();
        ExpectOp(u"=");
        // A literal, optionally negated.
        bool negate = false;
        // Any run of signs is folded: "- -5" gives 5, and "-+-3" gives 3.
        while (IsOp(u"-") || IsOp(u"+")) {
            negate ^= IsOp(u"-");
            ++m_Pos;
        }
        // The value may be a literal, True, False, Empty, Null, a built-in constant, or a constant
        // of this scope or the top level, checked in that order. Any expression is refused.
        const Token& t = Next();
        Value v;
        if (t.kind == Tok::Number)
            v = t.value;
        else if (t.kind == Tok::String)
            v.SetString(t.text);
        else if (t.kind == Tok::Ident && (t.key == u"true" || t.key == u"false"))
            v.SetBool(t.key == u"true");
        else if (t.kind == Tok::Ident && t.key == u"empty")
            ;
        else if (t.kind == Tok::Ident && t.key == u"null")
            v.SetNull();
        else if (t.kind == Tok::Ident && FindConstant(t.key, v))
            ;
        else if (t.kind == Tok::Ident && m_Scope->constants.contains(t.key))
            v = m_Scope->constants.value(t.key);
        else if (t.kind == Tok::Ident && m_Top.constants.contains(t.key))
            v = m_Top.constants.value(t.key);
        else
            SyntaxError(line, QStringLiteral("Expected literal constant"), 1045);
        if (negate) {
            Value n;
            Unary(UnOp::Neg, v, n);
            v = n;
        }
        const QString key = name.toLower();
        // A name already taken by a variable or constant of this scope cannot become a constant.
        if (m_Scope->variables.contains(key) || m_Scope->constants.contains(key))
            SyntaxError(line, QStringLiteral("Name redefined"), 1041);
        m_Scope->constants.insert(key, v);
    } while (AcceptOp(u","));
}

// Procedures may only appear where the text's top-level statements are read, or directly in a
// class body, where m_Scope is m_Top. A Sub inside another procedure is refused.
void Parser::ParseProc(ProcKind kind, bool isPublic, bool isDefault)
{
    const int line = Line();
    if (m_Scope != m_Base && !(m_Class && m_Scope == &m_Top))
        SyntaxError(line, QStringLiteral("Syntax error"));
    const QString name = ExpectName();
    const QString key = name.toLower();
    auto proc = std::make_unique<Proc>();
    proc->name = name;
    // Property Get returns a value like a Function; Property Let and Set do not.
    proc->isFunction = kind == ProcKind::Function || kind == ProcKind::Get;
    // kind holds the keyword that Exit and End must repeat: "sub", "function" or "property".
    proc->kind = kind == ProcKind::Sub ? QStringLiteral("sub")
                 : kind == ProcKind::Function ? QStringLiteral("function") : QStringLiteral("property");
    proc->owner = m_Class;
    // The Get, Let and Set of one property share a single member, found or created by its
    // lower-case name.
    if (m_Class) {
        int index = m_Class->memberIndex.value(key, -1);
        if (index < 0) {
            index = int(m_Class->members.size());
            m_Class->members.push_back({});
            m_Class->members.back().name = name;
            m_Class->memberIndex.insert(key, index);
        }
        ClassMember& member = m_Class->members[size_t(index)];
        Proc** place = kind == ProcKind::Get ? &member.get
                       : kind == ProcKind::Let ? &member.let
                       : kind == ProcKind::Set ? &member.set : &member.method;
        // A clash is a field of that name, the same accessor twice, a Sub or Function beside
        // property accessors, or a property accessor beside a method. Property Get and Let of one
        // name together are allowed.
        const bool clash = member.field >= 0 || *place
                           || ((kind == ProcKind::Sub || kind == ProcKind::Function) && (member.get || member.let || member.set))
                           || (kind != ProcKind::Sub && kind != ProcKind::Function && member.method);
        if (clash)
            SyntaxError(line, QStringLiteral("Name redefined"), 1041);
        *place = proc.get();
        // The member's visibility is that of the last accessor read.
        member.isPublic = isPublic;
        // Only one member may be the default. Repeating Default on another accessor of the same
        // member is allowed.
        if (isDefault) {
            if (m_Class->defaultMember >= 0 && m_Class->defaultMember != index)
                SyntaxError(line, QStringLiteral("Cannot have multiple default property/method in a Class"), 1057);
            m_Class->defaultMember = index;
        }
        // Class_Initialize and Class_Terminate count only as Subs; a Function of that name is an
        // ordinary method.
        if (key == u"class_initialize" && kind == ProcKind::Sub)
            m_Class->initialize = proc.get();
        if (key == u"class_terminate" && kind == ProcKind::Sub)
            m_Class->terminate = proc.get();
    } else {
        // A text that ExecuteGlobal runs may take a name the program used as a variable of nothing.
        if (m_Defined.contains(key) || (!m_IsText && (m_Top.variables.contains(key) || m_Classes.contains(key))))
            SyntaxError(line, QStringLiteral("Name redefined"), 1041);
        m_Defined.insert(key);
    }
    auto scope = std::make_unique<Scope>();
    scope->proc = proc.get();
    scope->cls = m_Class;
    // Slot 0 is kept for a function's result, which Resolve binds to the function's own name, so
    // parameters start at slot 1.
    scope->next = 1;
    Scope* outer = m_Scope;
    m_Scope = scope.get();
    if (AcceptOp(u"(")) {
        if (!IsOp(u")")) {
            do {
                Param p;
                // ByVal clears byRef; ByRef, or no keyword, leaves Param's default.
                if (AcceptKw(u"byval"))
                    p.byRef = false;
                else
                    AcceptKw(u"byref");
                const int pline = Line();
                p.name = ExpectName();
                // "a()" marks an array parameter; the parentheses are only consumed.
                if (AcceptOp(u"("))
                    ExpectOp(u")");
                if (scope->variables.contains(p.name.toLower()))
                    SyntaxError(pline, QStringLiteral("Name redefined"), 1041);
                Declare(p.name, pline);
                proc->params.push_back(p);
            } while (AcceptOp(u","));
        }
        ExpectOp(u")");
    }
    if ((kind == ProcKind::Let || kind == ProcKind::Set) && proc->params.empty())
        SyntaxError(line, QStringLiteral("Property Let/Set should have at least one argument"), 1054);
    // Class procedures are not added to the procedure table; they are reached through their
    // ClassMember.
    if (!m_Class)
        m_Procs.insert(key, proc.get());
    std::vector<QString> outerWith;
    outerWith.swap(m_WithNames);  // a With block does not reach into a procedure
    ParseBlock(proc->body, {u"end"});
    m_WithNames.swap(outerWith);
    ExpectKw(u"end");
    // End must name the same kind, so a Function closed by "End Sub" is an error.
    ExpectKw(kind == ProcKind::Sub ? u"sub" : kind == ProcKind::Function ? u"function" : u"property");
    m_Scope = outer;
    // The scope is kept unresolved until Parse has read the whole text.
    m_ProcScopes.push_back(std::move(scope));
    m_Program.procs.push_back(std::move(proc));
}

// Classes cannot nest and may only appear where the text's top-level statements are read.
void Parser::ParseClass()
{
    const int line = Line();
    if (m_Scope != m_Base || m_Class)
        SyntaxError(line, QStringLiteral("Syntax error"));
    const QString name = ExpectName();
    const QString key = name.toLower();
    // A second class or procedure of the same name in this text is refused. Outside Execute texts,
    // a class also may not take a global variable's name.
    if (m_Defined.contains(key) || (!m_IsText && m_Top.variables.contains(key)))
        SyntaxError(line, QStringLiteral("Name redefined"), 1041);
    m_Defined.insert(key);
    auto cls = std::make_unique<ClassDef>();
    cls->name = name;
    m_Class = cls.get();
    Scope* outer = m_Scope;
    m_Scope = &m_Top;  // the procedures of a class are read as at the top level
    ParseClassBody(*cls);
    m_Scope = outer;
    m_Class = nullptr;
    // New expressions are bound to classes only at the end of Parse, so New may name a class
    // defined later in the text.
    m_Classes.insert(key, cls.get());
    m_Program.classes.push_back(std::move(cls));
}

// Reads members until "End Class". Only declarations are allowed, each followed by ":" or a
// newline.
void Parser::ParseClassBody(ClassDef& cls)
{
    for (;;) {
        SkipSeparators();
        const int line = Line();
        if (AcceptKw(u"end")) {
            ExpectKw(u"class");
            return;
        }
        if (Peek().kind == Tok::End)
            SyntaxError(line, QStringLiteral("Expected 'End'"), 1012);
        bool isPublic = true;
        bool isDefault = false;
        bool scoped = false;
        if (AcceptKw(u"public")) {
            scoped = true;
            // Default is recognised only right after Public, and then only for Sub, Function or
            // Property Get.
            isDefault = AcceptKw(u"default");
        } else if (AcceptKw(u"private")) {
            scoped = true;
            isPublic = false;
        }
        if (AcceptKw(u"sub")) {
            ParseProc(ProcKind::Sub, isPublic, isDefault);
        } else if (AcceptKw(u"function")) {
            ParseProc(ProcKind::Function, isPublic, isDefault);
        } else if (AcceptKw(u"property")) {
            ProcKind kind = ProcKind::Get;
            if (AcceptKw(u"get"))
                kind = ProcKind::Get;
            else if (AcceptKw(u"let"))
                kind = ProcKind::Let;
            else if (AcceptKw(u"set"))
                kind = ProcKind::Set;
            else
                SyntaxError(Line(), QStringLiteral("Expected 'Get', 'Let' or 'Set'"), 1046);
            if (isDefault && kind != ProcKind::Get)
                SyntaxError(line, QStringLiteral("'Default' can only be on Property Get"), 1052);
            ParseProc(kind, isPublic, isDefault);
        } else if (isDefault) {
            SyntaxError(line, QStringLiteral("Syntax error"));
        } else if (scoped || AcceptKw(u"dim")) {
            // Variables of the instance.
            do {
                const int vline = Line();
                const QString name = ExpectName();
                const QString key = name.toLower();
                if (cls.memberIndex.contains(key))
                    SyntaxError(vline, QStringLiteral("Name redefined"), 1041);
                ClassMember member;
                member.name = name;
                member.isPublic = isPublic;
                // Fields are numbered in declaration order; Resolve binds a field name to this
                // number, and an instance sizes its fields vector by fieldCount.
                member.field = cls.fieldCount++;
                cls.memberIndex.insert(key, int(cls.members.size()));
                if (AcceptOp(u"(")) {
                    ExprList bounds;
                    if (!IsOp(u")")) {
                        do {
                            bounds.push_back(ParseExpr());
                        } while (AcceptOp(u","));
                    }
                    ExpectOp(u")");
                    // An array field keeps its bounds as unevaluated expressions, paired with its
                    // field number.
                    cls.fieldArrays.emplace_back(member.field, std::move(bounds));
                }
                cls.members.push_back(member);
            } while (AcceptOp(u","));
        } else if (AcceptKw(u"const")) {
            ParseConst();
        } else {
            SyntaxError(line, QStringLiteral("Expected 'Function', 'Sub', 'Property' or a variable"), 1002);
        }
        if (!AcceptOp(u":") && Peek().kind != Tok::Newline)
            SyntaxError(Line(), QStringLiteral("Expected end of statement"), 1025);
    }
}

// The object is stored in a hidden variable of the current scope, and ".Member" inside the block
// reads that variable.
StmtPtr Parser::ParseWith()
{
    const int line = Line();
    auto s = std::make_unique<WithStmt>();
    s->object = ParseExpr();
    ExpectStatementEnd();
    // A name no text can write.
    const QString hidden = QStringLiteral("%1with%2").arg(QChar(1)).arg(++m_WithCount);
    Declare(hidden, line);
    s->holder = NewName(hidden, line);
    // Nested With blocks push their names, so a leading "." always means the innermost object.
    m_WithNames.push_back(hidden);
    ParseBlock(s->body, {u"end"});
    m_WithNames.pop_back();
    ExpectKw(u"end");
    ExpectKw(u"with");
    return s;
}

// conditions and blocks run in parallel: block i belongs to condition i, and elseBlock applies
// when none holds.
StmtPtr Parser::ParseIf()
{
    auto s = std::make_unique<IfStmt>();
    s->conditions.push_back(ParseExpr());
    ExpectKw(u"then");
    // Anything but a newline or ":" after Then starts the single-line form; "If a Then : b" takes
    // the block form.
    if (Peek().kind != Tok::Newline && !IsOp(u":")) {
        // Single-line form: If c Then a : b [Else c : d]
        ++m_SingleLineIf;
        Enter();
        Block then;
        for (;;) {
            ParseStatement(then);
            if (!AcceptOp(u":"))
                break;
            // A ":" directly before a newline or Else ends the then-part.
            if (Peek().kind == Tok::Newline || IsKw(u"else"))
                break;
        }
        s->blocks.push_back(std::move(then));
        if (AcceptKw(u"else")) {
            for (;;) {
                if (Peek().kind == Tok::Newline || Peek().kind == Tok::End)
                    break;
                ParseStatement(s->elseBlock);
                if (!AcceptOp(u":"))
                    break;
            }
        }
        Leave();
        --m_SingleLineIf;
        // A single-line If may still be closed by "End If".
        if (AcceptKw(u"end"))
            ExpectKw(u"if");
        return s;
    }
    Enter();
    Block first;
    ParseBlock(first, {u"elseif", u"else", u"end"});
    s->blocks.push_back(std::move(first));
    for (;;) {
        if (AcceptKw(u"elseif")) {
            s->conditions.push_back(ParseExpr());
            ExpectKw(u"then");
            Block b;
            ParseBlock(b, {u"elseif", u"else", u"end"});
            s->blocks.push_back(std::move(b));
            continue;
        }
        if (AcceptKw(u"else")) {
            ParseBlock(s->elseBlock, {u"end"});
        }
        break;
    }
    ExpectKw(u"end");
    ExpectKw(u"if");
    Leave();
    return s;
}

// cases and blocks are parallel lists. Case Else must come last, so a Case after it is an error.
StmtPtr Parser::ParseSelect()
{
    ExpectKw(u"case");
    auto s = std::make_unique<SelectStmt>();
    s->test = ParseExpr();
    ExpectStatementEnd();
    SkipSeparators();
    Enter();
    while (AcceptKw(u"case")) {
        if (AcceptKw(u"else")) {
            s->hasElse = true;
            ParseBlock(s->elseBlock, {u"end", u"case"});
            if (IsKw(u"case"))
                SyntaxError(Line(), QStringLiteral("Syntax error"));
            break;
        }
        ExprList values;
        do {
            values.push_back(ParseExpr());
        } while (AcceptOp(u","));
        Block b;
        ParseBlock(b, {u"case", u"end"});
        s->cases.push_back(std::move(values));
        s->blocks.push_back(std::move(b));
    }
    ExpectKw(u"end");
    ExpectKw(u"select");
    Leave();
    return s;
}

StmtPtr Parser::ParseFor()
{
    const int line = Line();
    // The element of For Each must be a plain name.
    if (AcceptKw(u"each")) {
        auto s = std::make_unique<ForEachStmt>();
        s->element = NewName(ExpectName(), line);
        ExpectKw(u"in");
        s->group = ParseExpr();
        ParseBlock(s->body, {u"next"});
        ExpectKw(u"next");
        // The name after Next is consumed but not compared with the loop variable.
        if (!AtStatementEnd())
            ExpectName();
        return s;
    }
    auto s = std::make_unique<ForStmt>();
    s->counter = NewName(ExpectName(), line);
    ExpectOp(u"=");
    s->from = ParseExpr();
    ExpectKw(u"to");
    s->to = ParseExpr();
    // Without Step, the step expression stays null.
    if (AcceptKw(u"step"))
        s->step = ParseExpr();
    ParseBlock(s->body, {u"next"});
    ExpectKw(u"next");
    if (!AtStatementEnd())
        ExpectName();
    return s;
}

// The condition may follow Do, tested first, or Loop, tested after the body, but not both. Without
// either, the loop has no condition.
StmtPtr Parser::ParseDo()
{
    auto s = std::make_unique<LoopStmt>();
    if (IsKw(u"while") || IsKw(u"until")) {
        s->until = IsKw(u"until");
        ++m_Pos;
        s->condition = ParseExpr();
        s->testFirst = true;
    }
    ParseBlock(s->body, {u"loop"});
    ExpectKw(u"loop");
    if (IsKw(u"while") || IsKw(u"until")) {
        if (s->condition)
            SyntaxError(Line(), QStringLiteral("Syntax error"));
        s->until = IsKw(u"until");
        ++m_Pos;
        s->condition = ParseExpr();
        s->testFirst = false;
    }
    return s;
}

// While ... Wend becomes a LoopStmt with isWhileWend set and the condition read right after While.
StmtPtr Parser::ParseWhile()
{
    auto s = std::make_unique<LoopStmt>();
    s->isWhileWend = true;
    s->condition = ParseExpr();
    ParseBlock(s->body, {u"wend"});
    ExpectKw(u"wend");
    return s;
}

// Exit For and Exit Do are not checked against enclosing loops here. Exit Sub, Function or
// Property must match the kind of procedure being read, and is refused outside a procedure.
StmtPtr Parser::ParseExit()
{
    auto s = std::make_unique<ExitStmt>();
    const int line = Line();
    if (AcceptKw(u"for"))
        s->flow = Flow::ExitFor;
    else if (AcceptKw(u"do"))
        s->flow = Flow::ExitDo;
    else if (IsKw(u"sub") || IsKw(u"function") || IsKw(u"property")) {
        const QString word = Peek().key;
        ++m_Pos;
        if (!m_Scope->proc || m_Scope->proc->kind != word)
            SyntaxError(line, QStringLiteral("Invalid 'exit' statement"), 1039);
        s->flow = Flow::ExitProc;
    } else
        SyntaxError(line, QStringLiteral("Syntax error"));
    return s;
}

// The target is read first as a name or member chain; what follows decides between an assignment
// and a call.
StmtPtr Parser::ParseSimple(bool isSet, bool isCall)
{
    const int line = Line();
    const size_t start = m_Pos;
    ExprPtr target = ParsePostfix(nullptr);
    if (!isCall && AcceptOp(u"=")) {
        // Only a name, possibly with indexes, or a member may be assigned. "a(1) = 2" is a
        // NameExpr with arguments, while "(a) = 2" is refused.
        if (!dynamic_cast<NameExpr*>(target.get()) && !dynamic_cast<MemberExpr*>(target.get()))
            SyntaxError(line, QStringLiteral("Syntax error"));
        auto s = std::make_unique<AssignStmt>();
        s->target = std::move(target);
        s->value = ParseExpr();
        s->isSet = isSet;
        return s;
    }
    // Set must be an assignment.
    if (isSet)
        SyntaxError(line, QStringLiteral("Expected '='"), 1011);
    ExprList* args = nullptr;
    bool* parens = nullptr;
    if (auto* n = dynamic_cast<NameExpr*>(target.get())) {
        args = &n->args;
        parens = &n->hasParens;
    } else if (auto* m = dynamic_cast<MemberExpr*>(target.get())) {
        args = &m->args;
        parens = &m->hasParens;
    } else {
        SyntaxError(line, QStringLiteral("Syntax error"));
    }
    const bool hadParens = *parens;
    // A Call statement keeps exactly the argument list read in parentheses.
    if (isCall) {
        ExpectStatementEnd();
    } else if (!AtStatementEnd()) {
        // "Foo (1) + 2, 3": the parenthesis opened the first argument, not an argument list.
        if (hadParens) {
            if (args->size() != 1)
                SyntaxError(line, QStringLiteral("Cannot use parentheses when calling a Sub"), 1044);
            // Parse again from the "(" of the argument list.
            size_t open = m_Pos;
            int depth = 0;
            // Scanning back from the current token, the "(" matching the last ")" opens the
            // argument list just read. Parsing restarts there, so "(1) + 2" is read as the first
            // argument.
            for (size_t i = m_Pos; i-- > start;) {
                const Token& t = m_Toks[i];
                if (t.kind == Tok::Op && t.text == u")")
                    ++depth;
                else if (t.kind == Tok::Op && t.text == u"(" && --depth == 0) {
                    open = i;
                    break;
                }
            }
            // The names read in that list are read again.
            m_Scope->uses.resize(m_LastArgsMark);
            // Clearing the list destroys those NameExprs, so their entries in uses must already be
            // gone before resolution runs.
            args->clear();
            *parens = false;
            m_Pos = open;
        }
        // Without parentheses, empty positions become MissingExpr, so "Foo , 2" passes a missing
        // first argument.
        do {
            if (IsOp(u",") || AtStatementEnd())
                args->push_back(std::make_unique<MissingExpr>());
            else
                args->push_back(ParseExpr());
        } while (AcceptOp(u","));
    } else if (hadParens && args->size() > 1) {
        // "Foo(1, 2)" as a statement is refused; that form needs Call.
        SyntaxError(line, QStringLiteral("Cannot use parentheses when calling a Sub"), 1044);
    } else if (hadParens && args->size() == 1) {
        // "Foo(x)": x in parentheses, passed by value.
        auto paren = std::make_unique<ParenExpr>();
        paren->line = line;
        paren->inner = std::move((*args)[0]);
        (*args)[0] = std::move(paren);
    }
    auto s = std::make_unique<CallStmt>();
    s->call = std::move(target);
    return s;
}

// Levels from the lowest precedence: Imp, Eqv, Xor, Or, And, (Not), comparison, &, + -, Mod, \, * /.
ExprPtr Parser::ParseExpr()
{
    Enter();
    ExprPtr e = ParseBinaryLevel(0);
    Leave();
    return e;
}

// Each level reads operands from the next tighter level and joins them left to right, so "a - b -
// c" is (a - b) - c. Past the last level comes ParseUnary, and the empty level is where Not is
// read.
ExprPtr Parser::ParseBinaryLevel(int level)
{
    struct OpInfo {
        const char16_t* text;
        bool keyword;
        BinOp op;
    };
    static const std::vector<std::vector<OpInfo>> levels = {
        {{u"imp", true, BinOp::Imp}},
        {{u"eqv", true, BinOp::Eqv}},
        {{u"xor", true, BinOp::Xor}},
        {{u"or", true, BinOp::Or}},
        {{u"and", true, BinOp::And}},
        {},  // Not
        {{u"=", false, BinOp::Eq},
         {u"<>", false, BinOp::Ne},
         {u"<", false, BinOp::Lt},
         {u">", false, BinOp::Gt},
         {u"<=", false, BinOp::Le},
         {u">=", false, BinOp::Ge},
         {u"is", true, BinOp::Is}},
        {{u"&", false, BinOp::Concat}},
        {{u"+", false, BinOp::Add}, {u"-", false, BinOp::Sub}},
        {{u"mod", true, BinOp::Mod}},
        {{u"\\", false, BinOp::IntDiv}},
        {{u"*", false, BinOp::Mul}, {u"/", false, BinOp::Div}},
    };
    if (level == int(levels.size()))
        return ParseUnary();
    // Not binds looser than comparison: "Not a = b" is Not (a = b), while "Not a And b" is (Not a)
    // And b.
    if (levels[size_t(level)].empty())
        return ParseNot();
    ExprPtr left = ParseBinaryLevel(level + 1);
    for (;;) {
        const OpInfo* found = nullptr;
        for (const OpInfo& op : levels[size_t(level)]) {
            // Keyword operators match identifiers by their lower-case key; symbols match operator
            // tokens.
            if (op.keyword ? IsKw(op.text) : IsOp(op.text)) {
                found = &op;
                break;
            }
        }
        if (!found)
            return left;
        const int line = Line();
        ++m_Pos;
        auto b = std::make_unique<BinaryExpr>();
        b->line = line;
        b->op = found->op;
        b->left = std::move(left);
        Enter();
        b->right = ParseBinaryLevel(level + 1);
        Leave();
        left = std::move(b);
    }
}

ExprPtr Parser::ParseNot()
{
    if (IsKw(u"not")) {
        const int line = Line();
        ++m_Pos;
        auto u = std::make_unique<UnaryExpr>();
        u->line = line;
        u->op = UnOp::Not;
        Enter();
        u->operand = ParseNot();
        Leave();
        return u;
    }
    // Level 6 is comparison, the level just below Not.
    return ParseBinaryLevel(6);
}

// A sign binds tighter than * and / but looser than ^, so "-2 ^ 2" is -(2 ^ 2), giving -4.
ExprPtr Parser::ParseUnary()
{
    if (IsOp(u"-") || IsOp(u"+")) {
        const int line = Line();
        const bool neg = IsOp(u"-");
        ++m_Pos;
        auto u = std::make_unique<UnaryExpr>();
        u->line = line;
        u->op = neg ? UnOp::Neg : UnOp::Plus;
        Enter();
        u->operand = ParseUnary();
        Leave();
        return u;
    }
    return ParsePower();
}

// ^ is left-associative: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2, giving 64.
ExprPtr Parser::ParsePower()
{
    ExprPtr left = ParsePrimary();
    while (IsOp(u"^")) {
        const int line = Line();
        ++m_Pos;
        auto b = std::make_unique<BinaryExpr>();
        b->line = line;
        b->op = BinOp::Pow;
        b->left = std::move(left);
        Enter();
        // One sign is allowed right after ^, as in "2 ^ -1". Its operand is a primary, so "2 ^ -1
        // * 3" is (2 ^ -1) * 3.
        if (IsOp(u"-") || IsOp(u"+")) {
            const bool neg = IsOp(u"-");
            ++m_Pos;
            auto u = std::make_unique<UnaryExpr>();
            u->line = line;
            u->op = neg ? UnOp::Neg : UnOp::Plus;
            u->operand = ParsePrimary();
            b->right = std::move(u);
        } else {
            b->right = ParsePrimary();
        }
        Leave();
        left = std::move(b);
    }
    return left;
}

ExprPtr Parser::ParsePrimary()
{
    const Token& t = Peek();
    const int line = t.line;
    if (t.kind == Tok::Number || t.kind == Tok::String) {
        ++m_Pos;
        auto c = std::make_unique<ConstExpr>();
        c->line = line;
        if (t.kind == Tok::Number)
            c->value = t.value;
        else
            c->value.SetString(t.text);
        return c;
    }
    // A parenthesized expression may be followed by members or arguments, as in "(x).Name".
    if (AcceptOp(u"(")) {
        auto p = std::make_unique<ParenExpr>();
        p->line = line;
        p->inner = ParseExpr();
        ExpectOp(u")");
        return ParsePostfix(std::move(p));
    }
    if (t.kind == Tok::Ident) {
        auto literal = [&](auto set) {
            ++m_Pos;
            auto c = std::make_unique<ConstExpr>();
            c->line = line;
            set(c->value);
            return c;
        };
        if (t.key == u"true" || t.key == u"false") {
            const bool v = t.key == u"true";
            return literal([v](Value& x) { x.SetBool(v); });
        }
        // Empty leaves the Value as default-constructed.
        if (t.key == u"empty")
            return literal([](Value&) {});
        if (t.key == u"null")
            return literal([](Value& x) { x.SetNull(); });
        if (t.key == u"nothing")
            return literal([](Value& x) { x.SetObject(nullptr); });
        // Only the class name is read here; the class itself is looked up when Parse finishes.
        if (t.key == u"new") {
            ++m_Pos;
            auto n = std::make_unique<NewExpr>();
            n->line = line;
            n->className = ExpectName();
            m_News.push_back(n.get());
            return n;
        }
        return ParsePostfix(nullptr);
    }
    // A leading "." is a member of the With object.
    if (IsOp(u"."))
        return ParsePostfix(nullptr);
    SyntaxError(line, QStringLiteral("Expected expression"), 1002);
}

// Reads arguments up to the closing ")". A position with nothing in it becomes a MissingExpr: "f(,
// 1)" gives a missing first argument, while "f()" gives no arguments at all.
void Parser::ParseArgs(ExprList& args)
{
    if (AcceptOp(u")"))
        return;
    for (;;) {
        if (IsOp(u",") || IsOp(u")"))
            args.push_back(std::make_unique<MissingExpr>());
        else
            args.push_back(ParseExpr());
        if (AcceptOp(u")"))
            return;
        ExpectOp(u",");
    }
}

// A name and its ".member" and "(arguments)" parts; base, when given, is an
// expression already read ("(x).Member").
ExprPtr Parser::ParsePostfix(ExprPtr base)
{
    Enter();
    ExprPtr e = std::move(base);
    if (!e && IsOp(u".")) {
        // ".Member" inside With: the member of the With block's object.
        if (m_WithNames.empty())
            SyntaxError(Line(), QStringLiteral("Invalid or unqualified reference"), 1053);
        e = NewName(m_WithNames.back(), Line());
    } else if (!e && IsKw(u"me")) {
        auto me = std::make_unique<MeExpr>();
        me->line = Line();
        ++m_Pos;
        // Me is allowed inside class procedures and while a class body is being read.
        if (!m_Scope->cls && !m_Class)
            SyntaxError(me->line, QStringLiteral("Invalid use of 'Me' keyword"), 1048);
        e = std::move(me);
    }
    if (!e) {
        const int line = Line();
        const QString name = ExpectName();
        auto n = NewName(name, line);
        if (AcceptOp(u"(")) {
            n->hasParens = true;
            // mark is the number of uses before this argument list; ParseSimple uses it to forget
            // the list's names when it reads them again.
            const size_t mark = m_Scope->uses.size();
            ParseArgs(n->args);
            m_LastArgsMark = mark;
        }
        e = std::move(n);
    }
    for (;;) {
        if (IsOp(u".")) {
            const int line = Line();
            ++m_Pos;
            const Token& t = Next();
            if (t.kind != Tok::Ident)
                SyntaxError(line, QStringLiteral("Expected identifier"), 1010);
            auto m = std::make_unique<MemberExpr>();
            m->line = line;
            m->object = std::move(e);
            m->name = t.text;
            if (AcceptOp(u"(")) {
                m->hasParens = true;
                const size_t mark = m_Scope->uses.size();
                ParseArgs(m->args);
                m_LastArgsMark = mark;
            }
            e = std::move(m);
            continue;
        }
        if (IsOp(u"(")) {
            // A further argument list applies to the value so far: its default member or element.
            const int line = Line();
            ++m_Pos;
            // The MemberExpr has no name, so "a(1)(2)" applies (2) to the value of a(1).
            auto m = std::make_unique<MemberExpr>();
            m->line = line;
            m->object = std::move(e);
            m->hasParens = true;
            const size_t mark = m_Scope->uses.size();
            ParseArgs(m->args);
            m_LastArgsMark = mark;
            e = std::move(m);
            continue;
        }
        break;
    }
    Leave();
    return e;
}

void Parser::ResolveScope(Scope& scope)
{
    // Uses may grow while resolving (implicit declarations add none), so iterate by index.
    for (size_t i = 0; i < scope.uses.size(); ++i)
        Resolve(*scope.uses[i], scope);
    // The scope an Execute text runs in belongs to a procedure that is already running. Its names
    // go into the Program in Parse instead of into that Proc.
    if (scope.proc && &scope != &m_Local) {
        scope.proc->slotCount = scope.next;
        scope.proc->localNames = scope.variables;
        scope.proc->localConstants = scope.constants;
    }
}

// Binds a name by checking, in order: Err, the procedure's locals, its constants, the function's
// own name, class members, procedures, globals, top-level constants, built-in functions and
// built-in constants. A name found nowhere is declared, unless Option Explicit is on.
void Parser::Resolve(NameExpr& n, Scope& scope)
{
    const QString key = n.name.toLower();
    if (key == u"err") {
        n.kind = NameExpr::Kind::Err;
        return;
    }
    if (scope.proc) {
        if (auto it = scope.variables.find(key); it != scope.variables.end()) {
            n.kind = NameExpr::Kind::Local;
            n.index = it.value();
            return;
        }
        if (auto it = scope.constants.find(key); it != scope.constants.end()) {
            n.kind = NameExpr::Kind::Const;
            n.constant = it.value();
            return;
        }
        // Inside Function F, "F = 5" writes slot 0, the result. "F(1)", with parentheses, goes on
        // and is bound as a call.
        if (scope.proc->isFunction && key == scope.proc->name.toLower() && !n.hasParens) {
            n.kind = NameExpr::Kind::Local;
            n.index = 0;
            return;
        }
    }
    if (ClassDef* cls = scope.cls) {
        if (auto it = cls->memberIndex.find(key); it != cls->memberIndex.end()) {
            const ClassMember& member = cls->members[size_t(it.value())];
            // A field is bound by its field number; any other member is bound by its member index.
            if (member.field >= 0) {
                n.kind = NameExpr::Kind::Field;
                n.index = member.field;
            } else {
                n.kind = NameExpr::Kind::MeMember;
                n.index = it.value();
            }
            return;
        }
    }
    // A procedure first: one that ExecuteGlobal defined takes over a name used as a variable of nothing.
    if (Proc* proc = m_Procs.value(key)) {
        n.kind = NameExpr::Kind::ProcCall;
        n.proc = proc;
        return;
    }
    if (auto it = m_Top.variables.find(key); it != m_Top.variables.end()) {
        n.kind = NameExpr::Kind::Global;
        n.index = it.value();
        return;
    }
    if (auto it = m_Top.constants.find(key); it != m_Top.constants.end()) {
        n.kind = NameExpr::Kind::Const;
        n.constant = it.value();
        return;
    }
    if (const Builtin* builtin = FindBuiltin(key)) {
        // Built-in argument counts are checked at compile time. A built-in with maxArgs 1 used
        // with two arguments fails the whole text, and a negative maxArgs means no upper limit.
        if ((int(n.args.size()) < builtin->minArgs) || (builtin->maxArgs >= 0 && int(n.args.size()) > builtin->maxArgs))
            SyntaxError(n.line, QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(n.name),
                        ErrArgCount);
        n.kind = NameExpr::Kind::BuiltinCall;
        n.builtin = builtin;
        return;
    }
    Value constant;
    if (FindConstant(key, constant)) {
        n.kind = NameExpr::Kind::Const;
        n.constant = constant;
        return;
    }
    // Under Option Explicit the name is left Undefined instead of being declared.
    if (m_Program.optionExplicit) {
        n.kind = NameExpr::Kind::Undefined;
        return;
    }
    // An undeclared name is a new variable of the scope it is used in.
    Scope* saved = m_Scope;
    // The use's own scope is made current so Declare adds the name there: a procedure gets a new
    // local, the top level a new global. Each such name is listed in implicitNames.
    m_Scope = &scope;
    n.index = Declare(n.name, n.line);
    m_Scope = saved;
    n.kind = scope.proc ? NameExpr::Kind::Local : NameExpr::Kind::Global;
    m_Program.implicitNames.push_back(&n);
}

} // namespace

// Compiles a whole program in its own fresh environment. As no Execute text is involved,
// procedures and classes may not reuse global variable names.
std::unique_ptr<Program> Compile(const QString& text)
{
    auto program = std::make_unique<Program>();
    Parser parser(text, *program, program->env, nullptr);
    parser.Parse(false);
    return program;
}

// Compiles an Execute, ExecuteGlobal or Eval text against env, inside frame's procedure when a
// frame is given; expression selects the Eval form.
std::unique_ptr<Program> CompileText(const QString& text, Environment& env, Frame* frame, bool expression)
{
    auto program = std::make_unique<Program>();
    // The environment changes only when the whole text compiles.
    Environment grown = env;
    Parser parser(text, *program, grown, frame);
    parser.Parse(expression);
    env = std::move(grown);
    return program;
}

} // namespace vbs
