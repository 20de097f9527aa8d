Option Explicit
Dim i, s, a(3)
For i = 0 To 3 Step 1 : a(i) = i * 2 : Next
For Each s In a
  If s Mod 2 = 0 Then s = s \ 2 Else s = -s ^ 2
Next
Do While i > 0 : i = i - 1 : Loop
Do : i = i + 1 : Loop Until i >= 3
While i < 10 : i = i + 1 : Wend
