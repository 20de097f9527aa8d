var a = 010, b = '\101\7'; // 010
try { x = y / 02; } catch (e) { e.message + /[/]0\/1'/.source }
`t${ {a: 010}.a }\`` + 0777 /* '\101 */
