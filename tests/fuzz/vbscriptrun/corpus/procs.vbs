Function Fact(ByVal n)
    If n <= 1 Then
        Fact = 1
    ElseIf n > 100 Then
        Exit Function
    Else
        Fact = n * Fact(n - 1)
    End If
End Function
Sub Show(ByRef x, y)
    x = x & "|" & y
End Sub
Dim t : t = "a"
Show t, Fact(5) : Call Show(t, (2))
Select Case Len(t)
Case 1, 2 : t = UCase(t)
Case Else : t = Replace(Mid(t, 2), "|", vbCrLf)
End Select
