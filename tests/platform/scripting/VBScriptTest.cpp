#include "platform/msgbox/MessageBoxService.h"
#include "platform/scripting/ScriptRun.h"
#include "platform/scripting/VBScriptEngine.h"
#include "tests/support/ScriptTableObject.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Runs text and gives the global variable r as "<TypeName> <text>", or the error.
QString Result(const QString& text)
{
    ScriptError error;
    QString shown;
    const HRESULT hr = RunVBScript(text, false, error, QStringLiteral("r"), &shown);
    if (hr == OLESCRIPT_E_SYNTAX)
        return QStringLiteral("syntax: ") + error.description;
    if (FAILED(hr))
        return QStringLiteral("error: ") + error.description;
    return shown;
}

struct Case {
    const char* text;
    const char* expected;
};

void RunTable(const std::vector<Case>& cases)
{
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
        // only arrays and collections can be walked; Nothing is an object variable that is not set
        {"For Each v In 5 : Next", "error: Runtime error 451: Object not a collection"},
        {"For Each v In \"abc\" : Next", "error: Runtime error 451: Object not a collection"},
        {"For Each v In x : Next", "error: Runtime error 451: Object not a collection"},
        {"For Each v In Null : Next", "error: Runtime error 451: Object not a collection"},
        {"Set o = Nothing : For Each v In o : Next", "error: Runtime error 91: Object variable not set"},
        {"On Error Resume Next\nFor Each v In 5 : Next\nr = Err.Number & \" \" & Err.Description", "String 451 Object not a collection"},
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
        // one character for one: the length stays
        {"r = Len(UCase(\"straße\")) & UCase(\"straße\") & LCase(\"ÄÖÜ\") & UCase(\"éñ\")", "String 6STRAßEäöüÉÑ"},
        {"r = Len(LCase(ChrW(304))) & AscW(LCase(ChrW(304))) & Len(UCase(ChrW(&HFB01)))", "String 11051"},
        {"r = UCase(ChrW(&HD801) & ChrW(&HDC28)) = ChrW(&HD801) & ChrW(&HDC00)", "Boolean True"},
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
        EXPECT_EQ(RunVBScript(QString::fromUtf8(text), true, error), OLESCRIPT_E_SYNTAX) << text;
        EXPECT_FALSE(error.description.isEmpty());
    }
    // Compiling runs nothing.
    ScriptError error;
    EXPECT_EQ(RunVBScript(QStringLiteral("x = 1 / 0"), true, error), S_OK);
    // A call whose first argument starts with a parenthesis is read again from there, names included.
    EXPECT_EQ(RunVBScript(QStringLiteral("Dim a(3)\nFor i = 0 To 3 : a(i) & i * 2 : Next"), true, error), S_OK);
    // Lines are counted from 0, continuations included.
    EXPECT_EQ(RunVBScript(QStringLiteral("x = 1 _\n + 2\n\ny = (\n"), true, error), OLESCRIPT_E_SYNTAX);
    EXPECT_EQ(error.line, 3u);
}

TEST(VBScript, NestingIsLimited)
{
    QString deep;
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("If True Then\n");
    ScriptError error;
    EXPECT_EQ(RunVBScript(deep, true, error), OLESCRIPT_E_SYNTAX);
    const QString parens = QStringLiteral("x = ") + QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_EQ(RunVBScript(parens, true, error), OLESCRIPT_E_SYNTAX);
    const QString nots = QStringLiteral("x = ") + QStringLiteral("Not ").repeated(100000) + u'1';
    EXPECT_EQ(RunVBScript(nots, true, error), OLESCRIPT_E_SYNTAX);
    const QString negs = QStringLiteral("x = ") + QString(100000, u'-') + u'1';
    EXPECT_EQ(RunVBScript(negs, true, error), OLESCRIPT_E_SYNTAX);
    // Deep expressions in a recursive procedure run out of stack space, not of stack.
    const QString sum = QStringLiteral("1 + (").repeated(95) + QStringLiteral("F(n + 1)") + QString(95, u')');
    for (const QString& body : {sum, QStringLiteral("Eval(\"") + sum + u'"' + u')'}) {
        EXPECT_EQ(Result(QStringLiteral("Function F(n)\n F = ") + body + QStringLiteral("\nEnd Function\nr = F(1)")),
                  QStringLiteral("error: Runtime error 28: Out of stack space"));
    }
    // Moderate nesting is fine.
    EXPECT_EQ(Result(QStringLiteral("r = ") + QString(50, u'(') + u'1' + QString(50, u')')), QStringLiteral("Integer 1"));
}

TEST(VBScript, DrivesAutomationObjects)
{
    tvtest::TableTestDocument::Register();
    tvtest::TableTestDocument::Shared() = {};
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
    EXPECT_EQ(tvtest::TableTestDocument::Shared().opened, (QStringList{QStringLiteral("a.tvl"), QStringLiteral("b3")}));
    EXPECT_EQ(tvtest::TableTestDocument::Shared().visualizationMode, 3);

    RunTable({
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.NoSuchMember", "error: Runtime error 438: Object doesn't support this property or method: 'NoSuchMember'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.OpenDocument", "error: Runtime error 450: Wrong number of arguments or invalid property assignment: 'OpenDocument'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.VisualizationMode = \"abc\"", "error: Runtime error 13: Type mismatch: 'VisualizationMode'"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : d.CloseActiveDocument", "error: Runtime error -2147467259: no document is open"},
        {"On Error Resume Next\nSet d = CreateObject(\"TarvelinTest.Document\")\nd.CloseActiveDocument\nr = Err.Description", "String no document is open"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : r = TypeName(d)", "String ITestDocument"},
        {"Set d = CreateObject(\"TarvelinTest.Document\") : x = d", "error: Runtime error 438: Object doesn't support this property or method"},
    });
}

TEST(VBScript, OddTexts)
{
    // NUL characters, lone surrogates and other characters outside the language.
    EXPECT_EQ(Result(QStringLiteral("r = \"a") + QChar(0) + QStringLiteral("b\"")), QStringLiteral("String a") + QChar(0) + u'b');
    EXPECT_EQ(Result(QStringLiteral("r = \"") + QChar(0xD800) + u'"'), QStringLiteral("String ") + QChar(0xD800));
    EXPECT_TRUE(Result(QStringLiteral("r = 1") + QChar(0xD800)).startsWith(QStringLiteral("syntax:")));
    EXPECT_TRUE(Result(QStringLiteral("r = 1") + QChar(0)).startsWith(QStringLiteral("syntax:")));
    // A megabyte of statements.
    QString big;
    while (big.size() < 1024 * 1024)
        big += QStringLiteral("r = r + 1\n");
    EXPECT_EQ(Result(big), QStringLiteral("Long %1").arg(big.size() / 10));
}

TEST(VBScript, FormattingFunctions)
{
    RunTable({
        {"r = FormatNumber(1234.5)", "String 1,234.50"},
        {"r = FormatNumber(1234.567, 2)", "String 1,234.57"},
        {"r = FormatNumber(2.5, 0)", "String 3"},
        {"r = FormatNumber(1.005, 2)", "String 1.01"},
        {"r = FormatNumber(-0.25, 1, 0)", "String -.3"},
        {"r = FormatNumber(-1234.5, 2, , -1)", "String (1,234.50)"},
        {"r = FormatNumber(1234567, 0, , , 0)", "String 1234567"},
        {"r = FormatNumber(\"1e3\", 1)", "String 1,000.0"},
        {"r = FormatNumber(\"x\")", "error: Runtime error 13: Type mismatch"},
        {"r = FormatCurrency(1234.5)", "String $1,234.50"},
        {"r = FormatCurrency(-5)", "String ($5.00)"},
        {"r = FormatCurrency(-5, 0, , 0)", "String -$5"},
        {"r = FormatPercent(0.1234)", "String 12.34%"},
        {"r = FormatPercent(-0.5, 0)", "String -50%"},
        {"d = #12/14/2026 1:05:09 PM# : r = FormatDateTime(d)", "String 12/14/2026 1:05:09 PM"},
        {"d = #12/14/2026 1:05:09 PM# : r = FormatDateTime(d, vbLongDate)", "String Monday, December 14, 2026"},
        {"d = #12/14/2026 1:05:09 PM# : r = FormatDateTime(d, vbShortDate)", "String 12/14/2026"},
        {"d = #12/14/2026 1:05:09 PM# : r = FormatDateTime(d, vbLongTime)", "String 1:05:09 PM"},
        {"d = #12/14/2026 1:05:09 PM# : r = FormatDateTime(d, vbShortTime)", "String 13:05"},
        {"r = FormatDateTime(Now, 5)", "error: Runtime error 5: Invalid procedure call or argument"},
        // what the formatting functions write reads back as the number it was
        {"r = CDbl(FormatNumber(1234.5))", "Double 1234.5"},
        {"r = CDbl(FormatNumber(-1234.5, 2, , -1))", "Double -1234.5"},
        {"r = CDbl(FormatNumber(-0.25, 1, 0))", "Double -0.3"},
        {"r = CCur(FormatCurrency(1234.5))", "Currency 1234.5"},
        {"r = CCur(FormatCurrency(-5))", "Currency -5"},
        {"r = CCur(FormatCurrency(-5, 0, , 0))", "Currency -5"},
        {"r = CLng(FormatNumber(1234567, 0))", "Long 1234567"},
        {"r = CInt(\" $12 \") & \"/\" & CDbl(\"5-\") & \"/\" & CDbl(\"+1,000.5\")", "String 12/-5/1000.5"},
        {"r = IsNumeric(\"1,234.50\") & IsNumeric(\"$1,234.50\") & IsNumeric(\"($5.00)\") & IsNumeric(\"-$5\")", "String TrueTrueTrueTrue"},
        {"r = IsNumeric(\"$\") & IsNumeric(\"(5\") & IsNumeric(\"5)\") & IsNumeric(\"1.2.3\")", "String FalseFalseFalseFalse"},
        {"r = \"1,000\" + 1", "Double 1001"},
        {"r = CDbl(\"$\")", "error: Runtime error 13: Type mismatch"},
    });
}

TEST(VBScript, DateFunctions)
{
    RunTable({
        {"r = DateAdd(\"m\", 1, #1/31/2024#)", "Date 2/29/2024"},
        {"r = DateAdd(\"yyyy\", -1, #2/29/2024#)", "Date 2/28/2023"},
        {"r = DateAdd(\"q\", 2, #11/15/2024#)", "Date 5/15/2025"},
        {"r = DateAdd(\"d\", 40, #1/1/2024#)", "Date 2/10/2024"},
        {"r = DateAdd(\"y\", 1, #12/31/2024#)", "Date 1/1/2025"},
        {"r = DateAdd(\"w\", 3, #1/1/2024#)", "Date 1/4/2024"},
        {"r = DateAdd(\"ww\", 2, #1/1/2024#)", "Date 1/15/2024"},
        {"r = DateAdd(\"h\", 25, #1/1/2024#)", "Date 1/2/2024 1:00:00 AM"},
        {"r = DateAdd(\"n\", -1, #1/1/2024#)", "Date 12/31/2023 11:59:00 PM"},
        {"r = DateAdd(\"s\", 90, #1/1/2024 10:00:00 AM#)", "Date 1/1/2024 10:01:30 AM"},
        {"r = DateAdd(\"x\", 1, #1/1/2024#)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = DateAdd(\"yyyy\", 9000, #1/1/2024#)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#)", "Long 1"},
        {"r = DateDiff(\"q\", #3/31/2024#, #4/1/2024#)", "Long 1"},
        {"r = DateDiff(\"m\", #1/31/2024#, #3/1/2024#)", "Long 2"},
        {"r = DateDiff(\"d\", #1/1/2024 11:00 PM#, #1/2/2024 1:00 AM#)", "Long 1"},
        {"r = DateDiff(\"y\", #1/10/2024#, #1/1/2024#)", "Long -9"},
        {"r = DateDiff(\"w\", #1/1/2024#, #1/20/2024#)", "Long 2"},
        {"r = DateDiff(\"ww\", #1/6/2024#, #1/7/2024#)", "Long 1"},
        {"r = DateDiff(\"ww\", #1/6/2024#, #1/7/2024#, vbSaturday)", "Long 0"},
        {"r = DateDiff(\"h\", #1/1/2024 1:59:00 AM#, #1/1/2024 2:01:00 AM#)", "Long 1"},
        {"r = DateDiff(\"n\", #1/1/2024 1:59:00 AM#, #1/1/2024 2:01:00 AM#)", "Long 2"},
        {"r = DateDiff(\"s\", #1/1/2024 1:59:00 AM#, #1/1/2024 2:01:00 AM#)", "Long 120"},
        {"r = DateDiff(\"d\", #12/29/1899 6:00:00 AM#, #12/31/1899#)", "Long 2"},
        {"r = DatePart(\"yyyy\", #8/15/2024#) & \"/\" & DatePart(\"q\", #8/15/2024#) & \"/\" & DatePart(\"m\", #8/15/2024#)", "String 2024/3/8"},
        {"r = DatePart(\"y\", #2/1/2024#) & \"/\" & DatePart(\"d\", #2/1/2024#)", "String 32/1"},
        {"r = DatePart(\"w\", #12/14/2026#) & \"/\" & DatePart(\"w\", #12/14/2026#, vbMonday)", "String 2/1"},
        {"r = DatePart(\"ww\", #1/6/2024#) & \"/\" & DatePart(\"ww\", #1/7/2024#)", "String 1/2"},
        {"r = DatePart(\"ww\", #1/1/2021#, vbMonday, vbFirstFourDays)", "Integer 53"},
        {"r = DatePart(\"ww\", #1/4/2021#, vbMonday, vbFirstFourDays)", "Integer 1"},
        {"r = DatePart(\"ww\", #1/2/2022#, vbSunday, vbFirstFullWeek)", "Integer 1"},
        {"r = DatePart(\"h\", #1:05:09 PM#) & \":\" & DatePart(\"n\", #1:05:09 PM#) & \":\" & DatePart(\"s\", #1:05:09 PM#)", "String 13:5:9"},
        {"r = DateValue(\"12/14/2026 1:05 PM\")", "Date 12/14/2026"},
        {"r = DateValue(\"December 14, 2026\")", "Date 12/14/2026"},
        {"r = TimeValue(\"1:05:09 PM\")", "Date 1:05:09 PM"},
        {"r = DateValue(\"no date\")", "error: Runtime error 13: Type mismatch"},
        {"r = MonthName(2) & \" \" & MonthName(12, True)", "String February Dec"},
        {"r = WeekdayName(1) & \" \" & WeekdayName(7, True) & \" \" & WeekdayName(1, False, vbMonday)", "String Sunday Sat Monday"},
        {"r = MonthName(13)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = Weekday(#12/14/2026#, vbMonday) & TimeSerial(13, 5, 9)", "String 11:05:09 PM"},
        // a date with no date part shows as a time of day, midnight too
        {"r = CStr(CDate(0))", "String 12:00:00 AM"},
        {"r = TimeSerial(0, 0, 0)", "Date 12:00:00 AM"},
        {"r = \"at \" & TimeValue(\"00:00\")", "String at 12:00:00 AM"},
        {"r = #12/30/1899 6:00:00 PM#", "Date 6:00:00 PM"},
        {"r = DateValue(\"1/1/2024 6:00 PM\") & \"|\" & CDate(\"1/1/2024\")", "String 1/1/2024|1/1/2024"},
        // before 12/30/1899 the time of day still counts forward from midnight
        {"r = #12/29/1899 6:00:00 AM#", "Date 12/29/1899 6:00:00 AM"},
        {"r = CDate(-1.25)", "Date 12/29/1899 6:00:00 AM"},
        {"d = #12/29/1899 6:00:00 AM# : r = Year(d) & \"/\" & Month(d) & \"/\" & Day(d) & \" \" & Hour(d)", "String 1899/12/29 6"},
        // DateSerial: the years 0 to 99 are 1900 to 1999
        {"r = DateSerial(99, 12, 31)", "Date 12/31/1999"},
        {"r = DateSerial(0, 1, 1)", "Date 1/1/1900"},
        {"r = DateSerial(5, 14, 1)", "Date 2/1/1906"},
        {"r = DateSerial(100, 1, 1)", "Date 1/1/100"},
        {"r = DateSerial(2024, 2, 30)", "Date 3/1/2024"},
    });
}

TEST(VBScript, OtherBuiltInFunctions)
{
    RunTable({
        {"r = RGB(1, 2, 3)", "Long 197121"},
        {"r = RGB(300, 0, 0) = vbRed", "Boolean True"},
        {"r = RGB(-1, 0, 0)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = Join(Filter(Array(\"apple\", \"banana\", \"cherry\"), \"an\"), \",\")", "String banana"},
        {"r = Join(Filter(Array(\"apple\", \"banana\", \"cherry\"), \"an\", False), \",\")", "String apple,cherry"},
        {"r = Join(Filter(Array(\"A\", \"b\"), \"a\", True, vbTextCompare), \",\")", "String A"},
        {"r = UBound(Filter(Array(\"x\"), \"y\"))", "Long -1"},
        {"r = CCur(1.23456)", "Currency 1.2346"},
        {"r = CCur(\"2.5\") * 2", "Currency 5"},
        {"r = CCur(1E+15)", "error: Runtime error 6: Overflow"},
        // Currency: exact to the ten-thousandth over its whole range
        {"r = CCur(\"922337203685477.5807\")", "Currency 922337203685477.5807"},
        {"r = CCur(\"-922337203685477.5808\")", "Currency -922337203685477.5808"},
        {"r = CCur(\"922337203685477.5808\")", "error: Runtime error 6: Overflow"},
        {"r = CCur(\"100000000000000\") + CCur(\"0.0001\")", "Currency 100000000000000.0001"},
        {"r = CCur(\"100000000000000.0001\") - CCur(\"0.0001\") - 1", "Currency 99999999999999"},
        {"r = CCur(\"400000000000000.0001\") * 2", "Currency 800000000000000.0002"},
        {"r = CCur(\"-300000000000000.0003\") * CCur(3)", "Currency -900000000000000.0009"},
        {"r = CCur(\"1.2345\") * CCur(\"1.01\")", "Currency 1.2468"},
        {"r = CCur(\"922337203685477.5807\") + CCur(\"0.0001\")", "error: Runtime error 6: Overflow"},
        {"r = CCur(\"922337203685477.5807\") > CCur(\"922337203685477.5806\")", "Boolean True"},
        {"r = -CCur(\"922337203685477.5807\")", "Currency -922337203685477.5807"},
        {"r = CCur(\"1,234.56789\")", "Currency 1234.5679"},
        {"r = CCur(\"0.00015\") & \" \" & CCur(\"0.00025\")", "String 0.0002 0.0002"},
        {"r = LenB(\"abc\") & \"/\" & AscB(\"A\") & \"/\" & AscB(ChrB(66))", "String 6/65/66"},
        {"r = LeftB(\"abc\", 2) & MidB(\"abc\", 3, 2) & RightB(\"abc\", 2) & InStrB(\"abc\", \"b\")", "String abc3"},
        {"r = Escape(\"a b+c/\" & ChrW(228) & ChrW(8364) & \"@*_-.\")", "String a%20b+c/%E4%u20AC@*_-."},
        {"r = Unescape(\"%41%u20AC%zz%4\")", "String A\u20AC%zz%4"},
        {"r = ScriptEngine & ScriptEngineMajorVersion & \".\" & ScriptEngineMinorVersion", "String VBScript5.8"},
        {"r = ScriptEngineBuildVersion > 0", "Boolean True"},
        {"r = GetLocale() & SetLocale(1033) & SetLocale(\"en-us\")", "String 103310331033"},
        {"r = SetLocale(1031)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = TypeName(GetObject(\"\", \"No.Such.Thing\"))", "error: Runtime error 429: ActiveX component can't create object: 'No.Such.Thing'"},
        {"r = Eval(\"1 + 2 * 3\")", "Integer 7"},
        {"x = 1 : r = Eval(\"x = 1\")", "Boolean True"},  // "=" compares in an expression
        {"Function F(a)\n F = Eval(\"a * 2\")\nEnd Function\nr = F(21)", "Integer 42"},
        {"r = Eval(\"1 +\")", "error: Compilation error 1002: Expected expression"},
        {"Function Add(a, b)\n Add = a + b\nEnd Function\nSet f = GetRef(\"Add\")\nr = f(2, 3)", "Integer 5"},
        {"Dim r\nSub Keep(v)\n r = v\nEnd Sub\nSet f = GetRef(\"keep\")\nf 7", "Integer 7"},
        {"Set f = GetRef(\"Nothing_here\")", "error: Runtime error 5: Invalid procedure call or argument"},
        {"r = vbBlue & \"/\" & TypeName(vbRed) & \"/\" & vbFirstFourDays & vbShortTime & vbDefaultButton2", "String 16711680/Long/24256"},
    });
}

TEST(VBScript, RemainingBuiltInFunctions)
{
    RunTable({
        {"r = Atn(1) * 4", "Double 3.14159265358979"},
        {"r = Cos(0) & Sin(0) & Tan(0) & Exp(0) & Log(Exp(2))", "String 10012"},
        {"r = Sgn(-5) & Sgn(0) & Sgn(2.5)", "String -101"},
        {"Randomize 7 : a = Rnd : r = a >= 0 And a < 1 And Rnd(0) = a", "Boolean True"},
        {"Randomize 7 : a = Rnd : Randomize 7 : r = (Rnd = a)", "Boolean True"},
        {"r = CByte(254.5) & TypeName(CByte(1))", "String 254Byte"},
        {"r = CByte(255.5)", "error: Runtime error 6: Overflow"},
        {"r = CSng(1.5)", "Single 1.5"},
        {"r = CDate(\"1/2/2024\")", "Date 1/2/2024"},
        {"r = IsDate(\"2/29/2024\") & IsDate(\"2/30/2024\") & IsDate(#1/1/2000#)", "String TrueFalseTrue"},
        {"r = IsNull(Null) & IsObject(Nothing) & IsArray(Array()) & IsArray(1)", "String TrueTrueTrueFalse"},
        {"r = \"[\" & LTrim(\"  a \") & \"][\" & RTrim(\" a  \") & \"]\"", "String [a ][ a]"},
        {"r = StrComp(\"a\", \"B\") & StrComp(\"a\", \"B\", vbTextCompare) & StrComp(\"a\", \"A\", 1)", "String 1-10"},
        {"r = AscW(ChrW(8364)) & \"/\" & ChrW(65)", "String 8364/A"},
        {"r = Hour(#1:05:09 PM#) & Minute(#1:05:09 PM#) & Second(#1:05:09 PM#)", "String 1359"},
        {"r = Weekday(#12/14/2026#) & Weekday(#12/14/2026#, vbMonday)", "String 21"},
        {"r = TypeName(Date) & TypeName(Time) & TypeName(Timer)", "String DateDateSingle"},
        {"r = Int(Date) = Date And Now >= Date", "Boolean True"},
        {"r = TimeSerial(13, 5, 9)", "Date 1:05:09 PM"},
        {"Stop : r = 1", "Integer 1"},
    });
}

TEST(VBScript, ClassesAndWith)
{
    const char* const account = R"(
Class Account
    Private m_Balance
    Public Owner
    Public Log
    Private Sub Class_Initialize()
        m_Balance = 10
        Log = "init"
    End Sub
    Private Sub Class_Terminate()
        r = r & "|terminated " & Owner
    End Sub
    Public Property Get Balance()
        Balance = m_Balance
    End Property
    Public Property Let Balance(v)
        If v < 0 Then Err.Raise 1000, "Account", "negative"
        m_Balance = v
    End Property
    Public Default Function Describe()
        Describe = Owner & ":" & Balance
    End Function
    Public Sub Deposit(ByVal amount)
        Balance = Balance + amount
        Log = Log & "+" & amount
    End Sub
    Public Function Self()
        Set Self = Me
    End Function
End Class
Dim r
)";
    const QString prefix = QString::fromUtf8(account);
    const std::vector<Case> cases = {
        {"Set a = New Account : r = a.Balance & a.Log", "String 10init"},
        {"Set a = New Account : a.Owner = \"ann\" : a.Deposit 5 : a.Balance = a.Balance * 2 : r = a.Balance & a.Log & a()", "String 30init+5ann:30"},
        {"Set a = New Account : a.Owner = \"bo\" : r = a & \"!\"", "String bo:10!"},  // the default member
        {"Set a = New Account : a.Owner = \"cy\" : Set a = Nothing", "String |terminated cy"},
        {"Set a = New Account : r = TypeName(a) & (a.Self() Is a)", "String AccountTrue"},
        {"Set a = New Account : x = a.m_Balance", "error: Runtime error 438: Object doesn't support this property or method: 'm_Balance'"},
        {"Set a = New Account : a.Balance = -1", "error: Runtime error 1000: negative"},
        {"On Error Resume Next\nSet a = New Account : a.Balance = -1 : r = Err.Number & Err.Source", "String 1000Account"},
        {"Set a = New Account\nWith a\n .Owner = \"di\"\n .Deposit 1\n r = .Balance & .Log\nEnd With", "String 11init+1"},
        {"Set a = New Account : Set b = New Account\nWith a\n .Owner = \"x\"\n With b\n  .Owner = \"y\"\n End With\n r = .Owner & b.Owner\nEnd With", "String xy"},
        {"Set x = New NoSuchClass", "error: Runtime error 506: Class not defined: 'NoSuchClass'"},
        {"With 5\nEnd With", "error: Runtime error 424: Object required"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(prefix + QString::fromUtf8(c.text)).toStdString(), std::string(c.expected)) << c.text;
    RunTable({
        {"Class P\n Private v\n Property Get Obj : Set Obj = v : End Property\n Property Set Obj(o) : Set v = o : End Property\n"
         "End Class\nSet p = New P : Set p.Obj = New RegExp : r = TypeName(p.Obj)", "String IRegExp2"},
        {"Class Q\n Public Items(2)\n Property Get Count : Count = UBound(Items) + 1 : Exit Property : Count = 0 : End Property\n"
         "End Class\nSet q = New Q : q.Items(1) = \"b\" : r = q.Count & q.Items(1)", "String 3b"},
        {"Class L\n Private items()\n Private Sub Class_Initialize : ReDim items(0) : End Sub\n"
         " Sub Add(v) : ReDim Preserve items(UBound(items) + 1) : items(UBound(items)) = v : End Sub\n"
         " Property Get Item(i) : Item = items(i) : End Property\n Property Let Item(i, v) : items(i) = v : End Property\n"
         " Property Get Count : Count = UBound(items) : End Property\nEnd Class\n"
         "Set l = New L : l.Add \"a\" : l.Add \"b\" : l.Item(1) = \"z\" : r = l.Count & l.Item(1) & l.Item(2)", "String 2zb"},
        // Class_Terminate runs once the variable holds its new value, and may set it again.
        {"Class T\n Sub Class_Terminate : r = \"t\" & TypeName(r) : End Sub\nEnd Class\nDim r\nSet r = New T : Set r = Nothing",
         "String tNothing"},
        {"Class C\n Sub S : End Sub\n Sub S : End Sub\nEnd Class", "syntax: Compilation error 1041: Name redefined"},
        {"Class C\n Public Default Sub A : End Sub\n Public Default Sub B : End Sub\nEnd Class",
         "syntax: Compilation error 1057: Cannot have multiple default property/method in a Class"},
        {"r = .Value", "syntax: Compilation error 1053: Invalid or unqualified reference"},
        {"x = Me", "syntax: Compilation error 1048: Invalid use of 'Me' keyword"},
    });
}

TEST(VBScript, EraseAndExecute)
{
    RunTable({
        {"Dim a(2) : a(0) = 1 : a(2) = \"z\" : Erase a : r = UBound(a) & \"|\" & IsEmpty(a(0)) & IsEmpty(a(2))", "String 2|TrueTrue"},
        {"Dim a(1, 1) : a(1, 1) = 4 : Erase a : r = IsEmpty(a(1, 1)) & UBound(a, 2)", "String True1"},
        // a dynamic array without dimensions has no bounds; an empty one has
        {"Dim a() : ReDim a(3) : Erase a : r = UBound(a)", "error: Runtime error 9: Subscript out of range"},
        {"Dim a() : r = LBound(a)", "error: Runtime error 9: Subscript out of range"},
        {"Dim a() : b = a : r = UBound(b)", "error: Runtime error 9: Subscript out of range"},
        {"Dim a() : a(0) = 1", "error: Runtime error 9: Subscript out of range"},
        {"Dim a() : r = IsArray(a) & TypeName(a)", "String TrueVariant()"},
        {"Dim a() : ReDim Preserve a(1) : a(1) = 5 : r = UBound(a) & a(1)", "String 15"},
        {"Dim a() : ReDim Preserve a(1, 2) : r = UBound(a, 2)", "Long 2"},
        {"r = UBound(Array()) & LBound(Array()) & UBound(Split(\"\"))", "String -10-1"},
        {"Function NoItems(a)\n On Error Resume Next\n n = UBound(a)\n NoItems = Err.Number <> 0\nEnd Function\n"
         "Dim a() : r = NoItems(a) & NoItems(Array(1)) : ReDim a(0) : r = r & NoItems(a) : Erase a : r = r & NoItems(a)",
         "String TrueFalseFalseTrue"},
        {"Dim a(2) : ReDim a(5)", "error: Runtime error 10: This array is fixed or temporarily locked: 'a'"},
        {"Dim a(2) : b = a : ReDim b(5) : r = UBound(b)", "Long 5"},  // a copy is a dynamic array
        {"Execute \"r = 5\"", "Integer 5"},
        {"Dim r\nSub S()\n Execute \"Dim q : q = 3 : r = q\"\n Execute \"r = r + q\"\nEnd Sub\nS\nr = r & IsEmpty(q)", "String 6True"},
        {"Function F(n)\n Execute \"F = n * 2\"\nEnd Function\nr = F(4)", "Integer 8"},
        {"Sub S()\n Dim loc : loc = 1\n ExecuteGlobal \"r = IsEmpty(loc)\"\nEnd Sub\nS", "Boolean True"},
        {"ExecuteGlobal \"Function G(x) : G = x + 1 : End Function\"\nr = G(1) + Eval(\"G(2)\")", "Integer 5"},
        {"Dim r\nExecuteGlobal \"Sub H : r = 9 : End Sub\"\nH", "Integer 9"},
        {"ExecuteGlobal \"Sub H : r = 9 : End Sub\"\nH", ""},  // undeclared in a procedure: a local
        {"ExecuteGlobal \"Class K : Public V : End Class\"\nSet k = New K : k.V = 3 : r = k.V", "Integer 3"},
        {"Execute \"x = \"", "error: Compilation error 1002: Expected expression"},
        {"On Error Resume Next\nExecute \"x = 1 / 0\"\nr = Err.Number", "Long 11"},
        {"Function F(n)\n F = Eval(\"F(n + 1)\")\nEnd Function\nr = F(1)", "error: Runtime error 28: Out of stack space"},
        {"Sub S\n Execute \"S\"\nEnd Sub\nS", "error: Runtime error 28: Out of stack space"},
    });
}

TEST(VBScript, RegExpObject)
{
    RunTable({
        {"Set re = New RegExp : re.Pattern = \"\\d+\" : r = re.Test(\"ab12\") & re.Test(\"ab\")", "String TrueFalse"},
        {"Set re = New RegExp : re.Pattern = \"a\" : r = re.Replace(\"banana\", \"o\")", "String bonana"},
        {"Set re = New RegExp : re.Pattern = \"a\" : re.Global = True : r = re.Replace(\"banana\", \"o\")", "String bonono"},
        {"Set re = New RegExp : re.Pattern = \"(\\w+)@(\\w+)\" : r = re.Replace(\"x joe@site y\", \"$2 at $1 [$&] $$\")", "String x site at joe [joe@site] $ y"},
        {"Set re = New RegExp : re.Pattern = \"b\" : r = re.Replace(\"abc\", \"[$`|$']\")", "String a[a|c]c"},
        {"Set re = New RegExp : re.Pattern = \"A\" : re.IgnoreCase = True : r = re.Test(\"cat\")", "Boolean True"},
        {"Set re = New RegExp : re.Pattern = \"^b\" : r = re.Test(\"a\" & vbLf & \"b\")", "Boolean False"},
        {"Set re = New RegExp : re.Pattern = \"^b\" : re.Multiline = True : r = re.Test(\"a\" & vbLf & \"b\")", "Boolean True"},
        {"Set re = New RegExp : re.Pattern = \"a$\" : r = re.Test(\"a\" & vbLf)", "Boolean False"},
        {"Set re = New RegExp : re.Pattern = \"\\u0041\\/\" : r = re.Test(\"A/\")", "Boolean True"},
        {"Set re = New RegExp : re.Pattern = \"(\\d)(x)?\" : re.Global = True\nSet ms = re.Execute(\"a1b22\")\n"
         "r = ms.Count & \":\"\nFor Each m In ms\n r = r & m.Value & \"@\" & m.FirstIndex & \"/\" & m.Length & \"[\" & m.SubMatches(0) & IsEmpty(m.SubMatches(1)) & \"] \"\nNext",
         "String 3:1@1/1[1True] 2@3/1[2True] 2@4/1[2True] "},
        {"Set re = New RegExp : re.Pattern = \"x*\" : re.Global = True : r = re.Execute(\"ab\").Count & re.Replace(\"ab\", \"-\")", "String 3-a-b-"},
        {"Set re = New RegExp : re.Pattern = \"z\" : Set ms = re.Execute(\"abc\") : r = ms.Count & TypeName(ms)", "String 0IMatchCollection2"},
        {"Set re = New RegExp : re.Pattern = \"a\" : Set ms = re.Execute(\"a\") : r = ms(0) & ms.Item(0).Value", "String aa"},
        {"Set re = New RegExp : re.Pattern = \"a\" : x = re.Execute(\"a\")(1)", "error: Runtime error 5: Invalid procedure call or argument"},
        {"Set re = New RegExp : re.Pattern = \"(\" : r = re.Test(\"a\")", "error: Runtime error 5017: Syntax error in regular expression"},
    });
}

TEST(VBScript, InputBoxAndMsgBoxAskTheMessageBoxService)
{
    CMessageBoxRecorder boxes;
    SetMessageBoxService(&boxes);
    EXPECT_EQ(Result(QStringLiteral("r = \"[\" & InputBox(\"Name?\", \"Title\", \"dflt\") & \"]\"")), QStringLiteral("String []"));
    boxes.SetInputAnswer(QStringLiteral("Ann"));
    EXPECT_EQ(Result(QStringLiteral("r = InputBox(\"Name?\")")), QStringLiteral("String Ann"));
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Name?"), QStringLiteral("Name?")}));
    boxes.SetAnswer(IDNO);
    EXPECT_EQ(Result(QStringLiteral("r = MsgBox(\"Go on?\", vbYesNo + vbQuestion)")), QStringLiteral("Integer 7"));
    EXPECT_EQ(boxes.LastText(), QStringLiteral("Go on?"));
    SetMessageBoxService(nullptr);
}

// A Class_Terminate that is still running when the user stops the macro:
// the run fails as stopped, the program goes on, and nothing of the stopped
// run goes on after it (a second loop would bring up the question again).
TEST(VBScript, StopDuringClassTerminateEndsTheRun)
{
    const QString looping = QStringLiteral("Class C\n Sub Class_Terminate\n  Do\n  Loop\n End Sub\nEnd Class\n"
                                           "Sub Spin\n Do\n Loop\nEnd Sub\n"
                                           "Class D\n Sub Class_Terminate\n  Spin\n End Sub\nEnd Class\n");
    const char* const releases[] = {
        // a local of a procedure, released as the procedure returns
        "Sub F\n Dim o\n Set o = New C\nEnd Sub\nF\nr = 1",
        // the same, the procedure ending with an error
        "Sub F\n Dim o\n Set o = New C\n Err.Raise 5\nEnd Sub\nF",
        // a terminator that calls a looping procedure
        "Sub F\n Dim o\n Set o = New D\nEnd Sub\nF\nr = 1",
        // released by a statement, the program going on with a loop of its own
        "Set o = New C\nSet o = Nothing\nDo\nLoop",
        // a temporary object
        "Function Make()\n Set Make = New C\nEnd Function\nr = TypeName(Make())",
        // a global, released as the run ends
        "Set o = New C\nr = 1",
        // On Error Resume Next does not catch the stop
        "On Error Resume Next\nSub F\n Dim o\n Set o = New C\nEnd Sub\nF\nDo\nLoop",
    };
    CMessageBoxRecorder boxes;
    boxes.SetAnswer(IDYES);
    SetMessageBoxService(&boxes);
    const int oldDelay = scriptrun::QuestionDelay();
    for (const char* release : releases) {
        boxes.Clear();
        scriptrun::SetQuestionDelay(50);
        ScriptError error;
        HRESULT hr = S_OK;
        {
            scriptrun::Scope run;
            hr = RunVBScript(looping + QString::fromUtf8(release), false, error);
        }
        EXPECT_EQ(hr, DISP_E_EXCEPTION) << release;
        EXPECT_EQ(error.description, scriptrun::StoppedText()) << release;
        EXPECT_EQ(boxes.Texts(), QStringList{scriptrun::StopQuestion()}) << release;
    }
    scriptrun::SetQuestionDelay(oldDelay);
    SetMessageBoxService(nullptr);
}

} // namespace
