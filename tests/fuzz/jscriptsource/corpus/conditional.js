/*@cc_on
var v = @_jscript_version, b = @_jscript_build;
@set @n = (@_jscript_version * 10 >>> 1 | ~0)
@if (@_win32 || @n != @n)
  "@end"; // @else
@elif (!@_jscript && (1 << 2) >= 04)
  /* @end */ x = /@if/;
@else
  y = 0x1F;
@end
@*/
var isJScript = /*@cc_on!@*/false;
/*@if (@_jscript_version >= 5) @*/ a(); /*@else @*/ b(); /*@end @*/
//@cc_on @set @x = -@y
