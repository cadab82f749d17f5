@topic a|b]
{1}one{1} {2}two{2} {3}three{3} {1}{2}mixed{2}{1}
[[a\|b\]|shown {1}hi{1} \| \]]] \x00\x0C\x0D\x04\x05\xFF
@@at sign
if (a[i]) { x = b[j]; } [ [ ] ] { } | \{1} \[[
café ─│ αβ ░▒
@page
@page
\
\x0D\


@topic
@topic \x20spaced\x20
@topic A|B]
[[a|b]|dup]]
