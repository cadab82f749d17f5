@width 20
@namesize 12
@maxtopicsize 300
@chartable 20 61 62 63 0D 00 65 66 67 68 69 6A 6B 6C 6D 00
@order #3
@order beta
@ordertail 7
@topic alpha
@unlisted
abc [[#3|third]] [[#9|none]] \x20
@topic beta
a very long line that is wider than the window\

@topic #3
[[Alpha]] [[BETA|b]]
