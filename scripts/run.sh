#!/usr/bin/env bash
# Starts the program from a release build. Until the desktop window exists this shows the
# command-line tool's help.
set -euo pipefail
build=${1:-build/release}
exec "$build/tools/cli/vardo-cli" --help
