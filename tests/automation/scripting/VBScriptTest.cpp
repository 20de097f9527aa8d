/*
 * Tests a VBScript engine through RunVBScript, which either runs a text or only compiles it,
 * depending on its second argument. Result runs one text and turns the outcome into a single
 * string: the global r as "<TypeName> <text>", or the error description behind a "syntax: " or
 * "error: " prefix. RunTable compares a table of such strings. The tests cover Variant type
 * promotion, comparison and logic, blocks, procedures, built-ins and On Error. They also cover
 * syntax errors found by compiling alone, nesting limits, a registered automation test object, odd
 * characters and a megabyte of statements.
 */
#include "platform/scripting/VBScriptEngine.h"
#include "tests/support/ScriptTestObject.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Runs text and gives the global variable r as "<TypeName> <text>", or the error.
QString Result(const QString& text)
{
    ScriptError error;
    QString shown;
    // Passing false runs the text as well as compiling it; "r" names the global whose type and
    // value are written into shown.
    const HRESULT hr = RunVBScript(text, false, error, QStringLiteral("r"), &shown);
    // A compile failure gets its own prefix, so a table can tell a text that never ran from one
    // that failed while running.
    if (hr == OLESCRIPT_E_SYNTAX)
        return QStringLiteral("syntax: ") + error.description;
    // Any other failed HRESULT is a runtime error; for example "r = 1 / 0" becomes "error: Runtime
    // error 11: Division by zero".
    if (FAILED(hr))
        return QStringLiteral("error: ") + error.description;
    // On success shown holds the type name, a space and the text, so Null and Empty come out as
    // "Null " and "Empty " with nothing after the space.
    return shown;
}

// One table row: a UTF-8 script and the exact string Result must give for it.
struct Case {
    const char* text;
    const char* expected;
};

void RunTable(const std::vector<Case>& cases)
{
    // EXPECT_EQ rather than ASSERT lets every row run after a failure, and streaming c.text names
    // the script that failed.
    for (const Case& c : cases)
        EXPECT_EQ(Result(QString::fromUtf8(c.text)).toStdString(), std::string(c.expected)) << c.text;
}

TEST(VBScript, ArithmeticAndVariantTypes)
{
    RunTable({
        {"r = 1 + 2", "Integer 3"},
        {"r = 32767 + 1", "Long 32768"},
        {"r = 2147483647 + 1", "Double 2147483648"},
        {"r = 7 / 2", "Double 3.5"},
        {"r = 7 \\ 2", "Integer 3"},
        {"r = -7 \\ 2", "Integer -3"},
        {"r = 7.6 \\ 2", "Long 4"},
        {"r = 7 Mod 3", "Integer 1"},
        {"r = -7 Mod 3", "Integer -1"},
        {"r = 8.5 Mod 3", "Long 2"},
        {"r = 2 ^ 10", "Double 1024"},
        {"r = -2 ^ 2", "Double -4"},
        {"r = 2 + 3 * 4", "Integer 14"},
        {"r = (2 + 3) * 4", "Integer 20"},
        {"r = 10 - 2 - 3", "Integer 5"},
        {"r = 0.1 + 0.2", "Double 0.3"},
        {"r = 1 / 3", "Double 0.333333333333333"},
        {"r = \"3\" + 4", "Double 7"},
        {"r = \"3\" + \"4\"", "String 34"},
        {"r = \"a\" & 1 & True", "String a1True"},
        {"r = Null & \"x\"", "String x"},
        {"r = 1 + Null", "Null "},
        {"r = Empty + 1", "Integer 1"},
        {"r = True + 1", "Integer 0"},
        {"r = &HFF", "Integer 255"},
        {"r = &HFFFF", "Integer -1"},
        {"r = &H10000", "Long 65536"},
        {"r = 1E3", "Double 1000"},
        {"r = 1 / 0", "error: Runtime error 11: Division by zero"},
        {"r = 5 \\ 0", "error: Runtime error 11: Division by zero"},
        {"r = \"abc\" * 2", "error: Runtime error 13: Type mismatch"},
        {"r = CInt(40000)", "error: Runtime error 6: Overflow"},
    });
}

// Text compares by exact character, so "a" = "A" is False, while Empty equals both 0 and "" and
// Null stays Null. And, Or and Xor work bit by bit on numbers: 12 And 10 is 1100 And 1010 = 1000,
// or 8. Not 1 = 2 is Not (1 = 2), since = binds before Not.
TEST(VBScript, ComparisonAndLogic)
{
    RunTable({
        {"r = 1 < 2", "Boolean True"},
        {"r = \"a\" < \"b\"", "Boolean True"},
        {"r = \"a\" = \"A\"", "Boolean False"},
        {"r = 1 = 1.0", "Boolean True"},
        {"r = 5 < \"4\"", "Boolean True"},  // a number is less than any text
        {"r = Empty = 0", "Boolean True"},
        {"r = Empty = \"\"", "Boolean True"},
        {"r = Null = Null", "Null "},
        {"r = Not True", "Boolean False"},
        {"r = Not 0", "Integer -1"},
        {"r = True And False", "Boolean False"},
        {"r = 12 And 10", "Integer 8"},
        {"r = 12 Or 3", "Integer 15"},
        {"r = 5 Xor 3", "Integer 6"},
        {"r = True Eqv True", "Boolean True"},
        {"r = False Imp False", "Boolean True"},
        {"r = 1 < 2 And 3 > 2", "Boolean True"},
        {"r = Not 1 = 2", "Boolean True"},
        {"Set a = Nothing : r = a Is Nothing", "Boolean True"},
    });
}

// In the single-line If both statements after Then belong to it, so False leaves r Empty. For 1 To
// 0 never enters the body and leaves i at 1, giving "|1". Step 0.25 from 0 to 1 runs for 0, 0.25,
// 0.5, 0.75 and 1, five times. Exit For leaves i at 4, names ignore case, and assigning to a Const
// is error 501.
TEST(VBScript, StatementsAndBlocks)
{
    RunTable({
        {"Dim x : x = 3 : If x > 2 Then r = \"big\" Else r = \"small\"", "String big"},
        {"x = 1\nIf x = 0 Then\n r = 0\nElseIf x = 1 Then\n r = 1\nElse\n r = 2\nEnd If", "Integer 1"},
        {"If False Then r = 1 : r = 2", "Empty "},
        {"Select Case 3\nCase 1, 2\n r = \"low\"\nCase 3, 4\n r = \"mid\"\nCase Else\n r = \"high\"\nEnd Select", "String mid"},
        {"Select Case \"z\"\nCase \"a\"\n r = 1\nCase Else\n r = 9\nEnd Select", "Integer 9"},
        {"For i = 1 To 10 : r = r + i : Next", "Integer 55"},
        {"For i = 10 To 1 Step -3\n r = r & i & \",\"\nNext", "String 10,7,4,1,"},
        {"For i = 1 To 0 : r = 1 : Next : r = r & \"|\" & i", "String |1"},
        {"For i = 0 To 1 Step 0.25 : r = r + 1 : Next", "Integer 5"},
        {"For i = 1 To 10\n If i = 4 Then Exit For\nNext\nr = i", "Integer 4"},
        {"For Each v In Array(1, 2, 3) : r = r + v : Next", "Integer 6"},
        {"Dim m(1, 1) : m(0, 0) = 1 : m(1, 1) = 4 : For Each v In m : r = r + v : Next", "Integer 5"},
        {"Do While r < 5 : r = r + 2 : Loop", "Integer 6"},
        {"Do Until r >= 5 : r = r + 2 : Loop", "Integer 6"},
        {"Do : r = r + 1 : Loop While r < 0", "Integer 1"},
        {"Do : r = r + 1 : Loop Until r = 3", "Integer 3"},
        {"Do\n r = r + 1\n If r = 7 Then Exit Do\nLoop", "Integer 7"},
        {"While r < 3 : r = r + 1 : Wend", "Integer 3"},
        {"r = 1 + _\n  2", "Integer 3"},
        {"DIM X : x = 5 : R = X", "Integer 5"},
        {"r = 1 ' a comment\nRem another\n", "Integer 1"},
        {"Const K = 10, S = \"s\" : r = K & S", "String 10s"},
        {"Const N = -5 : r = N", "Integer -5"},
        {"Const K = 1 : K = 2", "error: Runtime error 501: Illegal assignment: 'K'"},
    });
}

// Arguments pass by reference unless ByVal or extra parentheses make a copy; Call Inc(r) still
// passes r itself. In Add (2) + 1, 3 the first argument is the expression 3, so r is 6. The script
// that runs S alone expects "" rather than "Empty ", since S's r is a local and no global r is
// made. 10! = 3628800 is past the Integer range, so Fact returns a Long.
TEST(VBScript, ProceduresAndArguments)
{
    RunTable({
        {"Function Sq(x)\n Sq = x * x\nEnd Function\nr = Sq(7)", "Integer 49"},
        {"r = Fact(10)\nFunction Fact(n)\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function", "Long 3628800"},
        {"Sub Inc(v)\n v = v + 1\nEnd Sub\nr = 1 : Inc r : Inc r", "Integer 3"},
        {"Sub Inc(ByVal v)\n v = v + 1\nEnd Sub\nr = 1 : Inc r", "Integer 1"},
        {"Sub Inc(v)\n v = v + 1\nEnd Sub\nr = 1 : Inc (r)", "Integer 1"},  // parentheses pass a copy
        {"Sub Inc(v)\n v = v + 1\nEnd Sub\nr = 1 : Call Inc(r)", "Integer 2"},
        {"Dim r\nSub Add(a, b)\n r = a + b\nEnd Sub\nAdd 2, 3", "Integer 5"},
        {"Dim r\nSub Add(a, b)\n r = a + b\nEnd Sub\nAdd (2) + 1, 3", "Integer 6"},
        {"Dim r\nSub S()\n r = 1\n Exit Sub\n r = 2\nEnd Sub\nS", "Integer 1"},
        {"Sub S()\n r = 1\nEnd Sub\nS", ""},  // undeclared in a procedure: a local
        {"Function F()\n F = 1\n Exit Function\n F = 2\nEnd Function\nr = F()", "Integer 1"},
        {"Sub S()\n Dim r\n r = 5\nEnd Sub\nr = 1 : S", "Integer 1"},  // a local hides the global
        {"Sub S()\n r = 5\nEnd Sub\nDim r : S", "Integer 5"},
        {"Function F(a)\nEnd Function\nr = F(1, 2)", "error: Runtime error 450: Wrong number of arguments or invalid property assignment: 'F'"},
        {"Function F(n)\n F = F(n + 1)\nEnd Function\nr = F(1)", "error: Runtime error 28: Out of stack space"},
    });
}

// Dim a(2) holds indexes 0 to 2, so UBound is 2 and a(3) is out of range. ReDim without Preserve
// empties the elements, Split("") gives an empty array with UBound -1, and assigning an array
// copies it. CInt rounds halves to even, so 2.5, 3.5 and -2.5 give 2, 4 and -2, and CLng(1234.5)
// gives 1234. Int(-2.5) floors to -3 while Fix truncates to -2, and month 13 in DateSerial rolls
// into the next year.
TEST(VBScript, ArraysAndBuiltIns)
{
    RunTable({
        {"Dim a(2) : a(0) = \"x\" : a(2) = \"z\" : r = UBound(a) & LBound(a) & a(0) & a(2)", "String 20xz"},
        {"Dim a() : ReDim a(3) : a(3) = 1 : ReDim Preserve a(5) : r = UBound(a) & a(3)", "String 51"},
        {"ReDim a(2) : a(1) = 1 : ReDim a(2) : r = IsEmpty(a(1))", "Boolean True"},
        {"Dim a(2) : r = a(3)", "error: Runtime error 9: Subscript out of range"},
        {"a = Array(1, 2) : b = a : b(0) = 9 : r = a(0)", "Integer 1"},  // arrays copy on assignment
        {"r = Join(Split(\"a,b,,c\", \",\"), \"-\")", "String a-b--c"},
        {"r = UBound(Split(\"\"))", "Long -1"},
        {"r = Split(\"a b c\")(1)", "String b"},
        {"r = Len(\"hello\") & Left(\"hello\", 2) & Right(\"hello\", 2) & Mid(\"hello\", 2, 3) & Mid(\"hello\", 4)", "String 5heloelllo"},
        {"r = InStr(\"hello\", \"l\") & InStr(4, \"hello\", \"l\") & InStr(\"hello\", \"z\") & InStrRev(\"hello\", \"l\")", "String 3404"},
        {"r = Replace(\"a-b-c\", \"-\", \"+\")", "String a+b+c"},
        {"r = UCase(\"ab\") & LCase(\"CD\") & \"[\" & Trim(\"  x  \") & \"]\"", "String ABcd[x]"},
        {"r = CStr(1.5) & \"|\" & CStr(True) & \"|\" & CStr(100000)", "String 1.5|True|100000"},
        {"r = CInt(2.5) & CInt(3.5) & CInt(-2.5) & CLng(1234.5)", "String 24-21234"},
        {"r = Round(2.5) & Round(3.5) & Round(2.567, 2)", "String 242.57"},
        {"r = CDbl(\"1.25\") * 2", "Double 2.5"},
        {"r = CBool(\"True\") And CBool(1)", "Boolean True"},
        {"r = IsNumeric(\"12.5\") & IsNumeric(\"abc\") & IsNumeric(\" 7 \") & IsEmpty(x)", "String TrueFalseTrueTrue"},
        {"r = Abs(-3) & Abs(-2.5) & Int(-2.5) & Fix(-2.5) & Sqr(16)", "String 32.5-3-24"},
        {"r = TypeName(1) & TypeName(1.5) & TypeName(\"\") & TypeName(Array()) & TypeName(Nothing)", "String IntegerDoubleStringVariant()Nothing"},
        {"r = VarType(\"x\")", "Integer 8"},
        {"r = Chr(65) & Asc(\"a\") & Space(2) & String(3, \"z\") & StrReverse(\"abc\")", "String A97  zzzcba"},
        {"r = Year(#2/29/2024#) & \"-\" & Month(#2/29/2024#) & \"-\" & Day(#2/29/2024#)", "String 2024-2-29"},
        {"r = CStr(DateSerial(2024, 13, 1))", "String 1/1/2025"},
        {"r = Year(Now) > 2000", "Boolean True"},
        {"r = Hex(255) & Oct(8)", "String FF10"},
        {"r = vbCrLf = Chr(13) & Chr(10)", "Boolean True"},
    });
}

// In r = b = c the first = assigns and the second compares, and F and F() both call the function,
// giving 5 + 5.
TEST(VBScript, CommonIdioms)
{
    RunTable({
        {"arr = Array(\"a\", \"b\")\nFor i = LBound(arr) To UBound(arr)\n r = r & arr(i)\nNext i", "String ab"},
        {"x = 3\nIf Not IsEmpty(x) And x > 0 Then : r = \"yes\" : End If", "String yes"},
        {"r = \"Value: \" & 1.5 * 2", "String Value: 3"},
        {"x = 7\nSelect Case True\nCase x > 5\n r = \"big\"\nCase Else\n r = \"small\"\nEnd Select", "String big"},
        {"done = False\nDo While Not done\n n = n + 1\n done = n >= 3\nLoop\nr = n", "Integer 3"},
        {"r = -1 * -2", "Integer 2"},
        {"b = 1 : c = 1 : r = b = c", "Boolean True"},
        {"r = \"say \"\"hi\"\"\"", "String say \"hi\""},
        {"Function F\n F = 5\nEnd Function\nr = F + F()", "Integer 10"},
        {"Dim i, j_2 : j_2 = 4 : r = j_2 ' trailing comment", "Integer 4"},
        {"r = 1 : r = r + _\n 2 ' comment after continuation", "Integer 3"},
        {"Public r\nPrivate Function Twice(ByVal x) : Twice = x * 2 : End Function\nr = Twice(4)", "Integer 8"},
        {"r = Len(CStr(Now)) > 8", "Boolean True"},
        {"r = Mid(\"abc\", 5) & \"|\" & Left(\"abc\", 10)", "String |abc"},
        {"r = 5 : r = r \\ 2 * 2", "Integer 1"},  // 5 \\ (2 * 2): the product binds tighter
        {"r = 2 + 3 & 4", "String 54"},          // + binds tighter than &
    });
}

// Under On Error Resume Next, the error inside Bad ends Bad before r is set, and running resumes
// after the call, so r is "" & 11. On Error GoTo 0 and Err.Clear both reset Err.Number to 0, and
// Err alone reads as its Number, a Long. Without On Error, Err.Raise 5 surfaces as a runtime error
// from Result.
TEST(VBScript, ErrorsAndOnError)
{
    RunTable({
        {"On Error Resume Next\nr = 1 / 0\nr = Err.Number & \":\" & Err.Description", "String 11:Division by zero"},
        {"On Error Resume Next\nx = 1 / 0\nErr.Clear\nr = Err.Number", "Long 0"},
        {"On Error Resume Next\nErr.Raise 1000, \"me\", \"mine\"\nr = Err.Number & Err.Source & Err.Description", "String 1000memine"},
        {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = Err.Number", "Long 0"},
        {"On Error Resume Next\nx = 1 / 0\nr = Err", "Long 11"},
        {"Sub Bad()\n x = 1 / 0\n r = \"not here\"\nEnd Sub\nOn Error Resume Next\nBad\nr = r & Err.Number", "String 11"},
        {"Err.Raise 5", "error: Runtime error 5: Invalid procedure call or argument"},
        {"Option Explicit\nDim a, r\na = 1\nr = b", "error: Runtime error 500: Variable is undefined: 'b'"},
        {"Option Explicit\nDim r\nr = 2", "Integer 2"},
        {"Set o = Nothing : x = o.Foo", "error: Runtime error 91: Object variable not set: 'Foo'"},
        {"x = 5 : x.Foo", "error: Runtime error 424: Object required: 'Foo'"},
        {"Set x = 5", "error: Runtime error 424: Object required: 'x'"},
        {"r = CreateObject(\"No.Such.Thing\")", "error: Runtime error 429: ActiveX component can't create object: 'No.Such.Thing'"},
    });
}

TEST(VBScript, SyntaxErrorsAreFoundByCompilingAlone)
{
    // Every text here must be refused at compile time with OLESCRIPT_E_SYNTAX.
    const char* const texts[] = {
        "If x Then\nr = 1",                // no End If
        "For i = 1 To 3\nr = i",           // no Next
        "x = (1 + 2",
        "x = \"open",
        "Sub S()\nSub T()\nEnd Sub\nEnd Sub",
        "x = 1 +",
        "Foo(1, 2)",                       // parentheses around a Sub's arguments
        "Exit Sub",
        "Dim 1x",
        "r = Len(1, 2)",
        "x = 1 $ 2",
        "Option Explicit\nOption Explicit",
    };
    for (const char* text : texts) {
        ScriptError error;
        // Passing true compiles without running, so any failure here comes from the compile step.
        EXPECT_EQ(RunVBScript(QString::fromUtf8(text), true, error), OLESCRIPT_E_SYNTAX) << text;
        // A syntax failure must also carry a description.
        EXPECT_FALSE(error.description.isEmpty());
    }
    // Compiling runs nothing.
    ScriptError error;
    // Division by zero only fails when run, so compiling it alone succeeds.
    EXPECT_EQ(RunVBScript(QStringLiteral("x = 1 / 0"), true, error), S_OK);
    // A call whose first argument starts with a parenthesis is read again from there, names included.
    EXPECT_EQ(RunVBScript(QStringLiteral("Dim a(3)\nFor i = 0 To 3 : a(i) & i * 2 : Next"), true, error), S_OK);
    // Lines are counted from 0, continuations included.
    EXPECT_EQ(RunVBScript(QStringLiteral("x = 1 _\n + 2\n\ny = (\n"), true, error), OLESCRIPT_E_SYNTAX);
    EXPECT_EQ(error.line, 3u);
}

// Each of four constructs nested 5000 or 100000 deep must be refused by the compiler with a syntax
// error, while 50 levels of parentheses still run.
TEST(VBScript, NestingIsLimited)
{
    QString deep;
    // 5000 If blocks, each opened inside the last.
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("If True Then\n");
    ScriptError error;
    EXPECT_EQ(RunVBScript(deep, true, error), OLESCRIPT_E_SYNTAX);
    // 100000 nested parentheses around a single 1.
    const QString parens = QStringLiteral("x = ") + QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_EQ(RunVBScript(parens, true, error), OLESCRIPT_E_SYNTAX);
    // 100000 chained Not operators.
    const QString nots = QStringLiteral("x = ") + QStringLiteral("Not ").repeated(100000) + u'1';
    EXPECT_EQ(RunVBScript(nots, true, error), OLESCRIPT_E_SYNTAX);
    // 100000 chained unary minus signs.
    const QString negs = QStringLiteral("x = ") + QString(100000, u'-') + u'1';
    EXPECT_EQ(RunVBScript(negs, true, error), OLESCRIPT_E_SYNTAX);
    // Moderate nesting is fine.
    EXPECT_EQ(Result(QStringLiteral("r = ") + QString(50, u'(') + u'1' + QString(50, u')')), QStringLiteral("Integer 1"));
}

TEST(VBScript, DrivesAutomationObjects)
{
    // Registration lets the scripts below make the test document with
    // CreateObject("TarvelinTest.Document").
    tvtest::ScriptTestDocument::Register();
    // Resetting the shared state keeps the opened list and values from earlier tests out of the
    // checks below.
    tvtest::ScriptTestDocument::Shared() = {};
    // The script sets a property and calls a method both as a statement and through Call. It then
    // passes v to GetAddinSettingsAsString, which fills it with "value", so r is "value" & 3.
    EXPECT_EQ(Result(QStringLiteral(R"(
Set doc = CreateObject("TarvelinTest.Document")
doc.VisualizationMode = 3
doc.OpenDocument "a.tvl"
Call doc.OpenDocument("b" & doc.VisualizationMode)
doc.SetAddinSettingsAsString "p", "k", "value"
v = ""
doc.GetAddinSettingsAsString "p", "k", v
r = v & doc.VisualizationMode
)")),
              QStringLiteral("String value3"));
    // The shared state records both opened names in call order, the second built as "b" & 3.
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().opened, (QStringList{QStringLiteral("a.tvl"), QStringLiteral("b3")}));
    EXPECT_EQ(tvtest::ScriptTestDocument::Shared().values[4], 3);

    // The error strings carry the member's name for an unknown member (438), a missing argument
    // (450) and a string given for a numeric property (13). A method's own failure description
    // reaches both Result and Err.Description. Reading the object without Set is error 438 with no
    // name.
    RunTable({
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.NoSuchMember", "error: Runtime error 438: Object doesn't support this property or method: 'NoSuchMember'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.OpenDocument", "error: Runtime error 450: Wrong number of arguments or invalid property assignment: 'OpenDocument'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.VisualizationMode = \"abc\"", "error: Runtime error 13: Type mismatch: 'VisualizationMode'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.CloseActiveDocument", "error: Runtime error -2147467259: no document is open"},
        {"On Error Resume Next\nSet d = CreateObject(\"TarvelinTest.Document\")\nd.CloseActiveDocument\nr = Err.Description", "String no document is open"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : r = TypeName(d)", "String IApplicationDocument"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : x = d", "error: Runtime error 438: Object doesn't support this property or method"},
    });
}

TEST(VBScript, OddTexts)
{
    // NUL characters, lone surrogates and other characters outside the language.
    EXPECT_EQ(Result(QStringLiteral("r = \"a") + QChar(0) + QStringLiteral("b\"")), QStringLiteral("String a") + QChar(0) + u'b');
    // A lone surrogate inside a string literal is kept as is.
    EXPECT_EQ(Result(QStringLiteral("r = \"") + QChar(0xD800) + u'"'), QStringLiteral("String ") + QChar(0xD800));
    // Outside a literal, the same surrogate is a syntax error.
    EXPECT_TRUE(Result(QStringLiteral("r = 1") + QChar(0xD800)).startsWith(QStringLiteral("syntax:")));
    // A NUL outside a literal is also a syntax error.
    EXPECT_TRUE(Result(QStringLiteral("r = 1") + QChar(0)).startsWith(QStringLiteral("syntax:")));
    // A megabyte of statements.
    QString big;
    // Each statement is 10 characters, so the loop stops at 104858 statements (1048580
    // characters), which puts r past the Integer range and into a Long.
    while (big.size() < 1024 * 1024)
        big += QStringLiteral("r = r + 1\n");
    EXPECT_EQ(Result(big), QStringLiteral("Long %1").arg(big.size() / 10));
}

} // namespace
