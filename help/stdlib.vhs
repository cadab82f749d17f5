@# The C library: <stdlib.h>.

@topic stdlib.h
#include <stdlib.h>: memory, numbers, sorting, exit

Memory
  [[malloc]]    [[calloc]]    [[realloc]]   [[free]]
  [[aligned_alloc]]
Numbers from text
  [[atoi]]      [[atol]]      [[atoll]]     [[atof]]
  [[strtol]]    [[strtoll]]   [[strtoul]]   [[strtoull]]
  [[strtod]]    [[strtof]]    [[strtold]]
Arithmetic
  [[abs]]       [[labs]]      [[llabs]]
  [[div]]       [[ldiv]]      [[lldiv]]
Sorting and searching
  [[qsort]]     [[bsearch]]
Random numbers
  [[rand]]      [[srand]]
@page
The program and its surroundings
  [[exit]]      [[quick_exit]]  [[_Exit]]     [[abort]]
  [[atexit]]    [[at_quick_exit]]
  [[getenv]]    [[system]]
Multibyte characters
  [[mblen]]     [[mbtowc]]    [[wctomb]]
  [[mbstowcs]]  [[wcstombs]]

Values
  [[EXIT_SUCCESS]], EXIT_FAILURE   status values for exit
  [[RAND_MAX]]      the largest value of rand
  MB_CUR_MAX    the most bytes of a multibyte character
  NULL          the null pointer ([[NULL]])
  [[size_t]], wchar_t, div_t, ldiv_t, lldiv_t
                types of the functions here

See also: [[stdio.h]], [[string.h]], [[ctype.h]]

@topic NULL
NULL  (a macro of <stdio.h>, <stdlib.h>, <string.h> and
others)

The null pointer constant: a pointer that points to no
object. Functions return it to say "nothing found" or
"no memory", and many accept it to mean "none".

Pitfalls: reading or writing through a null pointer is
undefined and usually crashes: test pointers returned by
[[malloc]], [[fopen]], [[strchr]] and the like. NULL is not the null
character '\\0' that ends a string. Where a function with
a variable argument list expects a pointer, write
(char *)NULL, since NULL may be a plain int 0.

Example  if (p == NULL) return -1;

See also: [[stdlib.h]], [[stdio.h]], [[string.h]]

@topic EXIT_SUCCESS
EXIT_SUCCESS  EXIT_FAILURE  (macros of <stdlib.h>)

The two portable status values of a program, for [[exit]],
[[quick_exit]], [[_Exit]] and a return from main:
  EXIT_SUCCESS   the program did its work (as 0 does)
  EXIT_FAILURE   it failed
Both are int constant expressions; what the system makes
of them is its own (on POSIX systems EXIT_FAILURE is 1).

Pitfalls: 0 and EXIT_SUCCESS both mean success, though
EXIT_SUCCESS need not be 0. Other values mean different
things on different systems.

Example  return done ? EXIT_SUCCESS : EXIT_FAILURE;

See also: [[exit]], [[stdlib.h]]

@topic aligned_alloc
void *aligned_alloc(size_t alignment, size_t size);

Allocates a block of size bytes whose address is a
multiple of alignment (C11). Its contents are not set.

Returns a pointer to the block, or NULL when there is
not enough memory or the alignment is not supported.

Pitfalls: alignment must be one that the system
supports, a power of two; C17 makes the call fail with
NULL otherwise. C11 also asked for a size that is a
multiple of alignment, which older libraries may still
insist on. Give the block back with [[free]].

Example  float *v = aligned_alloc(64, 64 * blocks);

See also: [[malloc]], [[free]], [[stdlib.h]]

@topic malloc
void *malloc(size_t size);

Allocates a block of size bytes. Its contents are not
set: they may be anything.

Returns a pointer to the block, suitably aligned for any
type, or NULL when there is not enough memory. With
size 0 it returns either NULL or a pointer that must not
be used but may be passed to [[free]].

@page
Pitfalls: always test for NULL. Reading the block before
writing it gives garbage. malloc(n * sizeof *p) can
overflow for a large n and then allocates too little;
[[calloc]] checks this. Every block must be freed exactly
once. In C the result needs no cast.

Example  int *a = malloc(n * sizeof *a);

See also: [[calloc]], [[realloc]], [[free]],
[[aligned_alloc]], [[memset]], [[stdlib.h]]

@topic calloc
void *calloc(size_t nmemb, size_t size);

Allocates room for an array of nmemb elements of size
bytes each, and sets every byte of it to zero.

Returns a pointer to the block, or NULL when there is
not enough memory (also when nmemb * size is too big).

Pitfalls: all bits zero is 0 for integers, but the
standard does not promise that it is 0.0 for floating
types or a null pointer (it is on common machines).
Setting the memory costs time that [[malloc]] saves when the
block is filled anyway.

Example  struct node *n = calloc(1, sizeof *n);

See also: [[malloc]], [[realloc]], [[free]], [[memset]],
[[stdlib.h]]

@topic realloc
void *realloc(void *ptr, size_t size);

Changes the size of the block ptr to size bytes. The
contents are kept up to the smaller of the old and new
sizes; added bytes are not set. The block may move, and
then the old pointer becomes invalid.
realloc(NULL, size) is malloc(size).

Returns a pointer to the block, which may differ from
ptr, or NULL on failure; the old block is then left
unchanged and still has to be freed.

Pitfalls: p = realloc(p, n) loses the block when realloc
fails: keep the result in another variable first. Any
pointer into the old block is invalid after a move. What
realloc(p, 0) does differs between systems: use [[free]].
@page
Grow arrays by a factor (for example double the size) to
avoid copying on every step.

Example
  bigger = realloc(buf, cap * 2);
  if (bigger) \{ buf = bigger; cap *= 2; \}

See also: [[malloc]], [[calloc]], [[free]], [[stdlib.h]]

@topic free
void free(void *ptr);

Gives back a block obtained from [[malloc]], [[calloc]] or
[[realloc]]. free(NULL) does nothing.

Returns nothing.

Pitfalls: free each block exactly once: freeing it twice
or using it after free corrupts memory, often far from
the mistake. Never free a pointer that did not come from
the allocation functions, such as a local array or a
pointer into the middle of a block. Setting the pointer
to NULL after free guards against a second free.

Example  free(p); p = NULL;

See also: [[malloc]], [[calloc]], [[realloc]], [[stdlib.h]]

@topic exit
_Noreturn void exit(int status);

Ends the program normally: the functions registered with
[[atexit]] are called, newest first; then all open streams
are flushed and closed, and files from [[tmpfile]] are
removed. status goes back to the system: 0 or
[[EXIT_SUCCESS]] for success, EXIT_FAILURE for failure.

Returns never.
@page
Pitfalls: returning n from main does the same as
exit(n). Values other than 0, EXIT_SUCCESS and
EXIT_FAILURE mean different things on different systems,
and many systems keep only the low 8 bits. Calling exit
again from an atexit function is undefined.

Example  if (!fp) exit(EXIT_FAILURE);

[[quick_exit]] ends without the cleanup of exit, [[_Exit]]
without any.

See also: [[EXIT_SUCCESS]], [[atexit]], [[abort]],
[[stdlib.h]]

@topic quick_exit
_Noreturn void quick_exit(int status);

Ends the program normally but without the cleanup of
[[exit]] (C11): the functions registered with [[at_quick_exit]]
are called, newest first, and then _Exit(status).
Functions registered with [[atexit]] are not called, and
whether streams are flushed is up to the system.

Returns never.

Pitfalls: it is meant for a program whose threads cannot
be stopped cleanly; flush what must not be lost first.
Calling quick_exit more than once is undefined.

Example  quick_exit(EXIT_FAILURE);

See also: [[at_quick_exit]], [[exit]], [[_Exit]],
[[stdlib.h]]

@topic at_quick_exit
int at_quick_exit(void (*func)(void));

Registers func to be called when the program ends
through [[quick_exit]] (C11). Functions registered later run
first. At least 32 functions can be registered.

Returns 0 on success, a non-zero value on failure.

Pitfalls: they are not called by [[exit]], which calls
those of [[atexit]] instead: register a function with both
when either ending needs it.

Example  at_quick_exit(save_state);

See also: [[quick_exit]], [[atexit]], [[stdlib.h]]

@topic _Exit
_Noreturn void _Exit(int status);

Ends the program at once, with status as for [[exit]]
(C99): no function registered with [[atexit]] or
[[at_quick_exit]] is called, and whether streams are
flushed and temporary files removed is up to the system.

Returns never.

Pitfalls: buffered output may be lost; [[fflush]] first.
It is the way to end a child process after fork without
running the parent's exit functions twice.

Example  _Exit(EXIT_FAILURE);

See also: [[exit]], [[quick_exit]], [[abort]], [[stdlib.h]]

@topic abort
_Noreturn void abort(void);

Ends the program at once and abnormally, by raising the
signal SIGABRT (unless a handler catches it and does not
return).

Returns never.

Pitfalls: functions registered with [[atexit]] are not
called, and whether buffered output is written and
temporary files removed is up to the system, so output
can be lost. It is meant for errors that must not be
survived; assert() calls it. Use [[exit]] for
normal endings.

Example  if (state > MAX) abort();

See also: [[exit]], [[_Exit]], [[atexit]], [[stdlib.h]]

@topic atexit
int atexit(void (*func)(void));

Registers func to be called when the program ends
through [[exit]] or a return from main. Functions registered
later run first. At least 32 functions can
be registered.

Returns 0 on success, a non-zero value on failure.

Pitfalls: the functions are not called after [[abort]], a
crash or a signal that kills the program. A function
registered twice is called twice. It must not call exit.

Example  atexit(restore_terminal);

See also: [[exit]], [[at_quick_exit]], [[abort]],
[[stdlib.h]]

@topic getenv
char *getenv(const char *name);

Looks up the environment variable name.

Returns a pointer to its value, or NULL when there is no
such variable.

Pitfalls: test for NULL. Do not change the text, and
copy it when you need it later: a later call may
overwrite it. An existing variable can have an empty
value. Names are case-sensitive on most systems.

Example  const char *home = getenv("HOME");

See also: [[system]], [[name]], [[stdlib.h]]

@topic system
int system(const char *command);

Hands the string command to the system's command
processor (the shell) and waits until it has run.
system(NULL) asks whether a command processor exists.

Returns, for NULL, non-zero when there is a command
processor. Otherwise a value that depends on the system;
on POSIX systems it is a wait status, to be taken apart
with WIFEXITED and WEXITSTATUS, or -1 when the shell
could not be started.

@page
Pitfalls: never build the command from text supplied by
a user or a file: characters such as ; \| and $ run other
commands. Flush output first ([[fflush]]) so that the
program's and the command's output keep their order.

Example  if (system("make") != 0) puts("build failed");

See also: [[getenv]], [[exit]], [[stdlib.h]]

@topic atoi
int atoi(const char *s);

Converts the start of the string s to an int: leading
white space is skipped, then an optional sign and
decimal digits are read. The rest of the
string is ignored.

Returns the value, or 0 when s does not start
with a number.

Pitfalls: there is no way to detect an error: "0", "abc"
and "" all give 0, and a value out of range is
undefined. Use [[strtol]] for input that may be wrong.

Example  int port = atoi(argv\[1\]);

See also: [[atol]], [[strtol]], [[atof]], [[sscanf]],
[[stdlib.h]]

@topic atol
long atol(const char *s);

Converts the start of the string s to a long, as [[atoi]]
does for an int. ([[atoll]] gives a long long.)

Returns the value, or 0 when s does not start
with a number.

Pitfalls: no errors are reported and a value out of
range is undefined; use [[strtol]] to check.

Example  long n = atol(field);

See also: [[atoi]], [[strtol]], [[atof]], [[stdlib.h]]

@topic atoll
long long atoll(const char *s);

Converts the start of the string s to a long long, as
[[atoi]] does for an int (C99).

Returns the value, or 0 when s does not start
with a number.

Pitfalls: no errors are reported and a value out of
range is undefined; use [[strtoll]] to check.

Example  long long bytes = atoll(field);

See also: [[atoi]], [[atol]], [[strtoll]], [[stdlib.h]]

@topic atof
double atof(const char *s);

Converts the start of the string s to a double, like
strtod(s, NULL).

Returns the value, or 0.0 when s does not start with a
number.

Pitfalls: it reports no errors; use [[strtod]] to find out
whether anything was converted. Despite the name it
returns a double, not a float. The decimal point is that
of the current locale.

Example  double x = atof("2.5e3");

See also: [[strtod]], [[atoi]], [[sscanf]], [[stdlib.h]]

@topic strtol
long strtol(const char * restrict s,
            char ** restrict endptr, int base);

Converts the start of s to a long. Leading white space
is skipped, then an optional sign and digits in the
given base (2 to 36, letters standing for 10 and up) are
read. Base 0 takes the base from the text: 0x for
hexadecimal, a leading 0 for octal, decimal otherwise.
When endptr is not NULL, *endptr is set to the first
character not converted.

Returns the value, or 0 when no digits were found (then
*endptr is s). When the value is out of range it returns
LONG_MAX or LONG_MIN and sets errno to ERANGE.

Pitfalls: a successful call does not clear errno: set
errno to 0 before the call to detect overflow. Check
*endptr to see whether anything (or everything) was
converted. Base 0 reads "010" as 8.
@page
Example
  errno = 0;
  v = strtol(s, &end, 10);
  if (end == s \|\| *end != '\\0' \|\| errno == ERANGE)
      bad();

See also: [[strtoll]], [[strtoul]], [[strtod]], [[atoi]],
[[errno]], [[stdlib.h]]

@topic strtoll
long long strtoll(const char * restrict s,
                  char ** restrict endptr, int base);

Converts the start of s to a long long, exactly as
[[strtol]] does for a long: the same white space, sign,
bases and endptr (C99).

Returns the value; on overflow LLONG_MAX or LLONG_MIN,
with errno set to ERANGE; 0 when no digits were found.

Pitfalls: set errno to 0 before the call and check
*endptr, as with strtol.

Example  long long n = strtoll(arg, &end, 0);

See also: [[strtol]], [[strtoull]], [[atoll]], [[stdlib.h]]

@topic strtoul
unsigned long strtoul(const char * restrict s,
                      char ** restrict endptr,
                      int base);

Converts the start of s to an unsigned long, as [[strtol]]
does for a long: same white space, bases and endptr.

Returns the value; on overflow ULONG_MAX, with errno set
to ERANGE; 0 when no digits were found.

Pitfalls: a minus sign is accepted and the value negated
in unsigned arithmetic, so "-1" gives ULONG_MAX without
any error: check for '-' yourself when it must not be
there. Set errno to 0 before the call.

Example  unsigned long mask = strtoul(arg, NULL, 16);

See also: [[strtol]], [[strtod]], [[stdlib.h]]

@topic strtoull
unsigned long long strtoull(const char * restrict s,
                            char ** restrict endptr,
                            int base);

Converts the start of s to an unsigned long long, as
[[strtoul]] does for an unsigned long (C99).

Returns the value; on overflow ULLONG_MAX, with errno
set to ERANGE; 0 when no digits were found.

Pitfalls: as with strtoul, a minus sign is accepted and
the value negated, so "-1" gives ULLONG_MAX
without an error.

Example
  unsigned long long id = strtoull(text, NULL, 10);

See also: [[strtoul]], [[strtoll]], [[stdlib.h]]

@topic strtod
double strtod(const char * restrict s,
              char ** restrict endptr);

Converts the start of s to a double. After white space
it reads an optional sign and a decimal number with
optional point and exponent ("1.5e-3"), a hexadecimal
number ("0x1.8p3"), or INF, INFINITY or NAN, in any
case. When endptr is not NULL, *endptr is set to the
first character not converted.

Returns the value, or 0 when nothing could be converted
(then *endptr is s). On overflow it returns HUGE_VAL
with the right sign and sets errno to ERANGE; on
underflow it returns a value no bigger than the smallest
normal number and may set ERANGE.

Pitfalls: set errno to 0 first and check *endptr, as
with [[strtol]]. The decimal point follows the locale.
@page
Example  double d = strtod(text, &end);

See also: [[strtof]], [[strtold]], [[atof]], [[strtol]],
[[stdlib.h]]

@topic strtof
float strtof(const char * restrict s,
             char ** restrict endptr);

Converts the start of s to a float, reading the same
forms as [[strtod]] (C99).

Returns the value, or 0 when nothing could be converted.
On overflow it returns HUGE_VALF with the right sign and
sets errno to ERANGE; on underflow it returns a value no
bigger than the smallest normal float and
may set ERANGE.

Pitfalls: set errno to 0 first and check *endptr.

Example  float f = strtof(text, &end);

See also: [[strtod]], [[strtold]], [[stdlib.h]]

@topic strtold
long double strtold(const char * restrict s,
                    char ** restrict endptr);

Converts the start of s to a long double, reading the
same forms as [[strtod]] (C99).

Returns the value, or 0 when nothing could be converted.
On overflow it returns HUGE_VALL with the right sign and
sets errno to ERANGE.

Pitfalls: set errno to 0 first and check *endptr. Print
the result with %Lf or %Lg.

Example  long double x = strtold(text, &end);

See also: [[strtod]], [[strtof]], [[stdlib.h]]

@topic abs
int abs(int j);

Computes the absolute value of j.

Returns \|j\|.

Pitfalls: abs(INT_MIN) cannot be represented and is
undefined. Use [[labs]] for a long, [[llabs]] for a long long,
and fabs from <math.h> for floating values: abs on a
double converts it to int first.

Example  int dist = abs(x1 - x2);

See also: [[labs]], [[llabs]], [[div]], [[INT_MAX]],
[[stdlib.h]]

@topic labs
long labs(long j);

Computes the absolute value of a long.

Returns \|j\|.

Pitfalls: labs(LONG_MIN) is undefined, as [[abs]] of INT_MIN
is.

Example  long d = labs(a - b);

See also: [[abs]], [[llabs]], [[ldiv]], [[stdlib.h]]

@topic llabs
long long llabs(long long j);

Computes the absolute value of a long long (C99).

Returns \|j\|.

Pitfalls: llabs(LLONG_MIN) is undefined, as [[abs]] of
INT_MIN is.

Example  long long d = llabs(a - b);

See also: [[abs]], [[labs]], [[lldiv]], [[stdlib.h]]

@topic div
div_t div(int numer, int denom);

Divides numer by denom and gives the quotient and the
remainder together, in the members quot and rem of a
div_t. The quotient is rounded toward zero, and
quot * denom + rem == numer.

Returns the div_t. ([[ldiv]] and [[lldiv]] do the same for
long and long long.)

Pitfalls: dividing by zero is undefined, and so is a
result that does not fit, such as div(INT_MIN, -1). The
remainder has the sign of numer: div(-7, 2) is
quot -3, rem -1.

Example
  div_t t = div(secs, 60);  /* t.quot min, t.rem s */

See also: [[ldiv]], [[lldiv]], [[abs]], [[rem]], [[stdlib.h]]

@topic ldiv
ldiv_t ldiv(long numer, long denom);

Does what [[div]] does for long: the quotient and the
remainder together, in the members quot and rem of an
ldiv_t. The quotient is rounded toward zero.

Returns the ldiv_t.

Pitfalls: dividing by zero is undefined, and so is
ldiv(LONG_MIN, -1).

Example  ldiv_t t = ldiv(total, 1000L);

See also: [[div]], [[lldiv]], [[labs]], [[stdlib.h]]

@topic lldiv
lldiv_t lldiv(long long numer, long long denom);

Does what [[div]] does for long long (C99): the quotient and
the remainder together, in the members quot and rem
of an lldiv_t.

Returns the lldiv_t.

Pitfalls: dividing by zero is undefined, and so is
lldiv(LLONG_MIN, -1).

Example  lldiv_t t = lldiv(ns, 1000000000LL);

See also: [[div]], [[ldiv]], [[llabs]], [[stdlib.h]]

@topic qsort
void qsort(void *base, size_t nmemb, size_t size,
           int (*compar)(const void *, const void *));

Sorts the array base of nmemb elements of size bytes
each, in place. compar is called with pointers to two
elements and returns a negative value, 0 or a positive
value when the first sorts before, together with, or
after the second.

Returns nothing.

Pitfalls: the sort is not stable: equal elements may
change order. Returning a - b from compar can overflow;
write (a > b) - (a < b). compar must give a consistent
order. The pointers point at the elements: for an array
of strings they are char **, not char *.
@page
Example
  int by_int(const void *p, const void *q)
  \{ int a = *(const int *)p, b = *(const int *)q;
    return (a > b) - (a < b); \}
  qsort(v, n, sizeof v\[0\], by_int);

See also: [[bsearch]], [[strcmp]], [[stdlib.h]]

@topic bsearch
void *bsearch(const void *key, const void *base,
              size_t nmemb, size_t size,
              int (*compar)(const void *,
                            const void *));

Searches the sorted array base of nmemb elements of size
bytes for an element equal to *key. compar is called
with key as its first argument and an element
as its second.

Returns a pointer to a matching element, or NULL when
there is none. When several elements match, any of them
may be returned.

@page
Pitfalls: the array must be sorted in the order of
compar, for example by [[qsort]] with the same function. The
first argument of compar is the key, which may be of
another type than the elements.

Example  e = bsearch(&id, tab, n, sizeof tab\[0\], by_id);

See also: [[qsort]], [[key]], [[stdlib.h]]

@topic rand
int rand(void);

Computes the next number of a pseudo-random sequence.

Returns a number from 0 to [[RAND_MAX]], which is at least
32767.

Pitfalls: without [[srand]] the sequence is the same in
every run. rand() % n favours small values a little when
n does not divide RAND_MAX + 1, and the low bits of some
generators are poor; rand() / (RAND_MAX / n + 1) is
better. Never use it for passwords, keys or anything
else that must be hard to guess.

Example  int die = rand() % 6 + 1;

See also: [[srand]], [[stdlib.h]]

@topic RAND_MAX
RAND_MAX  (a macro of <stdlib.h>)

The largest value that [[rand]] returns: an int constant of
at least 32767. rand returns values from 0 to RAND_MAX.

Pitfalls: with a RAND_MAX of 32767, rand() % 100000
never reaches most of its range;
rand() / (RAND_MAX + 1.0) gives a double from 0 up to,
but not including, 1.

Example  double u = rand() / (RAND_MAX + 1.0);

See also: [[rand]], [[srand]], [[stdlib.h]]

@topic srand
void srand(unsigned int seed);

Starts a new sequence of pseudo-random numbers for [[rand]].
The same seed gives the same sequence again; a program
that never calls srand runs as if it called srand(1).

Returns nothing.

Pitfalls: call it once at the start, not before each
rand. srand(time(NULL)) gives the same numbers to two
runs started within the same second. Reusing a known
seed is handy for tests that must repeat.

Example  srand((unsigned)time(NULL));

See also: [[rand]], [[stdlib.h]]

@topic mblen
int mblen(const char *s, size_t n);

Tells how many bytes, of at most n, make up the
multibyte character at s in the current locale's
encoding (UTF-8, for example). A character takes at most
MB_CUR_MAX bytes, and in any locale at most MB_LEN_MAX
(of <limits.h>).

Returns the number of bytes; 0 when s points to the null
character; -1 when the bytes are not a valid character.
With s a null pointer: non-zero when the encoding has a
shift state, 0 otherwise (and the state is reset).

Pitfalls: the program starts in the "C" locale, which
knows only a minimal character set: call setlocale
first. mblen keeps a hidden shift state; mbrlen of
<wchar.h> does not.
@page
Example
  for (; *p; p += k)
      if ((k = mblen(p, MB_CUR_MAX)) < 1) break;

See also: [[mbtowc]], [[mbstowcs]], [[stdlib.h]]

@topic mbtowc
int mbtowc(wchar_t * restrict pwc,
           const char * restrict s, size_t n);

Reads the multibyte character at s, of at most n bytes,
and stores it as a wide character in *pwc when pwc is
not a null pointer.

Returns what [[mblen]] returns: the number of bytes read, 0
for the null character, -1 for an invalid sequence; with
s a null pointer, whether the encoding has a
shift state.

Pitfalls: it depends on the locale and keeps a hidden
shift state; mbrtowc of <wchar.h> is the safer choice.

Example  if (mbtowc(&wide, p, MB_CUR_MAX) < 1) bad();

See also: [[wctomb]], [[mblen]], [[mbstowcs]], [[stdlib.h]]

@topic wctomb
int wctomb(char *s, wchar_t wchar);

Stores the multibyte form of the wide character wchar in
the array s, which must have room for MB_CUR_MAX bytes.

Returns the number of bytes stored, or -1 when wchar has
no multibyte form; with s a null pointer, whether the
encoding has a shift state.

Pitfalls: the bytes are not followed by a null
character. It depends on the locale; wcrtomb of
<wchar.h> keeps no hidden state.

Example  char mb\[MB_LEN_MAX\]; int k = wctomb(mb, wchar);

See also: [[mbtowc]], [[wcstombs]], [[stdlib.h]]

@topic mbstowcs
size_t mbstowcs(wchar_t * restrict pwcs,
                const char * restrict s, size_t n);

Converts the multibyte string s into wide characters,
storing at most n of them in pwcs, the null included
when there is room.

Returns the number of wide characters stored, without
the null, or (size_t)-1 when s holds an invalid
sequence.

Pitfalls: when the result is n the array holds no null.
With pwcs a null pointer it only counts the characters
(POSIX; not in the C standard).

Example  size_t k = mbstowcs(wide, text, 80);

See also: [[wcstombs]], [[mbtowc]], [[mblen]], [[stdlib.h]]

@topic wcstombs
size_t wcstombs(char * restrict s,
                const wchar_t * restrict pwcs,
                size_t n);

Converts the wide string pwcs into a multibyte string,
storing at most n bytes in s, the null included when
there is room.

Returns the number of bytes stored, without the null, or
(size_t)-1 when a wide character has no multibyte form.

Pitfalls: a character is never cut in half: conversion
stops before one that does not fit. When the result is
n, s holds no null.

Example  size_t k = wcstombs(bytes, wide, sizeof bytes);

See also: [[mbstowcs]], [[wctomb]], [[stdlib.h]]
