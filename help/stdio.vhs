@# The C library: <stdio.h>.

@topic stdio.h
#include <stdio.h>: input, output and files

Streams are reached through FILE pointers; [[stdin]],
[[stdout]] and [[stderr]] are open when the program starts.

Formatted output
  [[printf]]    [[fprintf]]   [[sprintf]]   [[snprintf]]
  [[vprintf]] and its kin vfprintf, vsprintf, vsnprintf
Formatted input
  [[scanf]]     [[fscanf]]    [[sscanf]]
  [[vscanf]] and its kin vfscanf, vsscanf
Characters and lines
  [[fgetc]]     [[getc]]      [[getchar]]   [[ungetc]]
  [[fputc]]     [[putc]]      [[putchar]]
  [[fgets]]     [[fputs]]     [[puts]]      (gets: removed)
@page
Files and blocks
  [[fopen]]     [[freopen]]   [[fclose]]    [[fflush]]
  [[fread]]     [[fwrite]]    [[setvbuf]]   [[setbuf]]
  [[fseek]]     [[ftell]]     [[rewind]]
  [[fgetpos]]   [[fsetpos]]
  [[tmpfile]]   [[tmpnam]]    [[remove]]    [[rename]]
Errors
  [[feof]]      [[ferror]]    [[clearerr]]  [[perror]]
  [[errno]]
@page
Types and values
  [[FILE]]          the type of a stream
  fpos_t        a file position, for fgetpos
  size_t        the type of sizes and counts
  [[EOF]]           the negative int that marks end of file
  NULL          a null pointer
  stdin, stdout, stderr   the three standard streams
  [[SEEK_SET]], SEEK_CUR, SEEK_END  the origins of fseek
  BUFSIZ        the size of setbuf buffers
  _IOFBF, _IOLBF, _IONBF  buffering modes of setvbuf
  FILENAME_MAX, L_tmpnam, TMP_MAX  sizes for file names

Output to a stream is buffered (stderr's is not fully):
it reaches the file or the terminal when the buffer is
full, at a newline (for a terminal), on fflush, on
fclose or when the program ends through exit.

See also: [[string.h]], [[stdlib.h]], [[ctype.h]]

@topic FILE
FILE  (a type of <stdio.h>)

An object that holds everything the library needs to
work a stream: its buffer, its position, and its
end-of-file and error indicators. Programs only ever use
pointers to it.

  FILE *fp = fopen("data.txt", "r");

stdin, stdout and stderr are FILE pointers that are open
when the program starts.

Pitfalls: never copy a FILE object or look inside it; a
FILE pointer is invalid once the stream is closed.

See also: [[fopen]], [[fclose]], [[stdio.h]]

@topic EOF
EOF  (a macro of <stdio.h>)

A negative int constant (usually -1) that the character
functions return for end of file or an error. Other
functions, such as [[fclose]], [[fputs]] and [[scanf]], also
use it to report failure.

Pitfalls: keep the result of getchar() and friends in an
int. A char cannot hold every character and EOF apart:
with a signed char the byte 0xFF looks like EOF, with an
unsigned char EOF is never seen.

  int c;
  while ((c = getchar()) != EOF) putchar(c);

Use [[feof]] and [[ferror]] to tell end of file from error.

See also: [[getchar]], [[fgetc]], [[stdio.h]]

@topic stdin
stdin  (a macro of <stdio.h>, of type FILE *)

The standard input stream, open when the program starts:
what the user types, or the file or pipe the input was
redirected from. [[getchar]], [[scanf]] and [[gets]] read
from it.

It is fully buffered exactly when it is known not to be
an interactive device; input from a terminal usually
arrives a line at a time, after Enter.

Pitfalls: fflush(stdin) is undefined: to skip the rest
of a line, read up to the newline. At end of file [[feof]]
stays set until [[clearerr]].

Example
  while (fgets(line, sizeof line, stdin)) count++;

See also: [[stdout]], [[stderr]], [[freopen]], [[stdio.h]]

@topic stdout
stdout  (a macro of <stdio.h>, of type FILE *)

The standard output stream, open when the program
starts: the terminal, or the file or pipe the output was
redirected to. [[printf]], [[puts]] and [[putchar]] write to it.

It is fully buffered exactly when it is known not to be
an interactive device; on a terminal it is usually line
buffered, so text appears at each newline.

Pitfalls: a prompt without a newline needs
fflush(stdout) before the program waits for input.
Output is lost when the program ends through
[[abort]] or a crash.

Example  printf("Name: "); fflush(stdout);

See also: [[stdin]], [[stderr]], [[setvbuf]], [[stdio.h]]

@topic stderr
stderr  (a macro of <stdio.h>, of type FILE *)

The standard error stream, open when the program starts,
for diagnostics. It is never fully buffered, so a
message appears at once (usually it is not
buffered at all).

Pitfalls: write error messages here, not to [[stdout]]:
they then reach the user even when the output goes to a
file or a pipe. [[perror]] writes to stderr.

Example  fprintf(stderr, "%s: no such file\\n", path);

See also: [[stdout]], [[stdin]], [[perror]], [[fprintf]],
[[stdio.h]]

@topic SEEK_SET
SEEK_SET  SEEK_CUR  SEEK_END  (macros of <stdio.h>)

The values of the whence argument of [[fseek]], which say
where offset counts from:
  SEEK_SET   the start of the file
  SEEK_CUR   the current position
  SEEK_END   the end of the file

Pitfalls: a binary stream need not support SEEK_END
meaningfully, and on a text stream only SEEK_SET with 0
or a value from [[ftell]] is portable. The three are
distinct int constants; do not count on their values.

Example
  fseek(fp, -4L, SEEK_END);   /* the last 4 bytes */

See also: [[fseek]], [[ftell]], [[rewind]], [[stdio.h]]

@topic BUFSIZ
BUFSIZ  (a macro of <stdio.h>)

An integer constant, at least 256: the size of the
buffer that [[setbuf]] expects, and a reasonable size for
buffers of [[setvbuf]], [[fread]] and [[fgets]].

Pitfalls: it is the library's choice, not the best size
for every file; it says nothing about the longest line.

Example  static char buf\[BUFSIZ\]; setbuf(fp, buf);

See also: [[setbuf]], [[setvbuf]], [[stdio.h]]

@topic errno
errno  (a macro of <errno.h>: a modifiable int)

Holds the number of the last error a library function
reported through it: a positive value such as EDOM (a
math argument out of domain), ERANGE (a result out of
range) or EILSEQ (an invalid multibyte sequence). It
is 0 when the program starts; no library function sets
it to 0. [[perror]] and [[strerror]] turn it into a message.

Pitfalls: errno means something only after a function
that is described to set it has failed: any other call
may leave a non-zero value even when it succeeds. Test
the function's result first, and set errno to 0 before a
call such as [[strtol]] whose result alone cannot tell. Save
it before calling anything else.

Example  errno = 0; v = strtol(s, &end, 10);

See also: [[perror]], [[strerror]], [[stdio.h]]

@topic printf
int printf(const char * restrict format, ...);

Writes text to stdout. Ordinary characters of format are
copied; each conversion, a % followed by a letter, is
replaced by the next argument, formatted.

Returns the number of characters written, or a negative
value on an output or encoding error.

Conversions
  %d %i   int in decimal        %u      unsigned int
  %o      unsigned, octal       %x %X   unsigned, hex
  %c      one character         %s      a string
  %f      double, 123.456000    %e %E   double, 1.23e+02
  %g %G   %f or %e, by size     %p      a pointer
  %%      a percent sign        %a      double, in hex

Example  printf("%-10s %5.2f\\n", item, price);
@page
Between % and the letter, in this order:
  flags      -  left-justify    +  always a sign
             0  pad with zeros  #  0x prefix, and so on
             (blank) a blank where a + sign would go
  width      the least number of characters; * takes it
             from an int argument
  .precision the least number of digits for %d %i %o %u
             %x %X; digits after the point for %f %e %a;
             significant digits for %g; the most
             characters printed for %s
  length     hh h l ll z j t for integers (ll for
             long long, z for size_t); L for long double

@page
Pitfalls: an argument that does not match its conversion
is undefined behaviour (for example a long printed with
%d). Never pass text from outside as the format: use
printf("%s", text). Output to a terminal may wait in the
buffer until a newline or [[fflush]].

See also: [[fprintf]], [[sprintf]], [[snprintf]], [[puts]],
[[scanf]], [[stdio.h]]

@topic fprintf
int fprintf(FILE * restrict stream,
            const char * restrict format, ...);

Writes formatted text to stream, exactly as [[printf]] does
to stdout; printf(...) is fprintf(stdout, ...).

Returns the number of characters written, or a negative
value on an output or encoding error.

Pitfalls: the stream comes first, unlike [[fputs]]. Error
messages belong on [[stderr]], which is never fully
buffered, so they appear at once and are kept apart from
normal output.

Example  fprintf(stderr, "cannot open %s\\n", path);

See also: [[printf]], [[sprintf]], [[fputs]], [[perror]],
[[stdio.h]]

@topic sprintf
int sprintf(char * restrict s,
            const char * restrict format, ...);

Formats like [[printf]], but stores the text in the array s
and ends it with a null character.

Returns the number of characters stored, not counting
the null character, or a negative value on an error.

Pitfalls: sprintf does not know how big s is. Text
longer than the array overruns it, which is a classic
security hole: prefer [[snprintf]]. s must not overlap any
of the arguments, so sprintf(s, "%s!", s) is undefined.

Example  sprintf(name, "file%03d.txt", n);

See also: [[snprintf]], [[printf]], [[sscanf]], [[strcpy]],
[[stdio.h]]

@topic snprintf
int snprintf(char * restrict s, size_t n,
             const char * restrict format, ...);

Formats like [[printf]] into the array s, but writes at most
n characters, the null character included: the text is
cut to n - 1 characters and always ends with a null
(when n is greater than 0). With n 0, s may be a null
pointer and nothing is written.

Returns the length the whole text would have had,
without the null, or a negative value on an error. A
result of n or more means the text was cut.

Pitfalls: compare the result with n to spot truncation;
snprintf(NULL, 0, ...) tells how big a buffer must be.

Example  snprintf(buf, sizeof buf, "%s/%s", dir, file);

See also: [[sprintf]], [[printf]], [[strncpy]], [[stdio.h]]

@topic scanf
int scanf(const char * restrict format, ...);

Reads text from stdin and converts it as format says,
storing each value through the next argument, which must
be a pointer. A blank in format skips any white space;
other characters must match the input exactly.

Returns the number of values stored, which may be fewer
than asked for (0 when the first input does not match),
or EOF when the input ends or fails before the
first conversion.
@page
Conversions
  %d      int             %u %o %x   unsigned int
  %f %e %g  float (%lf: double, %Lf: long double)
  %s      a word, up to white space, into a char array
  %c      characters, without skipping white space
  %\[abc\]  a run of the listed characters; %\[^abc\] others
  %n      stores the count of characters read so far
  %%      a percent sign

A number between % and the letter is the greatest width
to read; * reads a value and stores nothing.
@page
Pitfalls: pass addresses (&n, not n), except for arrays.
%s and %\[ without a width can overrun the array: use
%79s for a char\[80\]. Always check the result against the
number of values expected. Input that does not match
stays unread, so a loop that retries the same scanf can
spin forever. The newline after a number stays in the
input and ends the next %c or [[fgets]]; reading whole lines
with fgets and taking them apart with [[sscanf]] is easier
to get right.

Example  if (scanf("%d %d", &x, &y) != 2) return 1;

See also: [[fscanf]], [[sscanf]], [[fgets]], [[printf]],
[[stdio.h]]

@topic fscanf
int fscanf(FILE * restrict stream,
           const char * restrict format, ...);

Reads formatted input from stream, exactly as [[scanf]] does
from stdin.

Returns the number of values stored, or EOF when the
input ends or fails before the first conversion.

Pitfalls: the same as for [[scanf]]: check the result, give
every %s a width, and remember that unmatched input
stays in the stream. To find out why it stopped, use
[[feof]] and [[ferror]].

Example
  while (fscanf(fp, "%63s %d", word, &v) == 2) n++;

See also: [[scanf]], [[sscanf]], [[fgets]], [[fprintf]],
[[stdio.h]]

@topic sscanf
int sscanf(const char * restrict s,
           const char * restrict format, ...);

Reads formatted input from the string s, as [[scanf]] does
from stdin; the end of the string is the end of input.

Returns the number of values stored, or EOF when the
string ends before the first conversion.

Pitfalls: sscanf does not move along the string: a
second call starts again at its beginning (use %n to
learn how far it got). Numbers out of range are
undefined behaviour; use [[strtol]] when that matters.

Example
  if (sscanf(line, "%d:%d", &h, &m) == 2) wake(h, m);

See also: [[scanf]], [[fscanf]], [[fgets]], [[strtol]],
[[sprintf]], [[stdio.h]]

@topic vprintf
int vprintf(const char * restrict format, va_list arg);

Does what [[printf]] does, but takes the arguments from arg,
a variable argument list of <stdarg.h> that the caller
has started with va_start. The vprintf family lets a
function with a ... parameter of its own hand its
arguments on.

Returns what printf returns: the number of characters
written, or a negative value on an output or encoding
error.

Pitfalls: vprintf does not call va_end: the caller must,
and after the call arg is good for nothing else (va_copy
makes a second list first). The format handed to a
wrapper must still match its arguments.
@page
Example
  void note(const char *fmt, ...)
  \{ va_list args; va_start(args, fmt);
    vprintf(fmt, args); va_end(args); \}

See also: [[vfprintf]], [[vsprintf]], [[vsnprintf]],
[[vscanf]], [[printf]], [[stdio.h]]

@topic vfprintf
int vfprintf(FILE * restrict stream,
             const char * restrict format, va_list arg);

Does what [[fprintf]] does, with the arguments taken from
the variable argument list arg (see [[vprintf]]).

Returns the number of characters written, or a negative
value on an output or encoding error.

Pitfalls: the caller starts arg with va_start and ends
it with va_end; after the call arg may only be ended.

Example  vfprintf(stderr, fmt, args);

See also: [[vprintf]], [[fprintf]], [[stdio.h]]

@topic vsprintf
int vsprintf(char * restrict s,
             const char * restrict format, va_list arg);

Does what [[sprintf]] does, with the arguments taken from
the variable argument list arg (see [[vprintf]]).

Returns the number of characters stored, without the
null character, or a negative value on an error.

Pitfalls: like sprintf it cannot know the size of s and
can overrun it: use [[vsnprintf]].

Example  vsprintf(msg, fmt, args);

See also: [[vsnprintf]], [[sprintf]], [[vprintf]],
[[stdio.h]]

@topic vsnprintf
int vsnprintf(char * restrict s, size_t n,
              const char * restrict format,
              va_list arg);

Does what [[snprintf]] does, with the arguments taken from
the variable argument list arg (see [[vprintf]]): at most
n characters are stored, the null character included.

Returns the length the whole text would have had,
without the null, or a negative value on an error; a
result of n or more means the text was cut.

Pitfalls: to measure and then format, call it twice with
two lists (va_copy): the first call uses arg up.

Example  vsnprintf(msg, sizeof msg, fmt, args);

See also: [[vsprintf]], [[snprintf]], [[vprintf]], [[stdio.h]]

@topic vscanf
int vscanf(const char * restrict format, va_list arg);

Does what [[scanf]] does, with the pointers taken from the
variable argument list arg (see [[vprintf]]). (C99.)

Returns the number of values stored, or EOF when the
input ends or fails before the first conversion.

Pitfalls: the same as for scanf: check the result and
give every %s a width.

Example  n = vscanf(fmt, args);

See also: [[vfscanf]], [[vsscanf]], [[scanf]], [[stdio.h]]

@topic vfscanf
int vfscanf(FILE * restrict stream,
            const char * restrict format, va_list arg);

Does what [[fscanf]] does, with the pointers taken from the
variable argument list arg (see [[vprintf]]). (C99.)

Returns the number of values stored, or EOF when the
input ends or fails before the first conversion.

Pitfalls: as for [[scanf]]; the caller ends arg with
va_end.

Example  n = vfscanf(fp, fmt, args);

See also: [[vscanf]], [[vsscanf]], [[fscanf]], [[stdio.h]]

@topic vsscanf
int vsscanf(const char * restrict s,
            const char * restrict format, va_list arg);

Does what [[sscanf]] does, with the pointers taken from the
variable argument list arg (see [[vprintf]]). (C99.)

Returns the number of values stored, or EOF when the
string ends before the first conversion.

Pitfalls: as for sscanf, each call starts again at the
beginning of s.

Example  n = vsscanf(line, fmt, args);

See also: [[vscanf]], [[vfscanf]], [[sscanf]], [[stdio.h]]

@topic fopen
FILE *fopen(const char * restrict filename,
            const char * restrict mode);

Opens a file and gives a stream for it. mode is one of:
  "r"   read; the file must exist
  "w"   write; makes the file empty, or creates it
  "a"   append: every write goes to the end
  "r+"  read and write; the file must exist
  "w+"  read and write; makes it empty or creates it
  "a+"  read anywhere, write at the end
Add "b" ("rb", "w+b") for a binary stream, which reads
and writes bytes unchanged; C11 also has "x" ("wx"):
fail when the file exists.

Returns the new stream, or NULL when the file cannot be
opened; errno then usually says why.
@page
Pitfalls: always test for NULL. "w" destroys what the
file held. When one stream switches between reading and
writing, call [[fseek]] first (or [[fflush]] after writing). On
some systems text streams translate line ends, so open
files that are not text with "b".

Example  FILE *fp = fopen("log.txt", "a");

See also: [[fclose]], [[FILE]], [[fread]], [[fgets]],
[[perror]], [[tmpfile]], [[stdio.h]]

@topic freopen
FILE *freopen(const char * restrict filename,
              const char * restrict mode,
              FILE * restrict stream);

Closes the file of stream (ignoring any error) and opens
the file filename with mode in its place, as [[fopen]]
would, so that the same FILE pointer now reaches the new
file. With filename a null pointer it tries to change
the mode of the file already open.

Returns stream, or NULL when the file cannot be opened.

Pitfalls: on failure the old file is closed all the
same. It is the standard way to redirect [[stdin]], [[stdout]]
or [[stderr]] to a file.

Example  if (!freopen("out.log", "w", stdout)) exit(1);

See also: [[fopen]], [[fclose]], [[stdout]], [[stdio.h]]

@topic fclose
int fclose(FILE *stream);

Writes out what is still buffered for stream, closes the
file and frees the stream.

Returns 0, or EOF when an error occurred (for example
when the buffered data could not be written).

Pitfalls: after fclose the stream must not be used
again, not even to close it a second time. Check the
result of fclose on files you wrote: a full disk often
shows only here. Streams still open at [[exit]] are
closed then.

Example  if (fclose(fp) == EOF) perror("save");

See also: [[fopen]], [[fflush]], [[FILE]], [[stdio.h]]

@topic fread
size_t fread(void * restrict ptr, size_t size,
             size_t nmemb, FILE * restrict stream);

Reads up to nmemb elements of size bytes each from
stream into the array ptr.

Returns the number of whole elements read. It is less
than nmemb when the file ended or an error occurred; use
[[feof]] or [[ferror]] to tell which.

Pitfalls: the result counts elements, not bytes. A part
of an element at the end of the file is read but not
counted. Data written by another machine may differ in
byte order and in the padding of structures. Open the
file with "rb".

Example  n = fread(buf, 1, sizeof buf, fp);

See also: [[fwrite]], [[fopen]], [[fgets]], [[feof]], [[stdio.h]]

@topic fwrite
size_t fwrite(const void * restrict ptr, size_t size,
              size_t nmemb, FILE * restrict stream);

Writes nmemb elements of size bytes each from the array
ptr to stream.

Returns the number of elements written, which is less
than nmemb only on an error.

Pitfalls: writing a structure writes its padding bytes
and pointers too, which mean nothing when read back
elsewhere. Data may stay in the buffer until [[fflush]] or
[[fclose]], which can fail too: check both.

Example  fwrite(&rec, sizeof rec, 1, fp);

See also: [[fread]], [[fopen]], [[fputs]], [[fflush]],
[[stdio.h]]

@topic fgets
char *fgets(char * restrict s, int n,
            FILE * restrict stream);

Reads one line from stream into the array s: characters
up to and including the newline, but never more than
n - 1 of them, and then a null character.

Returns s, or NULL when the file ended before any
character was read, or on an error.

Pitfalls: the newline stays in s (unless the line was
too long or the file ended without one); remove it with
s\[strcspn(s, "\\n")\] = '\\0'. A line longer than n - 1
characters arrives in pieces over several calls.

Example
  while (fgets(line, sizeof line, fp)) handle(line);

See also: [[fputs]], [[fgetc]], [[sscanf]], [[strcspn]], [[stdio.h]]

@topic fputs
int fputs(const char * restrict s,
          FILE * restrict stream);

Writes the string s to stream, without its
null character.

Returns a non-negative value, or EOF on an error.

Pitfalls: unlike [[puts]], fputs adds no newline. The string
comes first and the stream second, the other way round
from [[fprintf]].

Example  fputs("done\\n", stdout);

See also: [[puts]], [[fgets]], [[fputc]], [[fprintf]],
[[stdio.h]]

@topic puts
int puts(const char *s);

Writes the string s and then a newline to stdout.

Returns a non-negative value, or EOF on an error.

Pitfalls: puts always adds a newline; use [[fputs]] with
stdout to write text without one. It is the simplest way
to print a fixed line, since no % sign in s is special.

Example  puts("Usage: sort FILE");

See also: [[fputs]], [[printf]], [[putchar]], [[stdio.h]]

@topic gets
char *gets(char *s);  (removed from C in C11)

gets read a line from stdin into s with no limit at all,
so every long line overran the array: it could never be
used safely. It was deprecated in 2007, and C11 removed
it from the language; a program that still calls it may
not compile.

Use [[fgets]] instead, which is given the size of the array
(and keeps the newline, unlike gets):

Example
  if (fgets(line, sizeof line, stdin)) handle(line);

See also: [[fgets]], [[getchar]], [[stdin]], [[stdio.h]]

@topic getchar
int getchar(void);

Reads the next character from stdin, like getc(stdin).

Returns the character as an unsigned char converted to
int, or [[EOF]] at the end of the input or on an error.

Pitfalls: store the result in an int, never in a char,
otherwise EOF cannot be told apart from a real
character. Input from a terminal usually arrives only
after Enter.

Example  while ((c = getchar()) != EOF) count++;

See also: [[getc]], [[fgetc]], [[putchar]], [[ungetc]],
[[EOF]], [[stdio.h]]

@topic putchar
int putchar(int c);

Writes the character c (converted to unsigned char) to
stdout; the same as putc(c, stdout).

Returns the character written, or EOF on an error.

Pitfalls: output to a terminal may wait in the buffer
until a newline or [[fflush]].

Example  putchar('\\n');

See also: [[putc]], [[fputc]], [[getchar]], [[puts]],
[[stdio.h]]

@topic fgetc
int fgetc(FILE *stream);

Reads the next character from stream.

Returns the character as an unsigned char converted to
int, or EOF at the end of the file or on an error; the
stream's end-of-file or error indicator is then set.

Pitfalls: keep the result in an int. Reading one
character at a time is fine: the stream is buffered. Use
[[feof]] or [[ferror]] after EOF to learn which it was.

Example  while ((c = fgetc(fp)) != EOF) sum += c;

See also: [[getc]], [[getchar]], [[fputc]], [[ungetc]],
[[fgets]], [[EOF]], [[stdio.h]]

@topic fputc
int fputc(int c, FILE *stream);

Writes the character c, converted to unsigned char, to
stream.

Returns the character written, or EOF on an error.

Pitfalls: the character comes first and the stream
second. A written character of value 255 comes back
as 255, not as EOF, because the result is converted from
unsigned char.

Example  fputc(toupper(c), dest);

See also: [[putc]], [[putchar]], [[fgetc]], [[fputs]],
[[stdio.h]]

@topic getc
int getc(FILE *stream);

Does the same as [[fgetc]]: reads the next character from
stream. It may be a macro, and then it can be faster.

Returns the character as an unsigned char converted to
int, or EOF at the end of the file or on an error.

Pitfalls: because it may be a macro, the stream argument
can be evaluated more than once: never write
getc(files\[i++\]). Keep the result in an int.

Example  int c = getc(fp);

See also: [[fgetc]], [[getchar]], [[putc]], [[ungetc]],
[[stdio.h]]

@topic putc
int putc(int c, FILE *stream);

Does the same as [[fputc]]: writes the character c to
stream. It may be a macro.

Returns the character written, or EOF on an error.

Pitfalls: as a macro it may evaluate stream more than
once, so the stream argument must have no side effects.

Example  putc(c, dest);

See also: [[fputc]], [[putchar]], [[getc]], [[stdio.h]]

@topic ungetc
int ungetc(int c, FILE *stream);

Pushes the character c back onto stream, so that the
next read returns it again. It is the way to peek one
character ahead, for example past the end of a number.

Returns c, or EOF when it cannot be pushed back.

Pitfalls: only one character of push-back is guaranteed.
Pushing back EOF fails and changes nothing. A successful
ungetc clears the end-of-file indicator; [[fseek]] and
[[rewind]] throw the pushed character away. The file
itself never changes.

Example  if (!isdigit(c)) ungetc(c, fp);

See also: [[getc]], [[fgetc]], [[getchar]], [[stdio.h]]

@topic fseek
int fseek(FILE *stream, long offset, int whence);

Moves the position of stream: to offset bytes from the
start of the file (whence SEEK_SET), from the current
position (SEEK_CUR), or from the end (SEEK_END).

Returns 0, or a non-zero value when the position cannot
be set (for example on a pipe or a terminal).

A successful fseek clears the end-of-file indicator and
drops characters pushed back with [[ungetc]]; after it the
stream may switch between reading and writing.
@page
Pitfalls: on a text stream the only portable offsets
are 0 and a value from [[ftell]] with SEEK_SET. A long may
be only 32 bits, too small for big files.

Example  fseek(fp, 0L, SEEK_END); size = ftell(fp);

See also: [[ftell]], [[rewind]], [[fopen]], [[stdio.h]]

@topic ftell
long ftell(FILE *stream);

Tells the current position of stream. For a binary
stream it is the number of bytes from the start of the
file; for a text stream it is a value that only [[fseek]]
understands.

Returns the position, or -1L on an error,
with errno set.

Pitfalls: check for -1L. On a text stream the value is
not always a count of characters, so do not do
arithmetic with it. Files larger than a long can count
are out of reach.

Example  long here = ftell(fp);

See also: [[fseek]], [[rewind]], [[stdio.h]]

@topic fgetpos
int fgetpos(FILE * restrict stream,
            fpos_t * restrict pos);

Stores the current position of stream, together with its
multibyte parse state, in the object pos points to, for
a later [[fsetpos]].

Returns 0, or a non-zero value on failure,
with errno set.

Pitfalls: an fpos_t is not a number: it can only be
handed back to fsetpos on the same stream. It works for
files of any size, where [[ftell]] is limited to a long.

Example  fpos_t mark; fgetpos(fp, &mark);

See also: [[fsetpos]], [[ftell]], [[fseek]], [[stdio.h]]

@topic fsetpos
int fsetpos(FILE *stream, const fpos_t *pos);

Moves stream to the position stored in pos by an earlier
[[fgetpos]] on the same stream. Like [[fseek]], it clears the
end-of-file indicator and drops characters pushed back
with [[ungetc]].

Returns 0, or a non-zero value on failure,
with errno set.

Pitfalls: pos must come from fgetpos on this stream.

Example  fsetpos(fp, &mark);

See also: [[fgetpos]], [[fseek]], [[rewind]], [[stdio.h]]

@topic rewind
void rewind(FILE *stream);

Moves the position of stream back to the start of the
file and clears its error and end-of-file indicators. It
works like fseek(stream, 0L, SEEK_SET) followed by
clearerr(stream).

Returns nothing.

Pitfalls: as it returns nothing, a failure cannot be
seen; use [[fseek]] when that matters.

Example  rewind(fp);

See also: [[fseek]], [[ftell]], [[clearerr]], [[stdio.h]]

@topic fflush
int fflush(FILE *stream);

Writes out the data that waits in the buffer of an
output stream. fflush(NULL) does this for every
output stream.

Returns 0, or EOF on a write error.

Pitfalls: fflush(stdin) and fflush on a stream that was
last read from are undefined in standard C; do not use
it to throw input away. A prompt printed without a
newline needs fflush(stdout) before the program
waits for input.

Example  printf("Name: "); fflush(stdout);

See also: [[fclose]], [[setvbuf]], [[fwrite]], [[stdio.h]]

@topic feof
int feof(FILE *stream);

Tests the end-of-file indicator of stream.

Returns non-zero when the indicator is set, 0 otherwise.

Pitfalls: the indicator is set only after a read has
tried to go past the end, so feof does not
predict the end:
  while (!feof(fp)) \{ fgets(line, n, fp); ... \}
handles the last line twice. Test the result of the
reading function instead, and call feof afterwards to
learn whether it stopped at the end or because
of an error.

Example  if (feof(fp)) puts("end of file");

See also: [[ferror]], [[clearerr]], [[EOF]], [[fgetc]],
[[stdio.h]]

@topic ferror
int ferror(FILE *stream);

Tests the error indicator of stream.

Returns non-zero when an error occurred on the stream, 0
otherwise.

Pitfalls: the indicator stays set until [[clearerr]] or
[[rewind]], so an error from much earlier still shows. It
says nothing about the kind of error; errno may.

Example  if (ferror(fp)) perror("read");

See also: [[feof]], [[clearerr]], [[perror]], [[stdio.h]]

@topic clearerr
void clearerr(FILE *stream);

Clears the end-of-file and error indicators of stream.

Returns nothing.

Pitfalls: the cause of an error does not go away with
its indicator. After end of file on a terminal or a
growing file, clearerr lets the program try
to read again.

Example  clearerr(stdin);

See also: [[feof]], [[ferror]], [[rewind]], [[stdio.h]]

@topic perror
void perror(const char *s);

Writes a message for the current value of errno to
stderr: the string s, a colon and a blank, the text that
[[strerror]] gives for errno, and a newline. With s a null
pointer or empty, only the text is written.

Returns nothing.

Pitfalls: call it at once after the failing call; any
other library call in between may change errno. Only
call it when the function that failed is documented
to set errno.

Example  if (!fp) perror(path);

See also: [[strerror]], [[ferror]], [[fprintf]], [[stdio.h]]

@topic remove
int remove(const char *filename);

Deletes the file, so that it can no longer be opened by
that name.

Returns 0, or a non-zero value on failure.

Pitfalls: what happens to a file that is still open is
up to the system: close it first. On some systems remove
also deletes empty directories.

Example  if (remove("tmp.dat") != 0) perror("tmp.dat");

See also: [[rename]], [[tmpfile]], [[fopen]], [[stdio.h]]

@topic rename
int rename(const char *oldname, const char *newname);

Gives the file named oldname the name newname.

Returns 0, or a non-zero value on failure.

Pitfalls: when a file named newname exists already, the
result depends on the system: some replace it, others
fail. A rename between disks or file systems often
fails; copy and [[remove]] instead.

Example  rename("out.tmp", "out.txt");

See also: [[remove]], [[fopen]], [[stdio.h]]

@topic tmpnam
char *tmpnam(char *s);

Makes a file name that names no existing file, a
different one at each call, up to TMP_MAX times. With s
a null pointer the name is kept in an internal array;
otherwise s must have room for L_tmpnam characters.

Returns the name, or a null pointer when none
can be made.

Pitfalls: between making the name and opening the file
another program may create a file of that name: prefer
[[tmpfile]]. The internal array is overwritten by the next
call.

Example  char name\[L_tmpnam\]; tmpnam(name);

See also: [[tmpfile]], [[fopen]], [[remove]], [[stdio.h]]

@topic tmpfile
FILE *tmpfile(void);

Creates a temporary binary file and opens it for reading
and writing (mode "wb+"). The file is removed when it is
closed or when the program ends normally.

Returns the stream, or NULL when no file can be created.

Pitfalls: the file has no name that another program
could use. It may be left behind when the program
crashes or ends with [[abort]].

Example  FILE *scratch = tmpfile();

See also: [[fopen]], [[fclose]], [[remove]], [[stdio.h]]

@topic setvbuf
int setvbuf(FILE * restrict stream, char * restrict buf,
            int mode, size_t size);

Chooses how stream is buffered: _IOFBF (fully: written
when the buffer is full), _IOLBF (by lines: also at each
newline) or _IONBF (not at all). buf is an array of size
bytes to use as the buffer, or NULL to let the library
allocate one.

Returns 0, or a non-zero value for a bad mode or size.

Pitfalls: call it after opening the stream and before
any other operation on it. The array must live as long
as the stream: a local array of a function that returns
before the stream is closed is a bug.

Example  setvbuf(stdout, NULL, _IONBF, 0);

See also: [[fflush]], [[fopen]], [[stdio.h]]

@topic setbuf
void setbuf(FILE * restrict stream,
            char * restrict buf);

With buf a null pointer, turns the buffering of stream
off; otherwise makes the array buf of [[BUFSIZ]] bytes the
stream's buffer, fully buffered. It is [[setvbuf]] with
_IONBF, or with _IOFBF and BUFSIZ.

Returns nothing.

Pitfalls: call it after opening the stream and before
any other operation on it. The array must hold BUFSIZ
bytes and live as long as the stream. Since it reports
no failure, prefer setvbuf.

Example  setbuf(stderr, NULL);

See also: [[setvbuf]], [[BUFSIZ]], [[fflush]], [[stdio.h]]
