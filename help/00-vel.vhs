@# vel's own guide. This file sorts first, so the file-level
@# settings stand here. The help window is 60 columns wide,
@# which leaves 56 columns of text on every line, and fits
@# a pane of 60 columns (half of a 120-column terminal).
@width 60

@topic vel
vel gives help on the word under the text cursor.

Start vel over a screen, for example from an editor or a
shell prompt. It reads the word at the cursor (or the
word just left of it, when the cursor stands on a blank
or a punctuation mark) and looks for a topic of that
name in its help file. Case does not matter: printf,
PRINTF and Printf all find the same topic. When no name
equals the word, the first topic whose name contains
it is taken.

The topic opens in a framed window over the screen. When
the cursor is on one of the top ten rows, the window
opens below the cursor row, otherwise above it, so the
word you asked about stays in sight.
@page
When no topic fits the word, the list of all topics
comes up instead. Every topic you choose there is shown,
and the list comes back when you leave the topic, until
you leave the list itself with Esc.

When you leave, the screen is exactly as it was before.

More about vel:
  [[Keys]]         the keys of the help window
  [[Topic list]]   choosing a topic from the list
  [[tmux]]         calling vel with a key from tmux
  [[Help files]]   where vel finds its help, and writing it

The C library reference in this help file:
  [[stdio.h]]      input and output, files, formatting
  [[string.h]]     strings and blocks of memory
  [[stdlib.h]]     memory, numbers, sorting, the program
  [[ctype.h]]      classifying and converting characters
  [[int]]          the language's integer types and limits

@topic Keys
Keys of the help window

A topic is read page by page. Its cross-references stand
out in their own colour; one of them is selected.

  Up, Ctrl-E       the cross-reference on the row above
  Down, Ctrl-X     the cross-reference on the row below
  Left, Ctrl-S     the previous cross-reference
  Right, Ctrl-D    the next cross-reference
  Enter            follow the selected cross-reference
  PgUp, Ctrl-R     the previous page
  PgDn, Ctrl-C     the next page
  Home, Ctrl-Q R   the first page
  End, Ctrl-Q C    the last page
  Alt-F1           back to the topic shown before
  F1               the topic list, in this window
  Esc              leave the help

Ctrl-W works like Up and Ctrl-Z like Down.
@page
The selection wraps around: Right on the last reference
of a page selects the first one, and Down on the lowest
row of references goes back to the top row. Turning a
page selects the first reference on the new page.

When a topic has more than one page, the bottom line of
the frame shows PgUp when there is a page before the one
you see and PgDn when there is one after it.

Alt-F1 walks back through the topics you came from, each
on the page and with the reference that was selected
when you left it. vel remembers up to 19 topics, also
the ones you left with Esc during the same run.

F1 shows the [[Topic list]] in place of the page. Where
colours are off or missing, references are in reverse
video, the selected one in bold reverse video.

See also: [[vel]], [[Topic list]]

@topic Topic list
The topic list

The topic list shows the names of all topics in
alphabetical order. It comes up when vel finds no topic
for the word under the cursor, and inside the help
window on F1.

  Up, Down         the name above or below
  Left, Right      the column to the left or right
  PgUp, PgDn       a page of names up or down
  Home, Ctrl-Q R   the first name
  End, Ctrl-Q C    the last name
  Enter            show the chosen topic
  Esc              leave the list
  Alt-F1           (inside the help window) back to the
                   topic you were reading
@page
Ctrl-E, Ctrl-X, Ctrl-S, Ctrl-D, Ctrl-R and Ctrl-C work
as in the help window. When the whole list fits, the
selection wraps from the last name to the
first and back.

Inside the help window, a topic chosen with Enter
replaces the one you were reading, which goes into the
history, so Alt-F1 brings it back. Esc in this list
leaves the help altogether.

When the list came up because no topic matched the word,
Esc ends vel.

See also: [[Keys]], [[vel]]

@topic tmux
Using vel from tmux

vel comes with key bindings for tmux 3.3 or later in the
file vel.tmux, in share/vel beside vel's bin directory.
Load them with this line in ~/.tmux.conf:

source-file /usr/share/vel/vel.tmux

(with the path where your vel is installed). Reload the
file (tmux source-file ~/.tmux.conf), then press the
prefix key (Ctrl-B unless you changed it) and h: vel
pops up over the pane with help on the word under its
cursor. The popup closes when you leave the
help with Esc.
@page
In copy mode, prefix h gives help on the word under the
copy-mode cursor: enter copy mode over a manual page,
move to the word, press prefix h. With mouse on, Ctrl
and the right mouse button give help on the word under
the pointer.

vel must be on the PATH of the tmux server. The help
file is found as [[Help files]] says, first in the
pane's directory.

Started by hand in a pane, vel reads that pane itself.
An editor can ask for help on a word: vel printf, or in
vim :set keywordprg=vel and K on a word.

See also: [[vel]], [[Keys]]

@topic Help files
Help files

All help comes from one help file, VEL.HLP. vel looks
for it in the current directory first, then in the
directory that holds the vel program, and then in each
directory named in the PATH environment variable. When
it is found nowhere, vel writes
"Help file VEL.HLP not found." and ends.

A help file is compiled from plain text sources with the
help compiler velc:

  velc guide.vhs library.vhs -o VEL.HLP
  velc --check VEL.HLP
  velc --decompile VEL.HLP -o all.vhs
@page
In a source, a line "@topic NAME" starts a topic and the
lines after it are its text, up to the next topic. A
line "@page" starts a new page. A cross-reference is
written \[\[NAME\]\] or \[\[NAME\|shown text\]\].

velc reports every error with its line and column. With
--check it tells whether a help file stays within the
limits of its window: 19 pages and 50 cross-references
a topic, and lines 4 columns narrower than the window
(56 columns in this file).

See also: [[vel]], [[tmux]]
