@# The C language's own types and limits, and the names of
@# variables that the examples use. These topics stand before
@# the library's, so that a word such as "int" or "size" finds
@# them and not a library name that contains it.

@topic char
char, signed and unsigned char  (types of the language)

The character types: one byte each (sizeof 1), of
CHAR_BIT bits, at least 8. A string is an array of char
that ends with a null character '\\0'.

Whether a plain char is signed or unsigned is up to the
system, but it is a type of its own. unsigned char
holds 0 to UCHAR_MAX (255 with 8 bits): the type to
use for bytes.

Pitfalls: a byte above 127 in a plain char may be
negative; convert it with (unsigned char) before handing
it to the [[ctype.h]] functions. Keep the result of [[getchar]]
and [[fgetc]] in an int, not a char: see [[EOF]].

Example  unsigned char byte = (unsigned char)*p;

See also: [[int]], [[string.h]], [[ctype.h]]

@topic int
int, short, long, long long  (types of the language)

The signed integer types, each at least as wide as the
one before: short and int at least 16 bits, long at
least 32, long long at least 64 (C99). int is the
natural size of the machine and the type of most library
results. Each has an unsigned twin (unsigned int,
unsigned long, ...) that counts from 0 and wraps around
instead of overflowing.

Their ranges are the macros of <limits.h> ([[INT_MAX]]).
Exact widths, such as [[uint8_t]], come from <stdint.h>.
@page
Pitfalls: a signed result that does not fit, such as
INT_MAX + 1, is undefined behaviour. Comparing a signed
and an unsigned value converts the signed one:
-1 < 1u is false.

Example  long long big = 1LL << 40;

See also: [[char]], [[size_t]], [[abs]], [[strtol]]

@topic INT_MAX
INT_MAX and the other limits  (macros of <limits.h>)

The ranges of the integer types, at least as shown:
  CHAR_BIT   8       bits in a byte
  SCHAR_MIN  -127    SCHAR_MAX  127    UCHAR_MAX  255
  SHRT_MIN   -32767  SHRT_MAX   32767  USHRT_MAX  65535
  INT_MIN    -32767  INT_MAX    32767  UINT_MAX   65535
  LONG_MIN   -(2^31 - 1)   LONG_MAX    2^31 - 1
  ULONG_MAX  2^32 - 1
  LLONG_MIN  -(2^63 - 1)   LLONG_MAX   2^63 - 1
  ULLONG_MAX 2^64 - 1
  CHAR_MIN, CHAR_MAX  those of signed or unsigned char
With today's 32-bit int, INT_MAX is 2147483647.

Pitfalls: -INT_MIN, abs(INT_MIN) and INT_MAX + 1
overflow. [[strtol]] and its kin return LONG_MAX and the
like when a number is out of range.

See also: [[int]], [[char]], [[uint8_t]], [[strtol]]

@topic uint8_t
uint8_t, int32_t and the other types of <stdint.h> (C99)

Integer types of an exact width, for fixed layouts:
  int8_t   int16_t   int32_t   int64_t    signed
  uint8_t  uint16_t  uint32_t  uint64_t   unsigned
Each exists only where the machine has such a type
without padding, as common machines do. Beside them:
  int_least32_t, int_fast32_t   at least 32 bits
  intmax_t, uintmax_t           the widest integer types
  intptr_t, uintptr_t           hold a pointer's value
Their limits are INT32_MAX, UINT8_MAX and so on; their
printf conversions, such as PRId64, are in <inttypes.h>.

Pitfalls: uint8_t and uint16_t values become int in
arithmetic: ~x and x << 8 are computed as int.

Example  uint32_t crc = 0xFFFFFFFFu;

See also: [[int]], [[size_t]], [[INT_MAX]]

@topic size_t
size_t  (a type of <stddef.h>, <stdio.h>, <stdlib.h>,
<string.h> and others)

The unsigned integer type of the result of sizeof, and
so of every size, length and count in the library:
[[strlen]] returns it, [[malloc]] and [[fread]] take it. Its largest
value is SIZE_MAX (<stdint.h>); printf prints
it with %zu.

Pitfalls: it is unsigned: a loop such as
  for (size_t i = n - 1; i >= 0; i--)
never ends, and n - 1 with n 0 is a huge value. Do not
store a size in an int, which may be narrower.

Example  size_t bytes = strlen(s) + 1;

See also: [[int]], [[malloc]], [[strlen]], [[stdlib.h]]

@# The names below are not part of C: they are the names that
@# the prototypes and examples here give their variables. Words
@# that library names contain would find those names instead.

@topic fp
@unlisted
fp  (a variable's name, not part of the library)

By custom the name of a variable that holds a stream: a
pointer to a [[FILE]], as [[fopen]] returns it. The
examples here use it so.

Example  FILE *fp = fopen("data.txt", "r");

See also: [[FILE]], [[fopen]], [[fclose]], [[stdio.h]]

@topic buf
@unlisted
buf  (a variable's name, not part of the library)

By custom the name of a buffer: an array that a function
fills or reads, such as the array of [[fread]], [[fgets]]
or [[snprintf]]. The buffer of a stream itself is chosen
with [[setvbuf]] or [[setbuf]]; [[BUFSIZ]] is a common size.

Example  char buf\[BUFSIZ\];

See also: [[fread]], [[fgets]], [[setvbuf]], [[BUFSIZ]]

@topic key
@unlisted
key  (a parameter's name, not part of the library)

In [[bsearch]], a pointer to the value searched for; it is
handed to the comparison function as its first argument.

See also: [[bsearch]], [[qsort]], [[stdlib.h]]

@topic name
@unlisted
name  (a parameter's name, not part of the library)

In [[getenv]], the name of the environment variable looked
up. The name of a file is the filename of [[fopen]],
[[remove]] and [[rename]]; [[tmpnam]] makes new ones.

See also: [[getenv]], [[fopen]], [[stdlib.h]]

@topic rem
@unlisted
rem  (a member of div_t, ldiv_t and lldiv_t)

The remainder of a division by [[div]], [[ldiv]] or
[[lldiv]]; the member quot holds the quotient. The
remainder has the sign of the dividend.

See also: [[div]], [[ldiv]], [[lldiv]], [[stdlib.h]]

@topic len
@unlisted
len  (a variable's name, not part of the library)

By custom the name of a length, in characters or bytes,
as [[strlen]] and [[mblen]] count them. MB_LEN_MAX, of
<limits.h>, is the most bytes that a multibyte character
of any locale takes.

See also: [[strlen]], [[mblen]], [[size_t]]

@topic list
@unlisted
va_list  (a type of <stdarg.h>)

A variable argument list: the type of arg in [[vprintf]] and
the rest of its family. A function with a ... parameter
starts one with va_start, reads it with va_arg or hands
it on, and ends it with va_end; va_copy (C99) copies it.

See also: [[vprintf]], [[vfprintf]], [[vsnprintf]],
[[vscanf]]

@topic ptr
@unlisted
ptr  (a parameter's name, not part of the library)

A pointer: in [[fread]] and [[fwrite]], the array that
the elements are read into or written from; in
[[realloc]] and [[free]], a block that [[malloc]] gave.
intptr_t and uintptr_t, integers that hold the value of
a pointer, are types of <stdint.h>: [[uint8_t]].

See also: [[fread]], [[realloc]], [[stdlib.h]]

@topic end
@unlisted
end  (a variable's name, not part of the library)

By custom a pointer past the last character read: the
examples hand &end to [[strtol]] and its kin, which set
it past the number they convert. SEEK_END, the end of a
file as an origin of fseek: [[SEEK_SET]]. va_end, which
ends a variable argument list: [[list|va_list]].

See also: [[strtol]], [[strtod]], [[errno]]
