@# The C library: <string.h>.

@topic string.h
#include <string.h>: strings and blocks of memory

A string is an array of char that ends with a null
character ('\\0'). The str functions work on strings, the
mem functions on a number of bytes, nulls included.

Length and copying
  [[strlen]]    [[strcpy]]    [[strncpy]]   [[strcat]]
  [[strncat]]
Comparing
  [[strcmp]]    [[strncmp]]   [[strcoll]]   [[strxfrm]]
Searching
  [[strchr]]    [[strrchr]]   [[strstr]]    [[strpbrk]]
  [[strspn]]    [[strcspn]]   [[strtok]]
Memory blocks
  [[memcpy]]    [[memmove]]   [[memset]]    [[memcmp]]
  [[memchr]]
Errors
  [[strerror]]
@page
None of these functions knows how large an array is: the
caller must make sure that every result fits. Copying
between objects that overlap is undefined, except with
[[memmove]].

[[size_t]], the type of sizes and lengths, and [[NULL]] are
also defined here.

restrict in a prototype (C99) promises that what the
pointer reaches is reached through no other argument
while the function runs: for [[memcpy]], [[strcpy]] and the
like, the source and the destination must not overlap.

See also: [[stdio.h]], [[stdlib.h]], [[ctype.h]]

@topic strlen
size_t strlen(const char *s);

Counts the characters of the string s, up to but not
including its null character.

Returns the length.

Pitfalls: an array that holds a string needs
strlen(s) + 1 chars, one more for the null. s must end
with a null, otherwise strlen reads past the array.
strlen counts every time it is called, so
  for (i = 0; i < strlen(s); i++)
walks the string again on each pass: keep the length in
a variable. sizeof gives the size of an array, not the
length of the string in it.

Example  char *dup = malloc(strlen(s) + 1);

See also: [[strcpy]], [[strchr]], [[memchr]], [[string.h]]

@topic strcpy
char *strcpy(char * restrict dest,
             const char * restrict src);

Copies the string src, with its null character, into the
array dest.

Returns dest.

Pitfalls: strcpy does not check that dest is big enough;
copying a longer string overruns it, a frequent cause of
crashes and security holes. Check strlen(src) first, or
use [[snprintf]]. dest and src must not overlap.

Example  strcpy(buf, "none");

See also: [[strncpy]], [[strcat]], [[memcpy]], [[strlen]],
[[string.h]]

@topic strncpy
char *strncpy(char * restrict dest,
              const char * restrict src, size_t n);

Copies at most n characters of the string src into dest.
When src is shorter than n, the rest of the n characters
of dest are filled with null characters.

Returns dest.
@page
Pitfalls: when src has n or more characters, dest gets
no null character and is not a string. End it yourself:
  strncpy(buf, s, sizeof buf - 1);
  buf\[sizeof buf - 1\] = 0;
or use snprintf(buf, sizeof buf, "%s", s). It always
writes all n characters, which is slow for a large n.
dest and src must not overlap.

Example  strncpy(code, input, 3); code\[3\] = '\\0';

See also: [[strcpy]], [[strncat]], [[snprintf]], [[string.h]]

@topic strcat
char *strcat(char * restrict dest,
             const char * restrict src);

Appends the string src, with its null character, to the
end of the string dest.

Returns dest.

Pitfalls: dest must already hold a string (an array
filled with garbage is not one) and must have room for
strlen(dest) + strlen(src) + 1 chars; strcat does not
check. It searches for the end of dest on every call, so
building a long string with many strcat calls is slow.
dest and src must not overlap.

Example  strcat(path, "/");

See also: [[strncat]], [[strcpy]], [[strlen]], [[string.h]]

@topic strncat
char *strncat(char * restrict dest,
              const char * restrict src, size_t n);

Appends at most n characters of the string src to the
end of the string dest, and then always a
null character.

Returns dest.

Pitfalls: n limits what is taken from src; it is not the
size of dest. dest needs room for strlen(dest) + n + 1
chars, so to fill an array without overrunning it write
  strncat(buf, s, sizeof buf - strlen(buf) - 1);
dest and src must not overlap.

Example  strncat(line, word, 10);

See also: [[strcat]], [[strncpy]], [[strlen]], [[string.h]]

@topic strcmp
int strcmp(const char *s1, const char *s2);

Compares the strings s1 and s2 character by character,
each taken as an unsigned char.

Returns a negative value when s1 sorts before s2, 0 when
they are equal, a positive value when s1 sorts after s2.

Pitfalls: the result is not always -1 or 1:
test < 0, == 0 or > 0. Writing s1 == s2 compares the
pointers, not the text. The order is that of the
character codes, so "Zoo" sorts before "apple", and "10"
before "9". For the order of the user's language
use [[strcoll]].

Example  if (strcmp(cmd, "quit") == 0) done = 1;

See also: [[strncmp]], [[strcoll]], [[memcmp]], [[qsort]],
[[string.h]]

@topic strncmp
int strncmp(const char *s1, const char *s2, size_t n);

Compares at most the first n characters of s1 and s2, as
[[strcmp]] does; it stops early at a null character.

Returns a negative value, 0 or a positive
value, as strcmp.

Pitfalls: it is the way to test a prefix:
  strncmp(s, "--", 2) == 0
but count the characters right: a wrong n quietly
compares too little. With n 0 the strings are
always equal.

Example  if (strncmp(line, "#include", 8) == 0) inc++;

See also: [[strcmp]], [[memcmp]], [[strstr]], [[string.h]]

@topic strchr
char *strchr(const char *s, int c);

Finds the first occurrence of the character c (converted
to char) in the string s. The null character at the end
counts as part of the string, so strchr(s, '\\0')
finds the end.

Returns a pointer to the character found, or NULL when c
is not in s.

Pitfalls: test for NULL before using the result. The
result is a plain char pointer even when s is const: do
not write through it into a string you may not change.

Example  char *dot = strchr(path, '.');

See also: [[strrchr]], [[strpbrk]], [[strstr]], [[memchr]],
[[string.h]]

@topic strrchr
char *strrchr(const char *s, int c);

Finds the last occurrence of the character c (converted
to char) in the string s; the null at the end counts.

Returns a pointer to the character found, or NULL when c
is not in s.

Pitfalls: test for NULL. Good for the extension or the
last part of a path, but a dot may also stand in a
directory name: look only after the last slash.

Example  char *base = strrchr(path, '/');

See also: [[strchr]], [[strstr]], [[memchr]], [[string.h]]

@topic strstr
char *strstr(const char *haystack, const char *needle);

Finds the first place where the string needle occurs in
the string haystack.

Returns a pointer to the start of that place in
haystack, or NULL when needle does not occur. An empty
needle is found at the start: the result is haystack.

Pitfalls: it is case-sensitive. Test for
NULL before use.

Example  if (strstr(line, "error")) errors++;

See also: [[strchr]], [[strpbrk]], [[strncmp]], [[memchr]],
[[string.h]]

@topic strtok
char *strtok(char * restrict s,
             const char * restrict delim);

Splits a string into tokens, separated by any of the
characters in delim. The first call passes the string;
each later call passes NULL and goes on where the last
one stopped. Each token is ended by writing a null
character over the separator after it.

Returns a pointer to the next token, or NULL when there
are no more.

Pitfalls: strtok changes the string, so it cannot work
on a string literal or on text you must keep. It
remembers its place in a hidden variable: two splits
cannot be interleaved (not even in a called function)
and it is not thread-safe. Adjacent separators count as
one, so empty fields vanish: "a,,b" gives "a" and "b".
@page
Example
  for (p = strtok(line, " \\t"); p;
       p = strtok(NULL, " \\t"))
      puts(p);

See also: [[strspn]], [[strcspn]], [[strpbrk]], [[strchr]],
[[string.h]]

@topic strspn
size_t strspn(const char *s, const char *accept);

Measures how many characters at the start of s are all
among the characters of accept.

Returns the length of that first part of s: 0 when the
first character of s is not in accept.

Pitfalls: accept is a set of characters, not a word: the
order of its characters does not matter.

Example
  s += strspn(s, " \\t");   /* skip blanks and tabs */

See also: [[strcspn]], [[strpbrk]], [[strtok]], [[string.h]]

@topic strcspn
size_t strcspn(const char *s, const char *reject);

Measures how many characters at the start of s are none
of the characters of reject.

Returns the length of that first part of s: the index of
the first character of s that is in reject, or strlen(s)
when there is none.

Pitfalls: as with [[strspn]], reject is a set of characters.
It is a safe way to cut the newline that [[fgets]] keeps:
the result is always a valid index.

Example  line\[strcspn(line, "\\r\\n")\] = '\\0';

See also: [[strspn]], [[strpbrk]], [[strtok]], [[fgets]],
[[string.h]]

@topic strpbrk
char *strpbrk(const char *s, const char *accept);

Finds the first character of s that is one of the
characters of accept.

Returns a pointer to that character, or NULL when s
holds none of them.

Pitfalls: test for NULL. [[strcspn]] tells the same as an
index, which is never NULL.

Example  char *sign = strpbrk(expr, "+-*/");

See also: [[strchr]], [[strcspn]], [[strspn]], [[strstr]],
[[string.h]]

@topic strerror
char *strerror(int errnum);

Gives the message text for an error number, normally the
value of errno after a call that failed.

Returns a pointer to the text.

Pitfalls: do not change the text; a later call may
overwrite it, and strerror need not be thread-safe. Save
errno first: other calls made before strerror
may change it.

Example
  fprintf(stderr, "%s: %s\\n", path, strerror(errno));

See also: [[perror]], [[fprintf]], [[string.h]]

@topic memcpy
void *memcpy(void * restrict dest,
             const void * restrict src, size_t n);

Copies n bytes from src to dest.

Returns dest.

Pitfalls: when the two areas overlap the result is
undefined: use [[memmove]]. n counts bytes, so multiply by
the element size when copying arrays: memcpy(a, b, n)
copies only n bytes of an int array. Both areas must
hold n bytes.

Example  memcpy(dst, src, count * sizeof *src);

See also: [[memmove]], [[memset]], [[strcpy]], [[memcmp]],
[[string.h]]

@topic memmove
void *memmove(void *dest, const void *src, size_t n);

Copies n bytes from src to dest, correctly even when the
two areas overlap: the result is as if the bytes went
through a separate buffer first.

Returns dest.

Pitfalls: n counts bytes, not elements. When the areas
can never overlap, [[memcpy]] may be a little faster.

Example  memmove(a, a + 1, (n - 1) * sizeof a\[0\]);

See also: [[memcpy]], [[memset]], [[string.h]]

@topic memset
void *memset(void *s, int c, size_t n);

Sets n bytes, starting at s, to the value c converted to
unsigned char.

Returns s.

Pitfalls: it sets bytes: memset(a, 1, sizeof a) on an
int array does not make every element 1 (only 0 and -1
work that way). The value comes before the count;
swapping them sets nothing. sizeof of a pointer is not
the size of the block it points to.

Example  memset(&rec, 0, sizeof rec);

See also: [[memcpy]], [[calloc]], [[memcmp]], [[string.h]]

@topic memcmp
int memcmp(const void *s1, const void *s2, size_t n);

Compares the first n bytes of s1 and s2, each taken as
an unsigned char.

Returns a negative value, 0 or a positive value, as the
first differing byte of s1 is less than, equal to or
greater than that of s2; 0 when all n bytes agree.

Pitfalls: do not compare structures with it: padding
bytes between members may differ. It does not stop at a
null character. The sign, not the size, of the
result counts.

Example  if (memcmp(hdr, "PK", 2) == 0) zip = 1;

See also: [[strcmp]], [[strncmp]], [[memchr]], [[memcpy]],
[[string.h]]

@topic memchr
void *memchr(const void *s, int c, size_t n);

Finds the first byte equal to c (converted to unsigned
char) in the first n bytes of s.

Returns a pointer to that byte, or NULL when none of the
n bytes equals c.

Pitfalls: it does not stop at a null character, so it
also searches binary data; the n bytes must all
be readable.

Example  char *nl = memchr(buf, '\\n', count);

See also: [[strchr]], [[memcmp]], [[strrchr]], [[string.h]]

@topic strcoll
int strcoll(const char *s1, const char *s2);

Compares s1 and s2 in the order of the current locale
(its LC_COLLATE part, set with setlocale from
<locale.h>). In the "C" locale it is the same as [[strcmp]].

Returns a negative value, 0 or a positive
value, as strcmp.

Pitfalls: the program starts in the "C" locale; call
setlocale(LC_COLLATE, "") to use the user's. Comparing
many times is slow; transform the strings once
with [[strxfrm]].

Example  qsort(words, n, sizeof *words, by_locale);

See also: [[strxfrm]], [[strcmp]], [[qsort]], [[string.h]]

@topic strxfrm
size_t strxfrm(char * restrict dest,
               const char * restrict src, size_t n);

Transforms the string src into dest in such a way that
comparing two results with [[strcmp]] gives the same answer
as comparing the originals with [[strcoll]]. At most n
bytes are written, the null included.

Returns the length of the whole transformed string,
without the null. When it is n or more, dest holds
nothing useful.

Pitfalls: the result may be much longer than src. Call
it with n 0 (dest may then be NULL) to learn the size
needed, then allocate that plus 1.

Example  size_t need = strxfrm(NULL, s, 0) + 1;

See also: [[strcoll]], [[strcmp]], [[string.h]]
