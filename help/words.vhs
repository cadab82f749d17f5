@# The names that the topics document under another name:
@# SEEK_END in the topic SEEK_SET, LONG_MAX in INT_MAX, and so
@# on. A word that an editor or the mouse hands over whole
@# (vel SEEK_END) finds no topic whose name it is part of, so
@# each of them is a topic here with the text of the topic
@# that documents it (the help file stores that text once).
@# They stand last and unlisted: the word under the cursor,
@# which ends at an underscore or a digit, finds the topics
@# before them as it did, and the topic list shows every
@# subject once.

@topic EXIT_FAILURE
@unlisted
@sametext EXIT_SUCCESS

@topic SEEK_CUR
@unlisted
@sametext SEEK_SET

@topic SEEK_END
@unlisted
@sametext SEEK_SET

@topic SIZE_MAX
@unlisted
@sametext size_t

@topic INT_MIN
@unlisted
@sametext INT_MAX

@topic CHAR_BIT
@unlisted
@sametext INT_MAX

@topic CHAR_MAX
@unlisted
@sametext INT_MAX

@topic CHAR_MIN
@unlisted
@sametext INT_MAX

@topic SCHAR_MAX
@unlisted
@sametext INT_MAX

@topic SCHAR_MIN
@unlisted
@sametext INT_MAX

@topic UCHAR_MAX
@unlisted
@sametext INT_MAX

@topic SHRT_MAX
@unlisted
@sametext INT_MAX

@topic SHRT_MIN
@unlisted
@sametext INT_MAX

@topic USHRT_MAX
@unlisted
@sametext INT_MAX

@topic UINT_MAX
@unlisted
@sametext INT_MAX

@topic LONG_MAX
@unlisted
@sametext INT_MAX

@topic LONG_MIN
@unlisted
@sametext INT_MAX

@topic ULONG_MAX
@unlisted
@sametext INT_MAX

@topic LLONG_MAX
@unlisted
@sametext INT_MAX

@topic LLONG_MIN
@unlisted
@sametext INT_MAX

@topic ULLONG_MAX
@unlisted
@sametext INT_MAX

@topic long
@unlisted
@sametext int

@topic short
@unlisted
@sametext int

@topic int16_t
@unlisted
@sametext uint8_t

@topic int32_t
@unlisted
@sametext uint8_t

@topic int64_t
@unlisted
@sametext uint8_t

@topic uint16_t
@unlisted
@sametext uint8_t

@topic uint32_t
@unlisted
@sametext uint8_t

@topic uint64_t
@unlisted
@sametext uint8_t

@topic intmax_t
@unlisted
@sametext uint8_t

@topic uintmax_t
@unlisted
@sametext uint8_t

@topic intptr_t
@unlisted
@sametext uint8_t

@topic uintptr_t
@unlisted
@sametext uint8_t

@topic INT32_MAX
@unlisted
@sametext uint8_t

@topic UINT8_MAX
@unlisted
@sametext uint8_t

@topic va_list
@unlisted
@sametext list

@topic va_start
@unlisted
@sametext list

@topic va_arg
@unlisted
@sametext list

@topic va_end
@unlisted
@sametext list

@topic va_copy
@unlisted
@sametext list

@topic ERANGE
@unlisted
@sametext errno

@topic EDOM
@unlisted
@sametext errno

@topic EILSEQ
@unlisted
@sametext errno

@topic MB_CUR_MAX
@unlisted
@sametext mblen

@topic MB_LEN_MAX
@unlisted
@sametext mblen

@topic TMP_MAX
@unlisted
@sametext tmpnam

@topic L_tmpnam
@unlisted
@sametext tmpnam

@topic _IOFBF
@unlisted
@sametext setvbuf

@topic _IOLBF
@unlisted
@sametext setvbuf

@topic _IONBF
@unlisted
@sametext setvbuf

@topic fpos_t
@unlisted
@sametext fgetpos

@topic div_t
@unlisted
@sametext div

@topic ldiv_t
@unlisted
@sametext ldiv

@topic lldiv_t
@unlisted
@sametext lldiv

@topic wchar_t
@unlisted
@sametext mbtowc

@topic HUGE_VAL
@unlisted
@sametext strtod

@topic lf
@unlisted
@sametext scanf

@topic HUGE_VALF
@unlisted
@sametext strtof

@topic HUGE_VALL
@unlisted
@sametext strtold

@topic LC_COLLATE
@unlisted
@sametext strcoll

@topic FILENAME_MAX
@unlisted
FILENAME_MAX  (a macro of <stdio.h>)

The size of an array that can hold the longest name of a
file that the system promises to open: the filename of
[[fopen]], [[freopen]], [[remove]] and [[rename]]. It may be
huge or say nothing about a limit the system does not
have; L_tmpnam is the size for [[tmpnam]]'s names.

See also: [[name]], [[stdio.h]]
