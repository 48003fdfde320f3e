#!/bin/sh
# Makes the handwriting reader's word list from the system's dictionaries:
# one "word<TAB>tier" line per word, in lower case, sorted by byte; tier 2
# for the words of the "small" (common) dictionaries, 1 for the others.
#   make_word_list.sh OUTPUT DICTIONARY...
set -eu
out=$1
shift
LC_ALL=C awk -v OFS='\t' '
  FNR == 1 { tier = (FILENAME ~ /-small$/) ? 2 : 1 }
  { w = tolower($0); if (w != "" && (!(w in t) || t[w] < tier)) t[w] = tier }
  END { for (w in t) print w, t[w] }' "$@" | LC_ALL=C sort > "$out.part"
mv "$out.part" "$out"
