@bold]52;c;aGk=[2J
@order [31mred
@topic [1m
@topic Later
[[LATER]] [[later2]] [[#70000|x]] [[#3|n]] \xZZ \x4 {1}left on
@topic later2
