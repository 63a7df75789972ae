#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE (default: the commit before HEAD) are laid out as
# .clang-format says. Prints the differences and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-HEAD~1}
if ! command -v git-clang-format >/dev/null; then
  echo "check-format: git-clang-format is not installed (package clang-format); skipped"
  exit 0
fi
git rev-parse -q --verify "$base^{commit}" >/dev/null || { echo "check-format: no commit $base; skipped"; exit 0; }
out=$(git clang-format --quiet --diff --extensions cpp,h "$base" HEAD -- src tests bench packaging 2>&1 || true)
if [ -n "$out" ] && [ "$out" != "no modified files to format" ] && [ "$out" != "clang-format did not modify any files" ]; then
  printf '%s\n' "$out"
  echo "check-format: the lines above are not laid out as .clang-format says"
  exit 1
fi
echo "check-format: the changed lines are formatted"
