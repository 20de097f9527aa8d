Function Deep(n)
    Deep = Deep(n + 1) + 1
End Function
On Error Resume Next
x = Deep(0)
Execute "Sub Again : Again : End Sub : Again"
For i = 1 To 1000000 : s = s & "": Next
