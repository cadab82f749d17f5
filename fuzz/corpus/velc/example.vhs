@# Lines starting with @# are comments.
@width 64

@topic Getting started
{1}vel{1} shows help for the word under the cursor.
See [[Keys]] for what you can press, or [[Keys|the key list]].
@page
This is the second page of the topic.

@topic Keys
↑ ↓ ← →  move between cross-references
Enter    follow the selected cross-reference
F1       the list of topics
A literal \[[ is written with a backslash, and so is \\.

@topic internal note
@unlisted
Reachable only by cross-reference or by searching its name.

@topic placeholder
@notext
