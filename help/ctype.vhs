@# The C library: <ctype.h>.

@topic ctype.h
#include <ctype.h>: testing and converting characters

Each is... function returns non-zero (not always 1) for
a character of its class, and 0 otherwise.

Which characters each test accepts, in the "C" locale:
  [[isalpha]]   letters A to Z and a to z
  [[isupper]]   A to Z            [[islower]]   a to z
  [[isdigit]]   0 to 9            [[isxdigit]]  0-9 A-F a-f
  [[isalnum]]   letters and digits
  [[isspace]]   blank \\t \\n \\v \\f \\r    [[isblank]]  blank \\t
  [[ispunct]]   printing, but not a blank, letter or digit
  [[isprint]]   printing characters, the blank included
  [[isgraph]]   printing characters except the blank
  [[iscntrl]]   control characters: codes 0-31 and 127
Converting
  [[toupper]]   a lower-case letter to upper case
  [[tolower]]   an upper-case letter to lower case
@page
The argument is an int that must be EOF or a value of an
unsigned char. A plain char may be negative (accented
letters, for example), and passing it is undefined:
write isalpha((unsigned char)c). Values read with
[[getchar]] or [[fgetc]] are already right.

Other locales, chosen with setlocale, may add letters
and other characters to the classes; [[isdigit]] and
[[isxdigit]] never change.

See also: [[string.h]], [[stdio.h]], [[stdlib.h]]

@topic isalpha
int isalpha(int c);

Tests whether c is a letter: A to Z or a to z in the "C"
locale, and perhaps more letters in other locales.

Returns non-zero for a letter, 0 otherwise.

Pitfalls: pass an unsigned char value or EOF, not a
plain char that may be negative. The result is non-zero,
not necessarily 1.

Example  while (isalpha((unsigned char)*p)) p++;

See also: [[isalnum]], [[isupper]], [[islower]], [[isdigit]],
[[ctype.h]]

@topic isdigit
int isdigit(int c);

Tests whether c is a decimal digit, 0 to 9. This is the
same in every locale.

Returns non-zero for a digit, 0 otherwise.

Pitfalls: pass an unsigned char value or EOF. The value
of a digit character is c - '0'.

Example
  if (isdigit((unsigned char)c)) n = 10*n + c - '0';

See also: [[isxdigit]], [[isalnum]], [[strtol]], [[ctype.h]]

@topic isalnum
int isalnum(int c);

Tests whether c is a letter or a digit: true exactly
when isalpha(c) or isdigit(c) is.

Returns non-zero for a letter or digit, 0 otherwise.

Pitfalls: the underscore is not alphanumeric, so to scan
a C name also accept '_'. Pass an unsigned char
value or EOF.

Example  while (isalnum((unsigned char)*p) \|\| *p == '_')
           p++;

See also: [[isalpha]], [[isdigit]], [[ispunct]], [[ctype.h]]

@topic isspace
int isspace(int c);

Tests whether c is white space: in the "C" locale the
blank, tab '\\t', newline '\\n', vertical tab '\\v', form
feed '\\f' and carriage return '\\r'.

Returns non-zero for white space, 0 otherwise.

Pitfalls: the newline counts as white space, so a loop
that skips white space also runs past the end of a line.
Pass an unsigned char value or EOF.

Example  while (isspace((unsigned char)*s)) s++;

See also: [[isblank]], [[iscntrl]], [[isgraph]], [[strspn]],
[[ctype.h]]

@topic isblank
int isblank(int c);

Tests whether c separates words on a line: in the "C"
locale only the blank and the tab '\\t'. (C99.)

Returns non-zero for a blank or tab, 0 otherwise.

Pitfalls: unlike [[isspace]] it does not accept the newline.
Pass an unsigned char value or EOF.

Example  while (isblank((unsigned char)*p)) p++;

See also: [[isspace]], [[isgraph]], [[ctype.h]]

@topic isupper
int isupper(int c);

Tests whether c is an upper-case letter: A to Z in
the "C" locale.

Returns non-zero for an upper-case letter, 0 otherwise.

Pitfalls: to change the case use [[tolower]], which leaves
other characters alone, rather than arithmetic on codes.
Pass an unsigned char value or EOF.

Example  if (isupper((unsigned char)c)) caps++;

See also: [[islower]], [[toupper]], [[tolower]], [[isalpha]],
[[ctype.h]]

@topic islower
int islower(int c);

Tests whether c is a lower-case letter: a to z in
the "C" locale.

Returns non-zero for a lower-case letter, 0 otherwise.

Pitfalls: a letter is either upper or lower case only in
the "C" locale; other locales may have letters that are
neither. Pass an unsigned char value or EOF.

Example  if (islower((unsigned char)c))
           c = toupper((unsigned char)c);

See also: [[isupper]], [[tolower]], [[toupper]], [[isalpha]],
[[ctype.h]]

@topic ispunct
int ispunct(int c);

Tests whether c is a punctuation character: a printing
character that is neither a blank nor a letter or digit.
In the "C" locale these are:
  ! " # $ % & ' ( ) * + , - . / : ; < = > ? @
  \[ \\ \] ^ _ ` \{ \| \} ~

Returns non-zero for punctuation, 0 otherwise.

Pitfalls: the underscore counts as punctuation here,
though it belongs in C names. Pass an unsigned char
value or EOF.

Example  if (ispunct((unsigned char)c)) marks++;

See also: [[isalnum]], [[isgraph]], [[isprint]], [[ctype.h]]

@topic isxdigit
int isxdigit(int c);

Tests whether c is a hexadecimal digit: 0 to 9, A to F
or a to f. This is the same in every locale.

Returns non-zero for a hexadecimal digit, 0 otherwise.

Pitfalls: the test does not give the value: for a letter
it is tolower(c) - 'a' + 10. Pass an unsigned char
value or EOF.

Example  while (isxdigit((unsigned char)*p)) p++;

See also: [[isdigit]], [[strtol]], [[tolower]], [[ctype.h]]

@topic iscntrl
int iscntrl(int c);

Tests whether c is a control character. In ASCII these
are the codes 0 to 31 and 127 (DEL); tab and newline
are among them.

Returns non-zero for a control character, 0 otherwise.

Pitfalls: in the "C" locale the bytes from 128 up are
neither control nor printing characters. Pass an
unsigned char value or EOF.

Example  if (iscntrl((unsigned char)c)) c = '?';

See also: [[isprint]], [[isspace]], [[isgraph]], [[ctype.h]]

@topic isprint
int isprint(int c);

Tests whether c is a printing character, one that takes
a place on the screen: in ASCII the codes 32 (the
blank) to 126.

Returns non-zero for a printing character, 0 otherwise.

Pitfalls: the blank is printing here but not for
[[isgraph]]. Bytes above 127 depend on the locale. Pass an
unsigned char value or EOF.

Example  putchar(isprint((unsigned char)c) ? c : '.');

See also: [[isgraph]], [[iscntrl]], [[ispunct]], [[ctype.h]]

@topic isgraph
int isgraph(int c);

Tests whether c is a printing character other than the
blank, one that leaves a visible mark: in ASCII the
codes 33 to 126.

Returns non-zero for such a character, 0 otherwise.

Pitfalls: it is [[isprint]] without the blank. Pass an
unsigned char value or EOF.

Example  if (isgraph((unsigned char)c)) visible++;

See also: [[isprint]], [[ispunct]], [[isspace]], [[ctype.h]]

@topic toupper
int toupper(int c);

Converts a lower-case letter to the matching upper-case
letter. Any other value comes back unchanged.

Returns the converted character, or c.

Pitfalls: it works on one character; to convert a
string, call it for each char. Pass an unsigned char
value or EOF; the result is an int, to be stored
back in a char.

Example  for (p = s; *p; p++)
             *p = (char)toupper((unsigned char)*p);

See also: [[tolower]], [[isupper]], [[islower]], [[ctype.h]]

@topic tolower
int tolower(int c);

Converts an upper-case letter to the matching lower-case
letter. Any other value comes back unchanged.

Returns the converted character, or c.

Pitfalls: comparing two strings without regard to case
needs a loop over tolower of both; the standard library
has no such function. Pass an unsigned char
value or EOF.

Example  c = tolower((unsigned char)c);

See also: [[toupper]], [[islower]], [[isupper]], [[ctype.h]]
