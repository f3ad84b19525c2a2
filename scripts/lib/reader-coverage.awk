# Sums the line coverage of a reader from `llvm-cov report -show-functions -Xdemangler=c++filt`.
# The first file read is the target's .reader list: one source file a line, optionally followed by
# ":" and an extended regular expression; then only the functions whose demangled name matches it
# count (the rest of the file writes, or serves another caller). Prints one line per file and a
# total line beginning with "reader".
#
#   awk -v root=DIR -v name=NAME -f reader-coverage.awk NAME.reader REPORT

function flush() {
  if (file != "") {
    shown = substr(file, length(root) + 2)
    printf "  %6.2f%%  %4d of %4d lines  %s%s\n", lines ? 100 * (lines - missed) / lines : 0,
      lines - missed, lines, shown, pattern[file] != "" ? " (its reading functions)" : ""
    totalLines += lines
    totalMissed += missed
  }
  file = ""
  lines = missed = 0
}

FNR == NR {
  colon = index($0, ":")
  path = colon ? substr($0, 1, colon - 1) : $0
  part = colon ? substr($0, colon + 1) : ""
  # A file named twice counts the functions of both patterns; named without one, all of them.
  if (!(path in pattern)) {
    pattern[path] = part
  } else if (pattern[path] != "" && part != "") {
    pattern[path] = pattern[path] "|" part
  } else {
    pattern[path] = ""
  }
  next
}

/^File '/ {
  flush()
  file = $0
  sub(/^File '/, "", file)
  sub(/':$/, "", file)
  next
}

# A function's row ends in nine numbers: regions, missed, cover, lines, missed, cover, branches,
# missed, cover.
file != "" && NF >= 10 && $(NF - 5) ~ /^[0-9]+$/ && $1 != "TOTAL" {
  fn = $0
  sub(/[[:space:]]+[0-9]+[[:space:]]+[0-9]+[[:space:]]+[0-9.]+%.*$/, "", fn)
  sub(/^[^ ]*\.cpp:/, "", fn)
  if (pattern[file] == "" || fn ~ ("(^|::)(" pattern[file] ")")) {
    lines += $(NF - 5)
    missed += $(NF - 4)
  }
}

END {
  flush()
  printf "  %6.2f%%  %4d of %4d lines  reader %s\n",
    totalLines ? 100 * (totalLines - totalMissed) / totalLines : 0, totalLines - totalMissed,
    totalLines, name
}
