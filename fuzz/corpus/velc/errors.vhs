stray
@Topic x
@topic x
	Tab [[nowhere]] [[x
ÿÃ( ğŸ˜€ \q â˜º
@width 3
@order x
@notext
@unlisted extra
@page now
@chartable 00
