#!/bin/sh
# Stands in for the window program behind the launcher: says where it runs and with how many
# arguments on standard output, and writes a line on standard error.
echo "ran in $(pwd -P) with $# arguments"
echo 'a line on stderr' >&2
