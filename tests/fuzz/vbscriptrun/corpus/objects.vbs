On Error Resume Next
Set w = CreateObject("Tarvelin.MainWindow")
w.AddOperationStatus "line " & CStr(Now), 0
Set d = Nothing
If d Is Nothing Then Err.Raise 1000, "src", "text"
x = Split("a,b", ",")(1) & &HFF & #1/2/2020# & 1.5E3
ReDim Preserve arr(2) : Erase arr
Const K = -1, S = "s"
On Error GoTo 0
r = Not (1 < 2 And 3 >= 2 Or "a" <> "b" Xor True Eqv False Imp Null) _
    & Err.Number
