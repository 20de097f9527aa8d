Class Account
    Private m_Balance
    Public Default Property Get Balance() : Balance = m_Balance : End Property
    Public Property Let Balance(v) : m_Balance = v : End Property
    Private Sub Class_Initialize() : m_Balance = 0 : End Sub
End Class
Set a = New Account
With a
    .Balance = 5
End With
Set re = New RegExp
re.Pattern = "(\d+)"
ExecuteGlobal "Function Twice(x) : Twice = x * 2 : End Function"
r = Eval("Twice(2)") & FormatNumber(a, 2) & DateAdd("d", 1, #1/1/2024#)
