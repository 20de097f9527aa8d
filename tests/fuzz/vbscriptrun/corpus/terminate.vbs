Class Slow
    Public n
    Private Sub Class_Initialize() : n = 0 : End Sub
    Private Sub Class_Terminate()
        Do While n >= 0
            n = n + 1
        Loop
    End Sub
End Class
Sub Hold()
    Dim o
    Set o = New Slow
    If o.n = 0 Then Err.Raise 5
End Sub
On Error Resume Next
Hold
Set g = New Slow
Set g = Nothing
Do : Loop
