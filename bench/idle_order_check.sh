#!/usr/bin/env bash
# Checks that src/idle_turn.order still names the engine: every function and
# datum it lists must be defined by the linked program. The linker skips a
# name it does not know without a word, so a renamed or removed function
# would quietly fall out of the idle turn's pages; this test says so
# instead. Names with a dot (switch tables, clones) are the compiler's own
# and change with any optimisation, so they are left out of the check.
# When it fails, write the order again: bench/idle_order.sh.
#   bench/idle_order_check.sh <linked program> <order file>
set -euo pipefail
program="$1"
order="$2"
command -v nm >/dev/null || { echo "idle_order_check: nm is missing" >&2; exit 1; }
defined="$(mktemp)"
trap 'rm -f "$defined"' EXIT
nm --defined-only "$program" | awk 'NF >= 3 { print $3 }' | sort -u >"$defined"
missing="$(grep -v '\.' "$order" | sort -u | comm -23 - "$defined")"
if [[ -n $missing ]]; then
  echo "idle_order_check: $order names what $program no longer defines:" >&2
  echo "$missing" | sed 's/^/  /' >&2
  echo "idle_order_check: write the order again with bench/idle_order.sh" >&2
  exit 1
fi
echo "idle_order_check: all $(grep -vc '\.' "$order") names of $order are defined"
